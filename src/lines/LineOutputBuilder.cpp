/*
 * Carries out a line modifier's read, check, build and publish steps. read takes the coordinate,
 * index and parameterization elements; start checks the index list through LineIndexCheck, gathers
 * the coordinates into one array and empties the output arrays; addPoint, addIndex and
 * copyCoordinates fill those arrays; publish hands them to the elements through
 * PublishedLineArray, so the output never shares storage with the input.
 */
#include "lines/LineOutputBuilder.h"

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

void LineOutputBuilder::enableElements(bool inCallbackTraversals)
{
    // Each element type is registered only while it is still badType, so several modifiers'
    // initClass can call this.
    if (SoLineCoordinateIndexElement::getClassTypeId() == SoType::badType())
        SoLineCoordinateIndexElement::initClass();
    if (SoLineParameterizationElement::getClassTypeId() == SoType::badType())
        SoLineParameterizationElement::initClass();
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoLineParameterizationElement);
    if (!inCallbackTraversals)
        return;
    SO_ENABLE(SoCallbackAction, SoCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoCallbackAction, SoLineParameterizationElement);
    // The screen projection's matrices and window size.
    SO_ENABLE(SoCallbackAction, SoModelMatrixElement);
    SO_ENABLE(SoCallbackAction, SoViewingMatrixElement);
    SO_ENABLE(SoCallbackAction, SoProjectionMatrixElement);
    SO_ENABLE(SoCallbackAction, SoViewportRegionElement);
}

bool LineOutputBuilder::read(SoState* state, int32_t leastIndices)
{
    coordElement = SoCoordinateElement::getInstance(state);
    indicesIn = SoLineCoordinateIndexElement::get(state);
    parameterizationIn = SoLineParameterizationElement::get(state);
    // Fewer than 2 coordinates can hold no segment; with the default of 3, the shortest list that
    // passes is a single two-vertex polyline such as 0 1 -1.
    return indicesIn.num >= leastIndices && coordElement->getNum() >= 2;
}

void LineOutputBuilder::start(const char* where)
{
    coordCount = coordElement->getNum();
    // The parameterization needs a value for every index position: 5 indices with 4 values leave
    // it uncarried, and param then returns 0.
    carry = parameterizationIn.num >= 2 && parameterizationIn.num >= indicesIn.num;
    checked.check(where, indicesIn.values, indicesIn.num, coordCount,
                  carry ? parameterizationIn.values : nullptr);
    list = checked.values;
    num = checked.num;
    parameterization = checked.parameterization;

    coords = coordElement->getArrayPtr3();
    // When the element holds no 3-D array, each coordinate is read through get3 into coordScratch,
    // so coords is always one contiguous array.
    if (!coords) {
        coordScratch.resize(size_t(coordCount));
        for (int32_t i = 0; i < coordCount; ++i)
            coordScratch[size_t(i)] = coordElement->get3(i);
        coords = coordScratch.data();
    }

    coordsOut.gather();
    indicesOut.gather().reserve(size_t(num));
    parameterizationOut.gather();
    if (carry)
        parameterizationOut.gathering().reserve(size_t(num));
}

float LineOutputBuilder::paramAlong(int32_t i, float distance, float length) const
{
    const float from = param(i);
    if (!(std::isfinite(length) && length > 0.0f))
        return from;
    // Only fractions above 1, or NaN, are clamped: from 0.2 to 0.6, distance 3 over length 4 gives
    // 0.5, and distance 6 gives 0.6.
    float fraction = distance / length;
    if (!(fraction <= 1.0f))
        fraction = 1.0f;
    return from + fraction * (param(i + 1) - from);
}

void LineOutputBuilder::addPoint(const SbVec3f& point, float value)
{
    std::vector<SbVec3f>& out = coordsOut.gathering();
    // The index is taken before the push, so it is the new point's position: with 5 new
    // coordinates already gathered it is 5.
    addIndex(int32_t(out.size()), value);
    out.push_back(point);
}

void LineOutputBuilder::addIndex(int32_t index, float value)
{
    indicesOut.gathering().push_back(index);
    if (carry)
        parameterizationOut.gathering().push_back(value);
}

void LineOutputBuilder::copyCoordinates()
{
    // Each coordinate keeps its position, so indices into the incoming set stay valid in the new
    // one.
    coordsOut.gathering().assign(coords, coords + coordCount);
}

void LineOutputBuilder::publish(SoState* state, SoNode* node, bool withCoordinates)
{
    // The incoming set is not read from here on.
    if (withCoordinates) {
        const SbVec3f* values = coordsOut.publish(state);
        SoCoordinateElement::set3(state, node, coordsOut.size(), values);
    }
    const int32_t* indices = indicesOut.publish(state);
    SoLineCoordinateIndexElement::set(state, node, indicesOut.size(), indices);
    if (carry) {
        const float* values = parameterizationOut.publish(state);
        SoLineParameterizationElement::set(state, node, parameterizationOut.size(), values);
    }
    // start must run again before these are used.
    coords = nullptr;
    list = nullptr;
    parameterization = nullptr;
}
