/*
  SoLinePurifier: cleans the current line set by one screen-space criterion.

  FILE FORMAT/DEFAULTS:
    SoLinePurifier {
        modifyMethod PIXEL_BASED
        threshold -1
        purifyMethod ELIMINATE_ZIG_ZAGS
        active TRUE
    }

  modifyMethod: ignored.
  threshold: the method's limit; a negative value is replaced by the method's default at the
    first traversal, and the default is written into the field.
  purifyMethod:
    ELIMINATE_SUBPIXEL_LENGTHS (0): drop vertices closer than threshold screen units to the last
      kept one (default 2.0, one pixel); new coordinates, one per output vertex.
    ELIMINATE_ZIG_ZAGS (1): where the angles at two neighbouring vertices are both below
      threshold degrees (default 90), the two become one vertex at their midpoint, appended after
      the copied coordinates; a run of zig-zags collapses into one vertex.
    ELIMINATE_SHARP_ANGLES (2): split a polyline where its inner angle is below threshold degrees
      (default 45); the corner ends one polyline and starts the next.
    ELIMINATE_SHORT_SEGMENTS (3): drop segments shorter than threshold screen units (default 5.0);
      only the index list changes.
  active: FALSE passes the line set through unchanged.

  Screen units are two per pixel.  Runs in render and callback traversals.  Sets of fewer than 3
  index entries or fewer than 2 coordinates pass unchanged; entries outside the coordinates are
  dropped with their segments.
*/
#include "lines/SoLinePurifier.h"

#include "lines/ScreenProjector.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>

#include <cmath>

namespace {

// v scaled to length 1; a zero vector (coincident screen points) stays zero.
SbVec2f unit(const SbVec2f& v)
{
    const float length = v.length();
    return length > 0.0f ? v / length : SbVec2f(0.0f, 0.0f);
}

bool isZero(const SbVec2f& v)
{
    return v[0] == 0.0f && v[1] == 0.0f;
}

// The angle between the unit directions u and w is below the one whose cosine is c.  A zero
// direction has no angle: never below.
bool below(const SbVec2f& u, const SbVec2f& w, float c)
{
    return !isZero(u) && !isZero(w) && u.dot(w) > c;
}

// The default threshold of each method, by its value.
const float defaultThresholds[] = {2.0f, 90.0f, 45.0f, 5.0f};

float cosineOf(float degrees)
{
    return float(std::cos(double(degrees) * M_PI / 180.0));
}

// Calls visit(start, end) for every polyline [start, end) of a well-formed list.
template <class Visit>
void forEachPolyline(const int32_t* list, int32_t num, Visit visit)
{
    for (int32_t start = 0; start < num;) {
        int32_t end = start;
        while (list[end] != -1)
            ++end;
        visit(start, end);
        start = end + 1;
    }
}

} // namespace

SO_NODE_SOURCE(SoLinePurifier);

void SoLinePurifier::initClass()
{
    LUMETRA_LINE_MODIFIER_INIT_CLASS(SoLinePurifier);
    LineOutputBuilder::enableElements(true);
}

SoLinePurifier::SoLinePurifier()
{
    SO_NODE_CONSTRUCTOR(SoLinePurifier);
    SO_NODE_ADD_FIELD(threshold, (-1.0f));
    SO_NODE_ADD_FIELD(purifyMethod, (ELIMINATE_ZIG_ZAGS));
    SO_NODE_ADD_FIELD(active, (TRUE));
    SO_NODE_DEFINE_ENUM_VALUE(PurifyMethod, ELIMINATE_SUBPIXEL_LENGTHS);
    SO_NODE_DEFINE_ENUM_VALUE(PurifyMethod, ELIMINATE_ZIG_ZAGS);
    SO_NODE_DEFINE_ENUM_VALUE(PurifyMethod, ELIMINATE_SHARP_ANGLES);
    SO_NODE_DEFINE_ENUM_VALUE(PurifyMethod, ELIMINATE_SHORT_SEGMENTS);
    SO_NODE_SET_SF_ENUM_TYPE(purifyMethod, PurifyMethod);
}

