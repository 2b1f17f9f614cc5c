#pragma once
// projectToScreen for many points under one state: the object-to-clip matrix and the window size
// are read once, then every point costs one matrix product.  Results equal projectToScreen's.
#include <Inventor/SbLinear.h>

class SoState;

class ScreenProjector {
public:
    explicit ScreenProjector(SoState* state);

    // (w * ndc.x, h * ndc.y) of p, in screen units.
    SbVec2f project(const SbVec3f& p) const;

private:
    SbMatrix objectToClip;
    float width, height;
};
