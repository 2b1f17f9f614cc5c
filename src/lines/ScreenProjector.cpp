/*
 * Caches the state's object-to-clip product and window size at construction, so each project call
 * costs only one row-vector product and a homogeneous divide. A projector keeps the state as it
 * was when built, so a later matrix or viewport change needs a new one.
 */
#include "lines/ScreenProjector.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoProjectionMatrixElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>

ScreenProjector::ScreenProjector(SoState* state)
{
    objectToClip = SoModelMatrixElement::get(state);
    objectToClip.multRight(SoViewingMatrixElement::get(state));
    objectToClip.multRight(SoProjectionMatrixElement::get(state));
    const SbVec2s size = SoViewportRegionElement::get(state).getWindowSize();
    width = size[0];
    height = size[1];
}

SbVec2f ScreenProjector::project(const SbVec3f& p) const
{
    SbVec4f h;
    objectToClip.multVecMatrix(SbVec4f(p[0], p[1], p[2], 1.0f), h);
    const float w = h[3] != 0.0f ? h[3] : 1.0f; // on the eye plane: as if w were 1
    return SbVec2f(width * (h[0] / w), height * (h[1] / w));
}
