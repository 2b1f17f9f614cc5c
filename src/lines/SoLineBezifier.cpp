/*
  SoLineBezifier: every segment of the current line set becomes a sampled cubic Bezier curve.

  FILE FORMAT/DEFAULTS:
    SoLineBezifier {
        modifyMethod PIXEL_BASED
        fitness 0.25
        segments 8
    }

  modifyMethod: how many intervals a segment gets:
    SCREEN_BASED (0): not implemented; prints "BEZIFIER WARNING! SCREEN_BASED method not
      implemented!" and takes segments, as OBJECT_BASED does.
    PIXEL_BASED (1): the segment's screen length over segments, truncated, printed per segment
      as "bez:segments=%d"; a segment shorter than segments keeps its chord.
    OBJECT_BASED (2): segments.
  fitness: the tangent length h as a fraction of the segment's object-space length.
  segments: intervals per segment, or for PIXEL_BASED screen units (two per pixel) per interval.

  The curve from P(a) to P(b) has the control points C1 = P(a) + h normalise(P(b) - Pprev) and
  C2 = P(b) + h normalise(P(a) - Pnext), h = fitness |P(b) - P(a)|, with Pprev the vertex before
  a (a itself at a polyline's start) and Pnext the vertex after b (b itself at its end).  It is
  sampled at t = k / n in power form, its ends exactly at P(a) and P(b).  Every sample is a new
  coordinate with a new index.

  Mended behaviour, where a plain reading of the rules above gives a fault:
  - A vertex shared by two curves is written once, and the last vertex of a polyline once: two
    vertices at 4 intervals give 5 points (not 6), and no segment of the output has zero length,
    so ribbons oriented along it keep their width at every vertex.
  - A ring (first and last entry the same coordinate, as the concatenator writes one) takes its
    tangents at the closing vertex from its neighbours across the closure, the last but one and
    the second vertex, so it closes without a kink.  Its output ends with its first new index
    again, so it stays a ring for the nodes after this one.
  - The parameterization, carried when it holds at least 2 values and one per index position, is
    interpolated by the sample's screen distance from P(a) and kept between the values at a and
    b (along a curve that distance is not monotone); a segment of zero screen length keeps the
    value at a.
  - A non-positive segments prints one message and passes the line set through.  A segment gets
    at most 1000 intervals, and one when its screen length is not finite.
  - A vertex that is not a finite point is passed through and nothing is computed from it: a
    segment ending there keeps its chord (one interval, also for PIXEL_BASED), and a tangent
    that would look at it is taken as at a polyline's end.  A fitness that is not a finite number
    takes its default 0.25, with one message.  So no sample is ever NaN.

  Runs in render traversals, and in callback traversals where the line elements are enabled for
  them.  Sets of fewer than 3 index entries or 2 coordinates pass unchanged.  Entries outside the
  coordinates are dropped with their segments; an empty polyline in the incoming list is reported
  with "ERROR! linecoordindex->get(end) == -1" and skipped; a one-vertex polyline stays one.
*/
#include "lines/SoLineBezifier.h"

#include "base/support/Warning.h"
#include "lines/FiniteValues.h"
#include "lines/ScreenProjector.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>

#include <cmath>
#include <cstdio>

namespace {

// Most intervals one segment gets, however long it is on screen.
const int maxIntervals = 1000;

// v scaled to unit length; a zero vector (coincident points) stays zero.
SbVec3f unit(const SbVec3f& v)
{
    const float length = v.length();
    return length > 0.0f ? v / length : SbVec3f(0.0f, 0.0f, 0.0f);
}

// trunc(length / spacing) for a positive spacing, at most maxIntervals; 1 for a length that is
// not finite.
int intervalsFor(float length, float spacing)
{
    if (!std::isfinite(length))
        return 1;
    const float n = length / spacing;
    return n < float(maxIntervals) ? int(n) : maxIntervals;
}

// Number of empty polylines (a -1 where a polyline starts) in values[0..num).
int emptyPolylines(const int32_t* values, int32_t num)
{
    int empty = 0;
    bool atStart = true;
    for (int32_t i = 0; i < num; ++i) {
        if (values[i] == -1) {
            empty += atStart;
            atStart = true;
        } else {
            atStart = false;
        }
    }
    return empty;
}

} // namespace

SO_NODE_SOURCE(SoLineBezifier);

void SoLineBezifier::initClass()
{
    LUMETRA_LINE_MODIFIER_INIT_CLASS(SoLineBezifier);
    LineOutputBuilder::enableElements(false);
}

SoLineBezifier::SoLineBezifier()
{
    SO_NODE_CONSTRUCTOR(SoLineBezifier);
    SO_NODE_ADD_FIELD(fitness, (0.25f));
    SO_NODE_ADD_FIELD(segments, (8));
}

