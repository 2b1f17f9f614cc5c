#pragma once
// An indexed triangle-strip set that is never drawn: it takes part in every action but GL
// rendering, so it is picked, counted in bounding boxes and seen by callback traversals.
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoSubNode.h>

class SoKvIndexedTriangleStripSet : public SoIndexedTriangleStripSet {
    typedef SoIndexedTriangleStripSet inherited;
    SO_NODE_HEADER(SoKvIndexedTriangleStripSet);

public:
    static void initClass();
    SoKvIndexedTriangleStripSet();

    void GLRender(SoGLRenderAction* action) override;

protected:
    ~SoKvIndexedTriangleStripSet() override;
};
