#pragma once
// Replaces every segment of the current line set by a sampled cubic Bezier curve through its end
// vertices, with tangents taken from the neighbouring vertices, so polylines come out smooth.
// The parameterization is carried along when present; the other per-vertex elements are left
// as they were.
#include "lines/LineOutputBuilder.h"
#include "lines/SoLineModifier.h"

#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFInt32.h>

class SoLineBezifier : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(SoLineBezifier);

public:
    static void initClass();
    SoLineBezifier();

    SoSFFloat fitness;  // tangent length over the segment's object-space length
    SoSFInt32 segments; // intervals per segment, or screen units per interval (PIXEL_BASED)

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLineBezifier() override;

private:
    LineOutputBuilder output;
};
