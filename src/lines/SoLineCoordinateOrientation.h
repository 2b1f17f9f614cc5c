#pragma once
// Gives every line vertex of the current line set a screen-space direction along its polyline
// (SoOrientedCoordinateElement), which the plain line shape uses to orient its ribbons.  The
// line set itself is not changed.
#include "lines/PublishedLineArray.h"
#include "lines/SoLineModifier.h"

#include <Inventor/SbVec2f.h>

#include <cstdint>
#include <vector>

class SoLineCoordinateOrientation : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(SoLineCoordinateOrientation);

public:
    static void initClass();
    SoLineCoordinateOrientation();

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;
    void pick(SoPickAction* action) override;

protected:
    ~SoLineCoordinateOrientation() override;

private:
    PublishedLineArray<SbVec2f> published; // the directions, one per line vertex
    std::vector<SbVec2f> screen;           // scratch: the screen points of one polyline
};
