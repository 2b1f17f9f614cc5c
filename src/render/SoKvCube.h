#pragma once
// A cube that is never drawn: it takes part in every action but GL rendering, so it is picked,
// counted in bounding boxes and seen by callback traversals.
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoSubNode.h>

class SoKvCube : public SoCube {
    typedef SoCube inherited;
    SO_NODE_HEADER(SoKvCube);

public:
    static void initClass();
    SoKvCube();

    void GLRender(SoGLRenderAction* action) override;

protected:
    ~SoKvCube() override;
};
