#include "base/outline/StrokeOutline.h"

#include "base/outline/StrokeVertex.h"

namespace {

const float period = 6.2831855f;

// Angles this close count as equal: tangent angles that coincide in exact arithmetic (a stroke
// that turns straight back) differ by rounding once a period is added or taken away.
const float angleSlack = 1e-5f;

// pt(C, u): the point u x radius from the disc's centre.
void pointAt(StrokeOutlineElements& out, OutlineSide side, const StrokeVertex& c, const SbVec2f& u)
{
    out.point(side, u * c.halfWidth);
}

const SbVec2f& normal(const StrokeVertex& v, OutlineSide side)
{
    return side == OUTLINE_LEFT ? v.leftNormal : v.rightNormal;
}

// The miter point on one side, or the two tangent points when the miter is not valid.
void miterOrCorners(const StrokeVertex& p, const StrokeVertex& c, const StrokeVertex& n,
                    OutlineSide side, StrokeOutlineElements& out)
{
    SbVec2f offset;
    if (StrokeOutline::miter(p, c, n, side, offset)) {
        out.point(side, offset);
        return;
    }
    pointAt(out, side, c, normal(p, side));
    pointAt(out, side, c, normal(c, side));
}

} // namespace

bool StrokeOutline::inArc(float x, float lo, float hi)
{
    if (x < lo - angleSlack)
        x += period;
    else if (x > hi + angleSlack)
        x -= period;
    return lo - angleSlack <= x && x <= hi + angleSlack;
}

int StrokeOutline::joinType(const StrokeVertex& p, const StrokeVertex& c)
{
    const int b3 = inArc(p.leftAngle, c.rightAngle, c.leftAngle);
    const int b2 = inArc(p.rightAngle, c.rightAngle, c.leftAngle);
    const int b1 = inArc(c.leftAngle, p.rightAngle, p.leftAngle);
    const int b0 = inArc(c.rightAngle, p.rightAngle, p.leftAngle);
    switch (8 * b3 + 4 * b2 + 2 * b1 + b0) {
    case 0:
        return 1;
    case 3:
        return 3;
    case 6:
        return 4;
    case 9:
        return 5;
    case 12:
        return 6;
    case 15:
        return 2;
    default:
        return 0;
    }
}

bool StrokeOutline::miter(const StrokeVertex& p, const StrokeVertex& c, const StrokeVertex& n,
                          OutlineSide side, SbVec2f& offset)
{
    const SbVec2f m = (normal(p, side) + normal(c, side)) * 0.5f;
    const float mm = m.dot(m);
    if (!(mm > 1e-12f)) // opposite normals: no miter point exists
        return false;
    offset = m * (c.halfWidth / mm);
    const SbVec2f in = p.direction + normal(p, side) * (c.halfWidth - p.halfWidth);
    const SbVec2f out = c.direction + normal(c, side) * (n.halfWidth - c.halfWidth);
    return in.dot(in + offset) >= 0.0f && out.dot(out - offset) >= 0.0f &&
           in.dot(offset) <= 0.0f && out.dot(offset) >= 0.0f;
}

StrokeOutlineElements StrokeOutline::startCap(const StrokeVertex& s)
{
    StrokeOutlineElements out;
    if (s.halfWidth >= minWidth)
        out.arc(OUTLINE_RIGHT, s.leftAngle, s.rightAngle);
    else
        out.point(OUTLINE_LEFT, SbVec2f(0.0f, 0.0f));
    return out;
}

StrokeOutlineElements StrokeOutline::endCap(const StrokeVertex& p, const StrokeVertex& e)
{
    StrokeOutlineElements out;
    if (e.halfWidth >= minWidth)
        out.arc(OUTLINE_RIGHT, p.rightAngle, p.leftAngle);
    else
        out.point(OUTLINE_LEFT, SbVec2f(0.0f, 0.0f));
    return out;
}

StrokeOutlineElements StrokeOutline::join(const StrokeVertex& p, const StrokeVertex& c,
                                          const StrokeVertex& n)
{
    StrokeOutlineElements out;
    if (c.halfWidth < minWidth) {
        out.point(OUTLINE_LEFT, SbVec2f(0.0f, 0.0f));
        out.point(OUTLINE_RIGHT, SbVec2f(0.0f, 0.0f));
        return out;
    }
    switch (joinType(p, c)) {
    case 1: // the stroke turns back beyond both tangents
        out.arc(OUTLINE_LEFT, p.rightAngle, p.leftAngle);
        pointAt(out, OUTLINE_RIGHT, c, p.rightNormal);
        pointAt(out, OUTLINE_LEFT, c, c.leftNormal);
        pointAt(out, OUTLINE_RIGHT, c, c.rightNormal);
        break;
    case 2: // the tangents coincide
        if (p.direction.dot(c.direction) >= 0.0f)
            break;
        pointAt(out, OUTLINE_LEFT, c, p.leftNormal);
        out.arc(OUTLINE_LEFT, c.leftAngle, c.rightAngle);
        pointAt(out, OUTLINE_RIGHT, c, p.rightNormal);
        pointAt(out, OUTLINE_RIGHT, c, c.rightNormal);
        break;
    case 3: // the outgoing tangents lie within the incoming ones: arcs on both sides
        out.arc(OUTLINE_LEFT, c.leftAngle, p.leftAngle);
        out.arc(OUTLINE_RIGHT, p.rightAngle, c.rightAngle);
        break;
    case 4: // turning right: round outside on the left, miter inside
        out.arc(OUTLINE_LEFT, c.leftAngle, p.leftAngle);
        miterOrCorners(p, c, n, OUTLINE_RIGHT, out);
        break;
    case 5: // turning left: round outside on the right, miter inside
        out.arc(OUTLINE_RIGHT, p.rightAngle, c.rightAngle);
        miterOrCorners(p, c, n, OUTLINE_LEFT, out);
        break;
    case 6: // the incoming tangents lie within the outgoing ones: miters on both sides
        miterOrCorners(p, c, n, OUTLINE_LEFT, out);
        miterOrCorners(p, c, n, OUTLINE_RIGHT, out);
        break;
    default:
        break;
    }
    return out;
}
