/*
  SoLineSubdivider: inserts vertices along every segment at a screen-space spacing.

  FILE FORMAT/DEFAULTS:
    SoLineSubdivider {
        modifyMethod PIXEL_BASED
        subdivideLength 5
        numSubdivides 1
        subdivideMethod REGULAR
    }

  modifyMethod: PIXEL_BASED subdivides; SCREEN_BASED and OBJECT_BASED compute nothing and pass
    the line set through.
  subdivideLength: the spacing in screen units (two per pixel).  A segment L screen units long
    is cut into n = trunc(L / subdivideLength) equal pieces, at least 1, so every piece is at
    least subdivideLength long (a segment shorter than that keeps just its ends).
  numSubdivides: not read.
  subdivideMethod: REGULAR (0), RANDOM (1); not read.

  Every vertex of the output is a new coordinate with a new index: each segment's start and its
  inserted points, then the polyline's last vertex.  The parameterization, carried when it holds
  at least 2 values and one per index position, is interpolated by the point's screen distance
  from the segment's start.

  Mended behaviour, where a plain reading of the rules above gives a fault:
  - a segment of zero screen length keeps the value at its start instead of 0 / 0;
  - SCREEN_BASED and OBJECT_BASED pass the set through instead of publishing empty or stale
    arrays;
  - a non-positive subdivideLength prints one message and passes the set through; a segment gets
    at most 1000 pieces, and one when its screen length is not finite;
  - index lists of fewer than 3 entries pass unchanged, so no empty coordinate array is ever
    published.

  Runs in render traversals, and in callback traversals where the line elements are enabled for
  them.  Sets of fewer than 2 coordinates pass unchanged.  Entries outside the coordinates are
  dropped with their segments; a one-vertex polyline stays one.
*/
#include "lines/SoLineSubdivider.h"

#include "base/support/Warning.h"
#include "lines/ScreenProjector.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>

#include <cmath>

namespace {

// Most pieces one segment is cut into, however long it is on screen.
const int maxPieces = 1000;

// max(trunc(length / spacing), 1) for a positive spacing, at most maxPieces; 1 for a length that
// is not finite.
int piecesFor(float length, float spacing)
{
    if (!std::isfinite(length))
        return 1;
    const float n = length / spacing;
    if (!(n < float(maxPieces)))
        return maxPieces;
    return n >= 1.0f ? int(n) : 1;
}

} // namespace

SO_NODE_SOURCE(SoLineSubdivider);

void SoLineSubdivider::initClass()
{
    LUMETRA_LINE_MODIFIER_INIT_CLASS(SoLineSubdivider);
    LineOutputBuilder::enableElements(false);
}

SoLineSubdivider::SoLineSubdivider()
{
    SO_NODE_CONSTRUCTOR(SoLineSubdivider);
    SO_NODE_ADD_FIELD(subdivideLength, (5.0f));
    SO_NODE_ADD_FIELD(numSubdivides, (1));
    SO_NODE_ADD_FIELD(subdivideMethod, (REGULAR));
    SO_NODE_DEFINE_ENUM_VALUE(SubdivideMethod, REGULAR);
    SO_NODE_DEFINE_ENUM_VALUE(SubdivideMethod, RANDOM);
    SO_NODE_SET_SF_ENUM_TYPE(subdivideMethod, SubdivideMethod);
}

SoLineSubdivider::~SoLineSubdivider() {}

void SoLineSubdivider::GLRender(SoGLRenderAction* action)
{
    SoLineSubdivider::doAction(action);
}

void SoLineSubdivider::callback(SoCallbackAction* action)
{
    SoLineSubdivider::doAction(action);
}

void SoLineSubdivider::doAction(SoAction* action)
{
    if (modifyMethod.getValue() != PIXEL_BASED)
        return; // nothing computed in the other modes
    SoState* state = action->getState();
    if (!output.read(state))
        return;
    const float spacing = subdivideLength.getValue();
    if (!(spacing > 0.0f)) {
        warn("SoLineSubdivider::doAction",
             "subdivideLength %g is not positive: the line set passes unchanged", double(spacing));
        return;
    }

    // The incoming set, checked.
    output.start("SoLineSubdivider::doAction");
    const SbVec3f* coords = output.coords;
    const int32_t* list = output.list;
    const bool p = output.carried();
    const ScreenProjector projector(state);

    output.newCoordinates().reserve(size_t(output.num));
    for (int32_t start = 0; start < output.num;) {
        int32_t end = start;
        while (list[end] != -1)
            ++end;
        SbVec2f screenA = projector.project(coords[list[start]]);
        for (int32_t i = start; i + 1 < end; ++i) {
            const SbVec3f& a = coords[list[i]];
            const SbVec3f& b = coords[list[i + 1]];
            const SbVec2f screenB = projector.project(b);
            const float length = (screenB - screenA).length();
            const int n = piecesFor(length, spacing);

            // The segment's start and its inserted points.
            output.addPoint(a, output.param(i));
            const SbVec3f step = b - a;
            for (int k = 1; k < n; ++k) {
                const SbVec3f point = a + step * (float(k) / float(n));
                const float distance = p ? (projector.project(point) - screenA).length() : 0.0f;
                output.addPoint(point, output.paramAlong(i, distance, length));
            }
            screenA = screenB;
        }
        // The polyline's last vertex, then its end.
        output.addPoint(coords[list[end - 1]], output.param(end - 1));
        output.endPolyline();
        start = end + 1;
    }

    // Nothing left of the set: the index list is cleared, the coordinates stay.
    output.publish(state, this, !output.newCoordinates().empty());
}
