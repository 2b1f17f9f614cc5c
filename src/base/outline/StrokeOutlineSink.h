#pragma once
// Receives the outline elements of a solid stroke piece.  The outline is a closed chain built
// from both ends: elements of the right boundary are appended at its end, elements of the left
// boundary prepended at its front, so that the chain runs backwards along the left side, around
// the start cap, forwards along the right side and around the end cap.
#include <Inventor/SbVec2f.h>

struct StrokeVertex;

enum OutlineSide {
    OUTLINE_LEFT,  // prepended to the chain
    OUTLINE_RIGHT, // appended to the chain
};

class StrokeOutlineSink {
public:
    virtual ~StrokeOutlineSink() = default;
    // The point at the disc's centre moved by offset (screen pixels).
    virtual void point(OutlineSide side, const StrokeVertex& disc, const SbVec2f& offset) = 0;
    // The arc of the disc's circle counter-clockwise from angle `from` to angle `to` (radians),
    // as the chain reads it from front to end (`to` is raised by whole turns while it lies below
    // `from`).
    virtual void arc(OutlineSide side, const StrokeVertex& disc, float from, float to) = 0;
};
