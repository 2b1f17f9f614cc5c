/*
 * Maps world points to pixels centred on the viewport and back, using the model-view-projection
 * matrix and its inverse, both fixed at construction; projection fails on non-finite values, a
 * zero w or results beyond screenLimit.
 */
#include "base/outline/StrokeProjection.h"

#include <Inventor/SbVec4f.h>

#include <cmath>

// An identity mapping on a 2 by 2 viewport, so half is one pixel per axis.
StrokeProjection::StrokeProjection()
    : forward(SbMatrix::identity()), backward(SbMatrix::identity()), size(2, 2), half(1.0f, 1.0f)
{
}

StrokeProjection::StrokeProjection(const SbMatrix& modelViewProjection,
                                   const SbVec2s& viewportSize)
    : forward(modelViewProjection), backward(modelViewProjection.inverse()), size(viewportSize),
      half(0.5f * float(viewportSize[0]), 0.5f * float(viewportSize[1]))
{
}

bool StrokeProjection::project(const SbVec3f& p, SbVec2f& screen, float& depth) const
{
    // Tested before any arithmetic, so a NaN or an infinity never reaches an operation.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
        return false;
    SbVec4f h;
    forward.multVecMatrix(SbVec4f(p[0], p[1], p[2], 1.0f), h);
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(h[i]))
            return false;
    const double w = h[3];
    if (w == 0.0)
        return false;
    // Example: an 800-pixel-wide viewport gives half 400, so x/w = 0.5 lands at 200 pixels.
    const double x = double(h[0]) / w * double(half[0]);
    const double y = double(h[1]) / w * double(half[1]);
    const double z = double(h[2]) / w;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) ||
        std::fabs(x) > screenLimit || std::fabs(y) > screenLimit || std::fabs(z) > screenLimit)
        return false;
    screen.setValue(float(x), float(y));
    depth = float(z);
    return true;
}

SbVec3f StrokeProjection::unproject(const SbVec2f& screen, float depth) const
{
    // A zero half-size maps to the centre instead of dividing by zero.
    const float nx = half[0] > 0.0f ? screen[0] / half[0] : 0.0f;
    const float ny = half[1] > 0.0f ? screen[1] / half[1] : 0.0f;
    SbVec4f h;
    backward.multVecMatrix(SbVec4f(nx, ny, depth, 1.0f), h);
    // With w zero or NaN, the coordinates come back undivided.
    if (!(std::fabs(h[3]) > 0.0f))
        return SbVec3f(h[0], h[1], h[2]);
    return SbVec3f(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
}
