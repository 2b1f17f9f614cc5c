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
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineParameterizationElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoProjectionMatrixElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>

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
    if (SoLineCoordinateIndexElement::getClassTypeId() == SoType::badType())
        SoLineCoordinateIndexElement::initClass();
    if (SoLineParameterizationElement::getClassTypeId() == SoType::badType())
        SoLineParameterizationElement::initClass();
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoLineParameterizationElement);
    SO_ENABLE(SoCallbackAction, SoCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoCallbackAction, SoLineParameterizationElement);
    // The screen projection's matrices and window size.
    SO_ENABLE(SoCallbackAction, SoModelMatrixElement);
    SO_ENABLE(SoCallbackAction, SoViewingMatrixElement);
    SO_ENABLE(SoCallbackAction, SoProjectionMatrixElement);
    SO_ENABLE(SoCallbackAction, SoViewportRegionElement);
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

SbVec2f SoLinePurifier::Input::screen(int32_t position) const
{
    return projector->project(coords[list[position]]);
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
    const SoCoordinateElement* coordElement = SoCoordinateElement::getInstance(state);
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    const SbLineArray<float> param = SoLineParameterizationElement::get(state);
    const int32_t coordCount = coordElement->getNum();
    if (indices.num < 3 || coordCount < 2)
        return;

    // The parameterization goes along when it has a value for every index position.
    carryParameterization = param.num >= 2 && param.num >= indices.num;
    checked.check("SoLinePurifier::doAction", indices.values, indices.num, coordCount,
                  carryParameterization ? param.values : nullptr);

    const SbVec3f* coords = coordElement->getArrayPtr3();
    if (!coords) {
        coordScratch.resize(size_t(coordCount));
        for (int32_t i = 0; i < coordCount; ++i)
            coordScratch[size_t(i)] = coordElement->get3(i);
        coords = coordScratch.data();
    }
    const ScreenProjector projector(state);
    const Input in{coords, coordCount, checked.values, checked.num, checked.parameterization,
                   &projector};

    outIndices.clear();
    outParameterization.clear();
    outIndices.reserve(size_t(in.num));
    if (carryParameterization)
        outParameterization.reserve(size_t(in.num));
    switch (method) {
    case ELIMINATE_SUBPIXEL_LENGTHS:
        subpixelLengths(in, limit);
        break;
    case ELIMINATE_ZIG_ZAGS:
        zigZags(in, limit);
        break;
    case ELIMINATE_SHARP_ANGLES:
        sharpAngles(in, limit);
        break;
    default:
        shortSegments(in, limit);
        break;
    }

    if (method != ELIMINATE_SHORT_SEGMENTS)
        SoCoordinateElement::set3(state, this, int32_t(outCoords.size()), outCoords.data());
    SoLineCoordinateIndexElement::set(state, this, int32_t(outIndices.size()), outIndices.data());
    if (carryParameterization)
        SoLineParameterizationElement::set(state, this, int32_t(outParameterization.size()),
                                           outParameterization.data());
}

void SoLinePurifier::emit(int32_t index, float param)
{
    outIndices.push_back(index);
    if (carryParameterization)
        outParameterization.push_back(param);
}

void SoLinePurifier::endPolyline()
{
    emit(-1, -1.0f);
}

void SoLinePurifier::subpixelLengths(const Input& in, float limit)
{
    outCoords.clear();
    // A kept vertex becomes a coordinate of its own.
    auto emitNew = [&](int32_t position) {
        outCoords.push_back(in.coords[in.list[position]]);
        emit(int32_t(outCoords.size()) - 1, in.param(position));
    };
    forEachPolyline(in.list, in.num, [&](int32_t start, int32_t end) {
        if (end - start < 2)
            return;
        int32_t last = start;
        SbVec2f lastScreen = in.screen(start);
        float travelled = 0.0f;
        for (int32_t i = start + 1; i < end; ++i) {
            const SbVec2f v = in.screen(i);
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
            endPolyline();
        }
    });
}

