/*
 * Projects object-space points to screen units and back using the traversal state's model, viewing
 * and projection matrices and its viewport window size, and reads the same transform back from
 * OpenGL for window-pixel work. objectToClip and transformPoint feed every state-based function
 * except perpendicular2D, which ignores the state. screenDifference, screenDistance and
 * screenPerpendicular all build on projectToScreen, so they share its screen units and its w = 0
 * handling.
 */
#include "lines/ScreenProjection.h"

#include <Inventor/SbViewVolume.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoProjectionMatrixElement.h>
#include <Inventor/elements/SoViewVolumeElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>

#include <GL/gl.h>

namespace {

// model * viewing * projection of the state, for row vectors.
SbMatrix objectToClip(SoState* state)
{
    SbMatrix m = SoModelMatrixElement::get(state);
    // Inventor multiplies row vectors, so multRight appends each stage: a point passes through
    // model, then viewing, then projection.
    m.multRight(SoViewingMatrixElement::get(state));
    m.multRight(SoProjectionMatrixElement::get(state));
    return m;
}

// Row vector p times m, divided by its homogeneous coordinate (left alone when that is 0).
SbVec3f transformPoint(const SbMatrix& m, const SbVec3f& p)
{
    SbVec4f h;
    m.multVecMatrix(SbVec4f(p[0], p[1], p[2], 1.0f), h);
    const float w = h[3] != 0.0f ? h[3] : 1.0f;
    return SbVec3f(h[0] / w, h[1] / w, h[2] / w);
}

SbVec2s windowSize(SoState* state)
{
    return SoViewportRegionElement::get(state).getWindowSize();
}

} // namespace

SbVec2f projectToScreen(SoState* state, const SbVec3f& p)
{
    const SbVec3f ndc = transformPoint(objectToClip(state), p);
    const SbVec2s size = windowSize(state);
    // NDC spans -1..1, so the full window spans 2 * size units. With an 800 x 600 window, ndc
    // (0.5, -0.25) gives (400, -150).
    return SbVec2f(size[0] * ndc[0], size[1] * ndc[1]);
}

float screenDistance(SoState* state, const SbVec3f& a, const SbVec3f& b)
{
    return screenDifference(state, a, b).length();
}

SbVec2f screenDifference(SoState* state, const SbVec3f& a, const SbVec3f& b)
{
    return projectToScreen(state, b) - projectToScreen(state, a);
}

SbVec2f perpendicular2D(SoState*, const SbVec2f& v)
{
    // A quarter turn about +z maps (1, 0) to about (0, 1). Float rounding can leave tiny residues
    // instead of exact zeros.
    const SbRotation quarter(SbVec3f(0.0f, 0.0f, 1.0f), 1.5707964f);
    SbVec3f r;
    quarter.multVec(SbVec3f(v[0], v[1], 0.0f), r);
    return SbVec2f(r[0], r[1]);
}

SbVec2f screenPerpendicular(SoState* state, const SbVec3f& a, const SbVec3f& b)
{
    return perpendicular2D(state, screenDifference(state, a, b));
}

float eyeDepth(SoState* state, const SbVec3f& p)
{
    SbMatrix m = SoModelMatrixElement::get(state);
    m.multRight(SoViewingMatrixElement::get(state));
    // Eye space looks down -z, so negating z makes points in front of the eye positive.
    return -transformPoint(m, p)[2];
}

float normalizedDepth(SoState* state, const SbVec3f& p)
{
    const SbViewVolume& volume = SoViewVolumeElement::get(state);
    const float nearDist = volume.getNearDist();
    const float depth = volume.getDepth(); // far - near
    // The result is linear in eye distance, not a depth-buffer value. With near 1 and far 11
    // (depth 10), an eye depth of 6 gives 0.5.
    return (eyeDepth(state, p) - nearDist) / depth;
}

SbVec3f unprojectOffset(SoState* state, const SbVec2f& offset, const SbVec3f& p)
{
    const SbMatrix m = objectToClip(state);
    const SbVec2s size = windowSize(state);
    const float w = size[0], h = size[1];
    SbVec3f n = transformPoint(m, p);
    // The offset is added in screen units and then scaled back to NDC. With w 800 and ndc x 0.1:
    // (80 + 8) / 800 = 0.11. n[2] is untouched, so the depth stays p's.
    n[0] = (w * n[0] + offset[0]) / w;
    n[1] = (h * n[1] + offset[1]) / h;
    // The inverse of object-to-clip undoes the projection, and transformPoint's divide brings the
    // point back to object space.
    return transformPoint(m.inverse(), n);
}

void readGLTransform(SbMatrix& matrix, short& x, short& y, short& width, short& height)
{
    GLint viewport[4];
    GLdouble modelview[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // OpenGL stores column by column: element (row r, column c) sits at [c * 4 + r].
    SbMatrix mv, pr;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Reading the column-major arrays transposed leaves mv and pr acting on column
            // vectors.
            mv[r][c] = static_cast<float>(modelview[c * 4 + r]);
            pr[r][c] = static_cast<float>(projection[c * 4 + r]);
        }
    matrix = pr;
    matrix.multRight(mv); // projection * modelview
    x = static_cast<short>(viewport[0]);
    y = static_cast<short>(viewport[1]);
    width = static_cast<short>(viewport[2]);
    height = static_cast<short>(viewport[3]);
}

void windowCoords(const SbVec3f& p, const SbMatrix& m, float width, float height, float originX,
                  float originY, double& x, double& y, double& z)
{
    double n[4];
    for (int r = 0; r < 4; ++r)
        n[r] = double(m[r][0]) * p[0] + double(m[r][1]) * p[1] + double(m[r][2]) * p[2] +
               double(m[r][3]);
    const double w = n[3] != 0.0 ? n[3] : 1.0;
    // NDC -1..1 maps to originX..originX + width; ndc 0 with width 800 lands at originX + 400. z
    // maps to 0..1.
    x = (n[0] / w + 1.0) * width * 0.5 + originX;
    y = (n[1] / w + 1.0) * height * 0.5 + originY;
    z = (n[2] / w + 1.0) * 0.5;
}
