#pragma once
// Clears OpenGL buffers at its place in the scene during GL rendering: `whichGLbuffers` is the
// mask handed to glClear (16384 colour, 256 depth, 1024 stencil, 512 accumulation, or a sum).
// Bits that name no buffer are dropped, so the default 1 clears nothing and raises no GL error.
// Other actions do nothing.
#include <Inventor/fields/SoSFInt32.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

class SoClearGLBuffers : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoClearGLBuffers);

public:
    static void initClass();
    SoClearGLBuffers();

    SoSFInt32 whichGLbuffers;

    void GLRender(SoGLRenderAction* action) override;
    void doAction(SoAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoClearGLBuffers() override;
};
