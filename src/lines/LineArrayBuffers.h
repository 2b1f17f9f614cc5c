#pragma once
// Draws LineArrays: one glMultiDrawArrays per run of primitives, from a buffer object where the
// GL context has them (filled again only when the arrays' change stamp differs from the one the
// buffer holds), otherwise from the arrays' own memory.  Buffer objects belong to a GL context:
// one is kept per cache context (SoGLCacheContextElement), freed when Coin reports the context
// destroyed or, for the contexts still alive, when this object goes.
//
// draw() leaves the client array state and the buffer bindings as it found them; the current
// colour, normal and texture coordinate are undefined afterwards when the arrays carry them
// (restore them with glPushAttrib(GL_CURRENT_BIT) around the call).
#include "base/support/ChangeStamp.h"

#include <cstdint>
#include <vector>

class LineArrays;
class SoState;

class LineArrayBuffers {
public:
    LineArrayBuffers();
    ~LineArrayBuffers();
    LineArrayBuffers(const LineArrayBuffers&) = delete;
    LineArrayBuffers& operator=(const LineArrayBuffers&) = delete;

    void draw(SoState* state, const LineArrays& arrays);

private:
    struct ContextBuffer {
        std::uint32_t context = 0;
        unsigned int buffer = 0;
        bool filled = false;
        ChangeStamp stamp = 0; // of the arrays the buffer holds
    };
    ContextBuffer* bufferFor(std::uint32_t context);
    static void contextDestroyed(std::uint32_t context, void* closure);

    std::vector<ContextBuffer> buffers;
};
