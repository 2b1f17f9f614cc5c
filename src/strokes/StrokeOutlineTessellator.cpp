/*
 * Turns projected stroke vertices into filled GL triangles through LineArrays: a lone point
 * becomes a triangle fan disc, and a stroke piece becomes one triangle strip built by startPiece,
 * any joinPiece calls and then endPiece. Each piece vertex is a screen offset from the current
 * disc's projected centre, unprojected at that centre's depth, so setDisc must run before vertex
 * or onCircle. add keeps the strip alternating between the left and right boundaries through
 * lastLeft and lastRight. startPiece resets the piece and endPiece emits it.
 */
#include "strokes/StrokeOutlineTessellator.h"

#include "base/outline/ArcSubdivision.h"
#include "base/outline/StrokeOutline.h"
#include "base/outline/StrokeProjection.h"
#include "base/outline/StrokeVertex.h"
#include "lines/LineArrays.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

const float pi = 3.14159265358979323846f;
const float tiny = 1e-6f;

} // namespace

StrokeOutlineTessellator::StrokeOutlineTessellator(const StrokeProjection& projection,
                                                   float resolution, LineArrays& arrays)
    : projection(projection), resolution(resolution), arrays(arrays)
{
}

void StrokeOutlineTessellator::disc(const SbVec3f& centre, float radius)
{
    // A radius below tiny, or a centre that cannot be projected, draws nothing at all.
    if (radius < tiny)
        return;
    SbVec2f screen;
    float depth;
    if (!projection.project(centre, screen, depth))
        return;
    // The corners lie on a circle in screen space around the projected centre, all at the centre's
    // depth, so the disc faces the viewer.
    const int n = ArcSubdivision::discCorners(radius, resolution);
    arrays.begin(GL_TRIANGLE_FAN);
    for (int i = 0; i < n; ++i) {
        const float a = float(i) * 2.0f * pi / float(n);
        arrays.vertex(projection.unproject(
            screen + SbVec2f(radius * std::cos(a), radius * std::sin(a)), depth));
    }
    arrays.end();
}

void StrokeOutlineTessellator::startPiece(const StrokeVertex& s, const StrokeVertex&)
{
    pieceVertices.clear();
    pieceStrip.clear();
    // The disc must be set before vertex is called, since every vertex is placed relative to it.
    setDisc(s);
    // A zero-width start collapses to the record's own position, used as the first strip vertex
    // and as the last one of both sides.
    if (s.halfWidth < tiny) {
        const uint32_t v = vertex(SbVec2f(0.0f, 0.0f));
        pieceStrip.assign({v, v});
        lastLeft = lastRight = v;
        return;
    }
    // Two arcs in lockstep from the back of the disc to its tangent points.
    const float back = std::atan2(s.direction[1], s.direction[0]) + pi;
    const float spanLeft = s.leftAngle - back;               // clockwise, negative
    const float spanRight = s.rightAngle + 2.0f * pi - back; // counter-clockwise
    const int n = std::max(1, ArcSubdivision::arcSegments(
                                  std::max(std::fabs(spanLeft), std::fabs(spanRight)),
                                  s.halfWidth, resolution));
    // The back point starts the strip twice, so the first add on either side finds the other
    // side's last vertex already at the strip's end.
    const uint32_t first = vertex(onCircle(back));
    pieceStrip.assign({first, first});
    lastLeft = lastRight = first;
    for (int i = 1; i <= n; ++i) {
        const float t = float(i) / float(n);
        add(OUTLINE_LEFT, vertex(onCircle(back + spanLeft * t)));
        add(OUTLINE_RIGHT, vertex(onCircle(back + spanRight * t)));
    }
}

void StrokeOutlineTessellator::joinPiece(const StrokeVertex& p, const StrokeVertex& c,
                                         const StrokeVertex& n)
{
    setDisc(c);
    if (c.halfWidth < tiny) { // the record's position, once, for both sides
        const uint32_t v = vertex(SbVec2f(0.0f, 0.0f));
        add(OUTLINE_LEFT, v);
        add(OUTLINE_RIGHT, v);
        return;
    }
    // StrokeOutline::join decides the shape at this record; the elements are taken in its order,
    // each adding to the left or right side.
    for (const StrokeOutlineElements::Element& e : StrokeOutline::join(p, c, n)) {
        if (e.isArc)
            arc(e.side, e.from, e.to);
        else
            point(e.side, e.offset);
    }
}

