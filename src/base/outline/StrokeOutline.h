#pragma once
// The caps and joins of a solid stroke piece as outline elements: a semicircular cap on the first
// and the last disc, and at every inner disc one of six joins chosen by how the tangent angles of
// the incoming and the outgoing segment lie to each other: arcs around the outside of a turn,
// mitred points on the inside where the miter stays within both edges.  Filled with the nonzero
// winding rule, the loops that arcs may form inside the stroke leave no holes.
//
// Each cap and join comes back as its elements, which the caller turns into what it draws or
// writes.
#include "base/outline/StrokeOutlineElements.h"

#include <Inventor/SbVec2f.h>

struct StrokeVertex;

class StrokeOutline {
public:
    // Start cap on the first disc: the arc around its back, or its centre when it has no width.
    static StrokeOutlineElements startCap(const StrokeVertex& first);
    // End cap on the last disc after `previous`: the arc around its front, or its centre.
    static StrokeOutlineElements endCap(const StrokeVertex& previous, const StrokeVertex& last);
    // The join at `corner` between `previous` and `next` (none for most straight corners).
    static StrokeOutlineElements join(const StrokeVertex& previous, const StrokeVertex& corner,
                                      const StrokeVertex& next);

    // The join type (1 to 6) at corner after previous, or 0 for a corner without join elements.
    static int joinType(const StrokeVertex& previous, const StrokeVertex& corner);
    // Whether x, moved by at most one turn towards the interval, lies in [lo, hi] (within
    // rounding).
    static bool inArc(float x, float lo, float hi);
    // The miter offset on the right (or left) side at corner; false when it is not valid, that
    // is when it leaves the incoming or the outgoing edge.
    static bool miter(const StrokeVertex& previous, const StrokeVertex& corner,
                      const StrokeVertex& next, OutlineSide side, SbVec2f& offset);

    // Records narrower than this have no width.
    static constexpr float minWidth = 1e-6f;
};
