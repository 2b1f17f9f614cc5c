#pragma once
// Renders frames of a scene in GL feedback mode, in a GL context of its own with one cache
// context for its whole life (so display lists and render caches survive between frames), and
// returns per frame the pass-through marks GL received and the GL errors raised.  Used with
// NvparseRecorder's marksInFeedback to see what the NV shader element made GL do.
#include "OffscreenGL.h"

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <vector>

class SoNode;

// True while some GL context is current on this thread.
bool anyContextCurrent();

class NvShaderView {
public:
    explicit NvShaderView(int size = 32);

    bool valid() const { return surface.valid(); }
    std::uint32_t cacheContext() const { return context; }

    struct Frame {
        std::vector<float> marks;  // glPassThrough values in order
        std::vector<GLenum> errors; // every GL error flag raised during the frame
    };
    Frame render(SoNode* root);

    // Runs f with this view's GL context current.
    void inContext(const std::function<void()>& f);

private:
    GLSurface surface;
    int size;
    std::uint32_t context;
};