SoLinePurifier::~SoLinePurifier() {}

void SoLinePurifier::GLRender(SoGLRenderAction* action)
{
    SoLinePurifier::doAction(action);
}

void SoLinePurifier::callback(SoCallbackAction* action)
{
    SoLinePurifier::doAction(action);
}

SbVec2f SoLinePurifier::screen(int32_t position) const
{
    return projector->project(output.coords[output.list[position]]);
}

void SoLinePurifier::doAction(SoAction* action)
{
    if (!active.getValue())
        return;
    const int method = purifyMethod.getValue();
    if (method < ELIMINATE_SUBPIXEL_LENGTHS || method > ELIMINATE_SHORT_SEGMENTS)
        return;
    if (threshold.getValue() < 0.0f)
        threshold.setValue(defaultThresholds[method]);
    const float limit = threshold.getValue();

    SoState* state = action->getState();
    if (!output.read(state))
        return;
    output.start("SoLinePurifier::doAction");
    const ScreenProjector screenProjector(state);
    projector = &screenProjector;
    switch (method) {
    case ELIMINATE_SUBPIXEL_LENGTHS:
        subpixelLengths(limit);
        break;
    case ELIMINATE_ZIG_ZAGS:
        zigZags(limit);
        break;
    case ELIMINATE_SHARP_ANGLES:
        sharpAngles(limit);
        break;
    default:
        shortSegments(limit);
        break;
    }
    projector = nullptr;
    // Short segments keep the incoming coordinates.
    output.publish(state, this, method != ELIMINATE_SHORT_SEGMENTS);
}

void SoLinePurifier::subpixelLengths(float limit)
{
    // A kept vertex becomes a coordinate of its own.
    auto emitNew = [&](int32_t position) {
        output.addPoint(output.coords[output.list[position]], output.param(position));
    };
    forEachPolyline(output.list, output.num, [&](int32_t start, int32_t end) {
        if (end - start < 2)
            return;
        int32_t last = start;
        SbVec2f lastScreen = screen(start);
        float travelled = 0.0f;
        for (int32_t i = start + 1; i < end; ++i) {
            const SbVec2f v = screen(i);
            const float d = (v - lastScreen).length();
            if (d > limit) {
                emitNew(last);
                last = i;
                lastScreen = v;
                travelled += d;
            }
        }
        // Every vertex within the limit of the first one: the polyline goes.  Otherwise it ends
        // at its own last vertex, not at the pending one.
        if (travelled > 0.0f) {
            emitNew(end - 1);
            output.endPolyline();
        }
    });
}

