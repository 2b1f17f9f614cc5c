#pragma once
// A drawing recorded as LineArrays, copied into a buffer object of one GL context together with
// the runs that draw it, so that the arrays themselves can go once the buffer is filled: a mesh
// of a million faces is then held once, by the GL, as a display list would hold it.  Where the
// context has no buffer objects, the arrays are copied into this object instead and drawn from
// its memory.
//
// Positions, colours and normals are kept (texture coordinates are not).  Every call needs the
// buffer's context current and takes that context's glue.  draw() leaves the client array state
// and the buffer binding as it found them; the current colour and normal are undefined afterwards
// when the arrays carry them.
#include "lines/LineArrays.h"

#include <cstdint>
#include <vector>

struct cc_glglue;

class BufferedArrays {
public:
    // Whether the context can hold arrays in buffer objects.
    static bool supported(const cc_glglue* glue);
    // Keeps the arrays filled from now on in this object's memory, as where the context has no
    // buffer objects.
    void keepInMemory(bool on) { memoryOnly = on; }

    // Replaces what was held by the arrays (a buffer is generated on first use).  False when the
    // GL gave no buffer; nothing is held then.
    bool fill(const cc_glglue* glue, const LineArrays& arrays);
    // Draws what fill() copied, in the order it was recorded; nothing before the first fill.
    void draw(const cc_glglue* glue) const;
    // The buffer's name, 0 before the first fill and without buffer objects; the owner deletes
    // it with its context.
    unsigned int name() const { return buffer; }
    // Deletes the buffer now (its context current) and forgets what was held.
    void release(const cc_glglue* glue);

private:
    unsigned int buffer = 0;
    LineArrays held; // the copy drawn from memory where there are no buffer objects
    bool inMemory = false;
    bool memoryOnly = false;
    unsigned values = 0; // LineArrays::Values carried
    std::intptr_t colorOffset = 0;
    std::intptr_t normalOffset = 0;
    std::vector<LineArrays::Run> runs;
};