SoLineBezifier::~SoLineBezifier() {}

void SoLineBezifier::GLRender(SoGLRenderAction* action)
{
    SoLineBezifier::doAction(action);
}

void SoLineBezifier::callback(SoCallbackAction* action)
{
    SoLineBezifier::doAction(action);
}

void SoLineBezifier::doAction(SoAction* action)
{
    SoState* state = action->getState();
    if (!output.read(state))
        return;
    const int32_t count = segments.getValue();
    if (count <= 0) {
        warn("SoLineBezifier::doAction",
             "segments %d is not positive: the line set passes unchanged", int(count));
        return;
    }

    // Intervals per segment: fixed, or by screen length.
    const int method = modifyMethod.getValue();
    const bool byScreenLength = method == PIXEL_BASED;
    if (method == SCREEN_BASED) {
        std::printf("BEZIFIER WARNING! SCREEN_BASED method not implemented!\n");
        std::fflush(stdout);
    }
    const int fixedIntervals = count < maxIntervals ? int(count) : maxIntervals;

    // The incoming set, checked.
    output.start("SoLineBezifier::doAction");
    bool printed = false;
    if (output.repaired()) {
        const SbLineArray<int32_t> incoming = output.incomingIndices();
        for (int empty = emptyPolylines(incoming.values, incoming.num); empty > 0; --empty) {
            std::printf("ERROR! linecoordindex->get(end) == -1\n");
            printed = true;
        }
    }
    const SbVec3f* coords = output.coords;
    const int32_t* list = output.list;
    const bool p = output.carried();
    const float tangentScale =
        finiteFieldValue("SoLineBezifier::doAction", "fitness", fitness, 0.25f);
    const ScreenProjector projector(state);

    for (int32_t start = 0; start < output.num;) {
        int32_t end = start;
        while (list[end] != -1)
            ++end;
        // A ring closes at its first vertex: its tangents there look across the closure.
        const bool ring = end - start >= 3 && list[start] == list[end - 1];
        const int32_t ringStart = int32_t(output.newCoordinates().size());
        if (end - start == 1)
            output.addPoint(coords[list[start]], output.param(start));

        for (int32_t i = start; i + 1 < end; ++i) {
            const SbVec3f& a = coords[list[i]];
            const SbVec3f& b = coords[list[i + 1]];
            if (i == start)
                output.addPoint(a, output.param(i));

            // Intervals.  A segment with an end that is not finite keeps its chord: nothing is
            // computed from that end.
            const bool finite = isFinitePoint(a) && isFinitePoint(b);
            SbVec2f screenA(0.0f, 0.0f);
            float length = 0.0f;
            if (finite && (byScreenLength || p)) {
                screenA = projector.project(a);
                length = (projector.project(b) - screenA).length();
            }
            int n = finite ? fixedIntervals : 1;
            if (byScreenLength) {
                n = finite ? intervalsFor(length, float(count)) : 1;
                std::printf("bez:segments=%d\n", n);
                printed = true;
                if (n == 0)
                    n = 1; // the chord
            }

            if (n > 1) {
                // Control points.  A neighbour that is not finite counts as absent, as at the
                // end of a polyline.
                const SbVec3f& before = i > start ? coords[list[i - 1]]
                                        : ring    ? coords[list[end - 2]]
                                                  : a;
                const SbVec3f& after = i + 2 < end ? coords[list[i + 2]]
                                       : ring      ? coords[list[start + 1]]
                                                   : b;
                const float h = tangentScale * (b - a).length();
                const SbVec3f c1 = a + h * unit(b - (isFinitePoint(before) ? before : a));
                const SbVec3f c2 = b + h * unit(a - (isFinitePoint(after) ? after : b));

                // Samples in power form between the ends; one that overflows is left out.
                const SbVec3f a1 = 3.0f * (c1 - a);
                const SbVec3f a2 = 3.0f * (c2 - c1) - a1;
                const SbVec3f a3 = b - a - a1 - a2;
                for (int k = 1; k < n; ++k) {
                    const float t = float(k) / float(n);
                    const SbVec3f point = a + t * (a1 + t * (a2 + t * a3));
                    if (!isFinitePoint(point))
                        continue;
                    const float distance =
                        p ? (projector.project(point) - screenA).length() : 0.0f;
                    output.addPoint(point, output.paramAlong(i, distance, length));
                }
            }
            if (ring && i + 2 == end) // the ring's first vertex again: it stays a ring
                output.addIndex(ringStart, output.param(i + 1));
            else
                output.addPoint(b, output.param(i + 1));
        }
        output.endPolyline();
        start = end + 1;
    }
    if (printed)
        std::fflush(stdout);

    // Nothing left of the set: the index list is cleared, the coordinates stay.
    output.publish(state, this, !output.newCoordinates().empty());
}