void SoLinePurifier::zigZags(float degrees)
{
    output.copyCoordinates();
    const float c = cosineOf(degrees);
    forEachPolyline(output.list, output.num, [&](int32_t start, int32_t end) {
        const int32_t length = end - start;
        if (length < 2)
            return;
        if (length <= 3) {
            for (int32_t i = start; i < end; ++i)
                output.addIndex(output.list[i], output.param(i));
            output.endPolyline();
            return;
        }
        output.addIndex(output.list[start], output.param(start));

        // The window: A the last emitted vertex, B the held one, C the next one.
        struct Vertex {
            SbVec2f screen;
            SbVec3f object;
            int32_t index;
            float param;
        };
        auto vertexAt = [&](int32_t position) {
            const int32_t index = output.list[position];
            return Vertex{screen(position), output.coords[index], index, output.param(position)};
        };
        SbVec2f a = screen(start);
        float paramA = output.param(start);
        Vertex b = vertexAt(start + 1), cc = vertexAt(start + 2);
        SbVec2f u1 = unit(a - b.screen), u2 = unit(cc.screen - b.screen), u3 = -u2;
        bool pending = false; // b is a midpoint written but not yet committed
        size_t pendingPlace = 0;

        for (int32_t i = start + 3; i < end; ++i) {
            const Vertex d = vertexAt(i);
            const SbVec2f w = unit(d.screen - cc.screen);
            if (below(u1, u2, c) && below(u3, w, c)) {
                // Replace B and C by their midpoint.
                const SbVec2f midScreen = (b.screen + cc.screen) * 0.5f;
                const SbVec3f mid = (b.object + cc.object) * 0.5f;
                float midParam = 0.0f;
                if (output.carried()) {
                    const float along = (a - b.screen).length() + (b.screen - cc.screen).length() +
                                        (cc.screen - d.screen).length();
                    const float fraction = along > 0.0f ? (a - midScreen).length() / along : 0.0f;
                    midParam = paramA + (d.param - paramA) * fraction;
                }
                if (!pending) {
                    pendingPlace = output.newIndices().size();
                    output.addPoint(mid, midParam);
                    pending = true;
                } else {
                    // A run of zig-zags: the pending midpoint moves.
                    output.newCoordinates().back() = mid;
                    if (output.carried())
                        output.newParameterization()[pendingPlace] = midParam;
                }
                b = Vertex{midScreen, mid, output.newIndices()[pendingPlace], midParam};
                cc = d;
                u1 = unit(a - b.screen);
                u2 = unit(cc.screen - b.screen);
                u3 = -u2;
            } else {
                if (pending)
                    pending = false; // the midpoint stays where it was written
                else
                    output.addIndex(b.index, b.param);
                a = b.screen;
                paramA = b.param;
                b = cc;
                cc = d;
                u1 = u3;
                u2 = w;
                u3 = -w;
            }
        }
        if (!pending)
            output.addIndex(b.index, b.param);
        output.addIndex(cc.index, cc.param);
        output.endPolyline();
    });
}

void SoLinePurifier::sharpAngles(float degrees)
{
    output.copyCoordinates();
    const float c = cosineOf(degrees);
    forEachPolyline(output.list, output.num, [&](int32_t start, int32_t end) {
        if (end - start < 2)
            return;
        output.addIndex(output.list[start], output.param(start));
        SbVec2f b = screen(start + 1);
        SbVec2f u = unit(screen(start) - b);
        for (int32_t i = start + 2; i < end; ++i) {
            const SbVec2f next = screen(i);
            const SbVec2f w = unit(next - b);
            if (below(u, w, c)) {
                // The corner ends this polyline and starts the next one.
                output.addIndex(output.list[i - 1], output.param(i - 1));
                output.endPolyline();
            }
            output.addIndex(output.list[i - 1], output.param(i - 1));
            b = next;
            u = -w;
        }
        output.addIndex(output.list[end - 1], output.param(end - 1));
        output.endPolyline();
    });
}

void SoLinePurifier::shortSegments(float limit)
{
    forEachPolyline(output.list, output.num, [&](int32_t start, int32_t end) {
        if (end - start < 2)
            return;
        int32_t anchor = start;
        SbVec2f a = screen(start);
        int kept = 0;
        bool removed = false;
        SbVec2f b = screen(start + 1);
        for (int32_t j = start + 1; j < end; ++j) {
            const float length = (a - b).length();
            if (j < end - 1) {
                const SbVec2f c = screen(j + 1);
                if (length >= limit) {
                    output.addIndex(output.list[anchor], output.param(anchor));
                    ++kept;
                    anchor = j;
                    a = b;
                } else if ((a - b).dot(b - c) <= 0.0f) {
                    // The line turns at b by 90 degrees or more: b replaces the anchor.
                    anchor = j;
                    a = b;
                }
                b = c;
            } else if (length >= limit) {
                output.addIndex(output.list[anchor], output.param(anchor));
                output.addIndex(output.list[j], output.param(j));
            } else if (kept > 0) {
                output.addIndex(output.list[anchor], output.param(anchor));
            } else {
                removed = true; // one short segment is all that was left
            }
        }
        if (!removed)
            output.endPolyline();
    });
}
