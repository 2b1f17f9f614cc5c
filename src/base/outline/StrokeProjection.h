#pragma once
// The screen mapping of the stroke outlines: a point is projected with the product of the model,
// viewing and projection matrices (row-vector convention, p * matrix) and its normalised device x
// and y are multiplied by half the viewport size, so one unit is one pixel and the origin is the
// viewport centre.  A screen offset at a point maps back to the point at the same depth.
#include <Inventor/SbMatrix.h>
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec2s.h>
#include <Inventor/SbVec3f.h>

class StrokeProjection {
public:
    // The identity: screen position = (x, y) of the point, for a viewport of the given size.
    StrokeProjection();
    StrokeProjection(const SbMatrix& modelViewProjection, const SbVec2s& viewportSize);

    // Screen position of p and its normalised depth; false when p has no usable screen position
    // (on the eye plane, or so far off the screen that squared pixel distances would overflow).
    bool project(const SbVec3f& p, SbVec2f& screen, float& depth) const;
    // The point whose screen position is `screen` at normalised depth `depth`.
    SbVec3f unproject(const SbVec2f& screen, float depth) const;

    const SbMatrix& matrix() const { return forward; }
    const SbMatrix& inverse() const { return backward; }
    const SbVec2s& viewportSize() const { return size; }
    // Half the viewport size: the screen extent from the centre to the edges.
    const SbVec2f& halfSize() const { return half; }

    // Screen coordinates beyond this magnitude are unusable.
    static constexpr float screenLimit = 1.0e15f;

private:
    SbMatrix forward;
    SbMatrix backward;
    SbVec2s size;
    SbVec2f half;
};
