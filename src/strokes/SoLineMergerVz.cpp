/*
  SoLineMergerVz: stores, merges and restores whole line sets through the store of
  SoLineMergerElementVz, so that two line sets reach the nodes after it as one.

  FILE FORMAT/DEFAULTS:
    SoLineMergerVz {
        method LM_STORE
    }

  method:
    LM_STORE    move the current coordinates, indices, thickness and density into the store and
                empty the line set
    LM_MERGE    append the current line set to the store (indices shifted by the number of stored
                coordinates; thickness and density padded with 1.0 to one value per stored line
                vertex) and empty the line set
    LM_RESTORE  publish the store as the current line set; the store is not changed

  Taper and triangle elements are never touched.  The store lives in the traversal state, which
  no cache can see, so every traversal invalidates the render cache.
*/
#include "strokes/SoLineMergerVz.h"

#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineThicknessElement.h"
#include "strokes/SoLineDensityElementVz.h"
#include "strokes/SoLineMergerElementVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/misc/SoState.h>

#include <algorithm>
#include <utility>
#include <vector>

SO_NODE_SOURCE(SoLineMergerVz);

namespace {

// Brings values to exactly n entries: 1.0 appended, or the surplus dropped.
void fitTo(std::vector<float>& values, int n)
{
    values.resize(std::size_t(std::max(n, 0)), 1.0f);
}

// A line array's values as a vector of their own (empty for an empty array).
template <class T>
std::vector<T> copyOf(const SbLineArray<T>& values)
{
    if (values.empty())
        return {};
    return std::vector<T>(values.values, values.values + values.num);
}

template <class T>
const T* dataOrNull(const std::vector<T>& v)
{
    return v.empty() ? nullptr : v.data();
}

} // namespace

void SoLineMergerVz::initClass()
{
    if (SoLineMergerElementVz::getClassTypeId() == SoType::badType())
        SoLineMergerElementVz::initClass();
    if (SoLineDensityElementVz::getClassTypeId() == SoType::badType())
        SoLineDensityElementVz::initClass();
    SO_NODE_INIT_CLASS(SoLineMergerVz, SoGroup, "Group");
    SO_ENABLE(SoGLRenderAction, SoLineMergerElementVz);
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoLineThicknessElement);
    SO_ENABLE(SoGLRenderAction, SoLineDensityElementVz);
    SO_ENABLE(SoCallbackAction, SoLineMergerElementVz);
    SO_ENABLE(SoCallbackAction, SoCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoCallbackAction, SoLineThicknessElement);
    SO_ENABLE(SoCallbackAction, SoLineDensityElementVz);
}

SoLineMergerVz::SoLineMergerVz()
{
    SO_NODE_CONSTRUCTOR(SoLineMergerVz);
    SO_NODE_ADD_FIELD(method, (LM_STORE));
    SO_NODE_DEFINE_ENUM_VALUE(Method, LM_STORE);
    SO_NODE_DEFINE_ENUM_VALUE(Method, LM_MERGE);
    SO_NODE_DEFINE_ENUM_VALUE(Method, LM_RESTORE);
    SO_NODE_SET_SF_ENUM_TYPE(method, Method);
}

SoLineMergerVz::~SoLineMergerVz() = default;

void SoLineMergerVz::GLRender(SoGLRenderAction* action)
{
    doAction(action);
}

void SoLineMergerVz::callback(SoCallbackAction* action)
{
    doAction(action);
}

void SoLineMergerVz::doAction(SoAction* action)
{
    SoState* state = action->getState();
    SoLineMergerElementVz* store = SoLineMergerElementVz::get(state);
    if (!store) {
        // Not a traversal that carries line sets: a plain group.
        inherited::doAction(action);
        return;
    }
    if (state->isElementEnabled(SoCacheElement::getClassStackIndex()))
        SoCacheElement::invalidate(state);

    // The current line set, copied out first: after a restore it is the store's own arrays,
    // which storing and merging replace or grow while they read.
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const int nc = coords->getNum();
    std::vector<SbVec3f> currentCoords(std::size_t(std::max(nc, 0)));
    for (int i = 0; i < nc; ++i)
        currentCoords[std::size_t(i)] = coords->get3(i);
    std::vector<int32_t> currentIndices = copyOf(SoLineCoordinateIndexElement::get(state));
    std::vector<float> currentThickness = copyOf(SoLineThicknessElement::get(state));
    std::vector<float> currentDensity = copyOf(SoLineDensityElementVz::get(state));
    const int nt = int(currentThickness.size());
    const int nd = int(currentDensity.size());

    switch (method.getValue()) {
    case LM_STORE: {
        store->coordinates = std::move(currentCoords);
        store->indices = std::move(currentIndices);
        store->vertexCount = int(std::count_if(store->indices.begin(), store->indices.end(),
                                               [](int32_t i) { return i >= 0; }));
        store->thickness = std::move(currentThickness);
        store->density = std::move(currentDensity);
        emptyLineSet(state);
        break;
    }
    case LM_MERGE: {
        const int32_t offset = int32_t(store->coordinates.size());
        store->coordinates.insert(store->coordinates.end(), currentCoords.begin(), currentCoords.end());
        // Stored values first cover every stored vertex.  A stored array is padded also when the
        // merged set brings none, or later readers would read past it.
        const bool withThickness = nt > 0 || !store->thickness.empty();
        const bool withDensity = nd > 0 || !store->density.empty();
        if (withThickness)
            fitTo(store->thickness, store->vertexCount);
        if (withDensity)
            fitTo(store->density, store->vertexCount);
        store->indices.reserve(store->indices.size() + currentIndices.size());
        for (const int32_t index : currentIndices) {
            if (index < 0) {
                store->indices.push_back(-1);
            } else {
                store->indices.push_back(index + offset);
                ++store->vertexCount;
            }
        }
        store->thickness.insert(store->thickness.end(), currentThickness.begin(), currentThickness.end());
        store->density.insert(store->density.end(), currentDensity.begin(), currentDensity.end());
        if (withThickness)
            fitTo(store->thickness, store->vertexCount);
        if (withDensity)
            fitTo(store->density, store->vertexCount);
        emptyLineSet(state);
        break;
    }
    case LM_RESTORE:
        SoCoordinateElement::set3(state, this, int32_t(store->coordinates.size()),
                                  dataOrNull(store->coordinates));
        SoLineCoordinateIndexElement::set(state, this, int32_t(store->indices.size()),
                                          dataOrNull(store->indices));
        SoLineThicknessElement::set(state, this, int32_t(store->thickness.size()),
                                    dataOrNull(store->thickness));
        SoLineDensityElementVz::set(state, this, int32_t(store->density.size()),
                                    dataOrNull(store->density));
        break;
    default:
        break;
    }
}

void SoLineMergerVz::emptyLineSet(SoState* state)
{
    SoCoordinateElement::set3(state, this, 0, nullptr);
    SoLineCoordinateIndexElement::set(state, this, 0, nullptr);
    SoLineThicknessElement::set(state, this, 0, nullptr);
    SoLineDensityElementVz::set(state, this, 0, nullptr);
}
