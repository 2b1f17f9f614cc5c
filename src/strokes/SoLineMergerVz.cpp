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

SO_NODE_SOURCE(SoLineMergerVz);

namespace {

// Brings values to exactly n entries: 1.0 appended, or the surplus dropped.
void fitTo(std::vector<float>& values, int n)
{
    values.resize(std::size_t(std::max(n, 0)), 1.0f);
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

    // The current line set.
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const int nc = coords->getNum();
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    const SbLineArray<float> thickness = SoLineThicknessElement::get(state);
    const SbLineArray<float> density = SoLineDensityElementVz::get(state);
    const int ni = indices.empty() ? 0 : indices.num;
    const int nt = thickness.empty() ? 0 : thickness.num;
    const int nd = density.empty() ? 0 : density.num;

    switch (method.getValue()) {
    case LM_STORE: {
        store->coordinates.clear();
        for (int i = 0; i < nc; ++i)
            store->coordinates.push_back(coords->get3(i));
        store->indices.assign(indices.values, indices.values + ni);
        store->vertexCount = int(std::count_if(store->indices.begin(), store->indices.end(),
                                               [](int32_t i) { return i >= 0; }));
        store->thickness.assign(thickness.values, thickness.values + nt);
        store->density.assign(density.values, density.values + nd);
        emptyLineSet(state);
        break;
    }
    case LM_MERGE: {
        const int32_t offset = int32_t(store->coordinates.size());
        for (int i = 0; i < nc; ++i)
            store->coordinates.push_back(coords->get3(i));
        // Stored values first cover every stored vertex.  A stored array is padded also when the
        // merged set brings none, or later readers would read past it.
        const bool withThickness = nt > 0 || !store->thickness.empty();
        const bool withDensity = nd > 0 || !store->density.empty();
        if (withThickness)
            fitTo(store->thickness, store->vertexCount);
        if (withDensity)
            fitTo(store->density, store->vertexCount);
        for (int i = 0; i < ni; ++i) {
            const int32_t index = indices[i];
            if (index < 0) {
                store->indices.push_back(-1);
            } else {
                store->indices.push_back(index + offset);
                ++store->vertexCount;
            }
        }
        store->thickness.insert(store->thickness.end(), thickness.values, thickness.values + nt);
        store->density.insert(store->density.end(), density.values, density.values + nd);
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