void SoLinePurifier::zigZags(const Input& in, float degrees)
{
    outCoords.assign(in.coords, in.coords + in.coordCount);
    const float c = cosineOf(degrees);
    forEachPolyline(in.list, in.num, [&](int32_t start, int32_t end) {
        const int32_t length = end - start;
        if (length < 2)
            return;
        if (length <= 3) {
            for (int32_t i = start; i < end; ++i)
                emit(in.list[i], in.param(i));
            endPolyline();
            return;
        }
        emit(in.list[start], in.param(start));

        // The window: A the last emitted vertex, B the held one, C the next one.
        struct Vertex {
            SbVec2f screen;
            SbVec3f object;
            int32_t index;
            float param;
        };
        auto vertexAt = [&](int32_t position) {
            return Vertex{in.screen(position), in.coords[in.list[position]], in.list[position],
                          in.param(position)};
        };
        SbVec2f a = in.screen(start);
        float paramA = in.param(start);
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
                if (carryParameterization) {
                    const float along = (a - b.screen).length() + (b.screen - cc.screen).length() +
                                        (cc.screen - d.screen).length();
                    const float fraction = along > 0.0f ? (a - midScreen).length() / along : 0.0f;
                    midParam = paramA + (d.param - paramA) * fraction;
                }
                if (!pending) {
                    outCoords.push_back(mid);
                    pendingPlace = outIndices.size();
                    emit(int32_t(outCoords.size()) - 1, midParam);
                    pending = true;
                } else {
                    // A run of zig-zags: the pending midpoint moves.
                    outCoords.back() = mid;
                    if (carryParameterization)
                        outParameterization[pendingPlace] = midParam;
                }
                b = Vertex{midScreen, mid, outIndices[pendingPlace], midParam};
                cc = d;
                u1 = unit(a - b.screen);
                u2 = unit(cc.screen - b.screen);
                u3 = -u2;
            } else {
                if (pending)
                    pending = false; // the midpoint stays where it was written
                else
                    emit(b.index, b.param);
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
            emit(b.index, b.param);
        emit(cc.index, cc.param);
        endPolyline();
    });
}

void SoLinePurifier::sharpAngles(const Input& in, float degrees)
{
    outCoords.assign(in.coords, in.coords + in.coordCount);
    const float c = cosineOf(degrees);
    forEachPolyline(in.list, in.num, [&](int32_t start, int32_t end) {
        if (end - start < 2)
            return;
        emit(in.list[start], in.param(start));
        SbVec2f b = in.screen(start + 1);
        SbVec2f u = unit(in.screen(start) - b);
        for (int32_t i = start + 2; i < end; ++i) {
            const SbVec2f next = in.screen(i);
            const SbVec2f w = unit(next - b);
            if (below(u, w, c)) {
                // The corner ends this polyline and starts the next one.
                emit(in.list[i - 1], in.param(i - 1));
                endPolyline();
            }
            emit(in.list[i - 1], in.param(i - 1));
            b = next;
            u = -w;
        }
        emit(in.list[end - 1], in.param(end - 1));
        endPolyline();
    });
}

void SoLinePurifier::shortSegments(const Input& in, float limit)
{
    forEachPolyline(in.list, in.num, [&](int32_t start, int32_t end) {
        if (end - start < 2)
            return;
        int32_t anchor = start;
        SbVec2f a = in.screen(start);
        int kept = 0;
        bool removed = false;
        SbVec2f b = in.screen(start + 1);
        for (int32_t j = start + 1; j < end; ++j) {
            const float length = (a - b).length();
            if (j < end - 1) {
                const SbVec2f c = in.screen(j + 1);
                if (length >= limit) {
                    emit(in.list[anchor], in.param(anchor));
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
                emit(in.list[anchor], in.param(anchor));
                emit(in.list[j], in.param(j));
            } else if (kept > 0) {
                emit(in.list[anchor], in.param(anchor));
            } else {
                removed = true; // one short segment is all that was left
            }
        }
        if (!removed)
            endPolyline();
    });
}