void StrokeOutlineTessellator::endPiece(const StrokeVertex& p, const StrokeVertex& e)
{
    setDisc(e);
    if (e.halfWidth < tiny) {
        const uint32_t v = vertex(SbVec2f(0.0f, 0.0f));
        add(OUTLINE_LEFT, v);
        add(OUTLINE_RIGHT, v);
    } else {
        // Two arcs in lockstep from the tangent points to the front of the disc.
        const float front = std::atan2(p.direction[1], p.direction[0]);
        const float spanLeft = front - p.leftAngle;   // clockwise, negative
        const float spanRight = front - p.rightAngle; // counter-clockwise
        const int n = std::max(1, ArcSubdivision::arcSegments(
                                      std::max(std::fabs(spanLeft), std::fabs(spanRight)),
                                      e.halfWidth, resolution));
        // i stops below n so that the tip, added once for both sides, closes the outline without
        // doubling it.
        for (int i = 0; i < n; ++i) {
            const float t = float(i) / float(n);
            add(OUTLINE_LEFT, vertex(onCircle(p.leftAngle + spanLeft * t)));
            add(OUTLINE_RIGHT, vertex(onCircle(p.rightAngle + spanRight * t)));
        }
        const uint32_t tip = vertex(onCircle(front));
        add(OUTLINE_LEFT, tip);
        add(OUTLINE_RIGHT, tip);
    }
    // The piece is drawn only here, so a piece that is started but never ended is never drawn.
    emitPiece();
}

// Join elements become strip vertices; consecutive ones on one side fan around the other side's
// last vertex.
void StrokeOutlineTessellator::point(OutlineSide side, const SbVec2f& offset)
{
    add(side, vertex(offset));
}

void StrokeOutlineTessellator::arc(OutlineSide side, float from, float to)
{
    // The end angle is wrapped forwards: with from 3 and to -3, to becomes about 3.28, a span of
    // about 0.28 rather than -6.
    while (to < from)
        to += 2.0f * pi;
    const float span = to - from;
    const int n = ArcSubdivision::arcSegments(span, onDisc->halfWidth, resolution);
    // The strip runs forwards along the stroke: the left boundary's arcs backwards.
    for (int i = 0; i <= n; ++i) {
        const int k = side == OUTLINE_LEFT ? n - i : i;
        const float a = n > 0 ? from + span * float(k) / float(n) : from;
        add(side, vertex(onCircle(a)));
    }
}

void StrokeOutlineTessellator::setDisc(const StrokeVertex& v)
{
    onDisc = &v;
    // When the projection fails, the record's own screen position is used, at depth 0.
    if (!projection.project(v.position, discScreen, discDepth)) {
        discScreen = v.screen;
        discDepth = 0.0f;
    }
}

SbVec2f StrokeOutlineTessellator::onCircle(float angle) const
{
    return SbVec2f(std::cos(angle), std::sin(angle)) * onDisc->halfWidth;
}

uint32_t StrokeOutlineTessellator::vertex(const SbVec2f& offset)
{
    pieceVertices.push_back(projection.unproject(discScreen + offset, discDepth));
    return uint32_t(pieceVertices.size() - 1);
}

void StrokeOutlineTessellator::add(OutlineSide side, uint32_t v)
{
    const uint32_t other = side == OUTLINE_LEFT ? lastRight : lastLeft;
    // Here a same-side run fans: after left b and right c, adding left d and then left e gives
    // ..., b, c, d, c, e, and the repeated c makes a degenerate triangle followed by the triangle
    // (d, c, e).
    if (pieceStrip.empty() || pieceStrip.back() != other)
        pieceStrip.push_back(other);
    pieceStrip.push_back(v);
    (side == OUTLINE_LEFT ? lastLeft : lastRight) = v;
}

void StrokeOutlineTessellator::emitPiece()
{
    // With fewer than three strip entries there is no triangle to draw.
    if (pieceStrip.size() < 3)
        return;
    arrays.begin(GL_TRIANGLE_STRIP);
    for (uint32_t v : pieceStrip)
        arrays.vertex(pieceVertices[v]);
    arrays.end();
}
