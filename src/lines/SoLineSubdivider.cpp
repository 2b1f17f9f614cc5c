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
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineParameterizationElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCoordinateElement.h>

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
    if (SoLineCoordinateIndexElement::getClassTypeId() == SoType::badType())
        SoLineCoordinateIndexElement::initClass();
    if (SoLineParameterizationElement::getClassTypeId() == SoType::badType())
        SoLineParameterizationElement::initClass();
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoLineParameterizationElement);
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

void SoLineSubdivider::emit(const SbVec3f& point, float param)
{
    outIndices.push_back(int32_t(outCoords.size()));
    outCoords.push_back(point);
    if (carryParameterization)
        outParameterization.push_back(param);
}

void SoLineSubdivider::doAction(SoAction* action)
{
    SoState* state = action->getState();
    const SoCoordinateElement* coordElement = SoCoordinateElement::getInstance(state);
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    const SbLineArray<float> param = SoLineParameterizationElement::get(state);
    const int32_t coordCount = coordElement->getNum();
    if (indices.num < 3 || coordCount < 2)
        return;
    if (modifyMethod.getValue() != PIXEL_BASED)
        return; // nothing computed in the other modes
    const float spacing = subdivideLength.getValue();
    if (!(spacing > 0.0f)) {
        warn("SoLineSubdivider::doAction",
             "subdivideLength %g is not positive: the line set passes unchanged", double(spacing));
        return;
    }

    // The incoming set, checked.
    carryParameterization = param.num >= 2 && param.num >= indices.num;
    checked.check("SoLineSubdivider::doAction", indices.values, indices.num, coordCount,
                  carryParameterization ? param.values : nullptr);
    const SbVec3f* coords = coordElement->getArrayPtr3();
    if (!coords) {
        coordScratch.resize(size_t(coordCount));
        for (int32_t i = 0; i < coordCount; ++i)
            coordScratch[size_t(i)] = coordElement->get3(i);
        coords = coordScratch.data();
    }
    const int32_t* list = checked.values;
    const float* p = checked.parameterization;
    const ScreenProjector projector(state);

    outCoords.clear();
    outIndices.clear();
    outParameterization.clear();
    outCoords.reserve(size_t(checked.num));
    outIndices.reserve(size_t(checked.num));
    for (int32_t start = 0; start < checked.num;) {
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
            const float pa = p ? p[i] : 0.0f, pb = p ? p[i + 1] : 0.0f;
            const bool measured = p && std::isfinite(length) && length > 0.0f;

            // The segment's start and its inserted points.
            emit(a, pa);
            const SbVec3f step = b - a;
            for (int k = 1; k < n; ++k) {
                const SbVec3f point = a + step * (float(k) / float(n));
                float value = pa;
                if (measured) {
                    float fraction = (projector.project(point) - screenA).length() / length;
                    if (!(fraction <= 1.0f))
                        fraction = 1.0f;
                    value = pa + fraction * (pb - pa);
                }
                emit(point, value);
            }
            screenA = screenB;
        }
        // The polyline's last vertex, then its end.
        emit(coords[list[end - 1]], p ? p[end - 1] : 0.0f);
        outIndices.push_back(-1);
        if (carryParameterization)
            outParameterization.push_back(-1.0f);
        start = end + 1;
    }

    // Publish.  Nothing left of the set: the index list is cleared, the coordinates stay.
    if (!outCoords.empty())
        SoCoordinateElement::set3(state, this, int32_t(outCoords.size()), outCoords.data());
    SoLineCoordinateIndexElement::set(state, this, int32_t(outIndices.size()), outIndices.data());
    if (carryParameterization)
        SoLineParameterizationElement::set(state, this, int32_t(outParameterization.size()),
                                           outParameterization.data());
}
