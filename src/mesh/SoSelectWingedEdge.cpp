/*
  SoSelectWingedEdge: makes the mesh an SoStoreWingedEdge recorded the current winged-edge mesh.

  FILE FORMAT/DEFAULTS:
    SoSelectWingedEdge {
        PointerOfStoreWEField NULL
    }

  PointerOfStoreWEField names the store, usually as USE of its DEF name.  The select acts in the
  render, callback, pick and bounding-box traversals (not only in the first two), so bounding
  boxes and picks after it measure the selected mesh rather than the one current before it.
*/
#include "mesh/SoSelectWingedEdge.h"

#include "base/support/Warning.h"
#include "mesh/SoStoreWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"
#include "mesh/SoWingedEdgeListElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoPickAction.h>

SO_NODE_SOURCE(SoSelectWingedEdge);

void SoSelectWingedEdge::initClass()
{
    if (SoWingedEdgeElement::getClassTypeId() == SoType::badType())
        SoWingedEdgeElement::initClass();
    if (SoWingedEdgeListElement::getClassTypeId() == SoType::badType())
        SoWingedEdgeListElement::initClass();
    SO_NODE_INIT_CLASS(SoSelectWingedEdge, SoNode, "Node");
    SO_ENABLE(SoGLRenderAction, SoWingedEdgeElement);
    SO_ENABLE(SoGLRenderAction, SoWingedEdgeListElement);
    SO_ENABLE(SoCallbackAction, SoWingedEdgeElement);
    SO_ENABLE(SoCallbackAction, SoWingedEdgeListElement);
    SO_ENABLE(SoPickAction, SoWingedEdgeElement);
    SO_ENABLE(SoPickAction, SoWingedEdgeListElement);
    SO_ENABLE(SoGetBoundingBoxAction, SoWingedEdgeElement);
    SO_ENABLE(SoGetBoundingBoxAction, SoWingedEdgeListElement);
}

SoSelectWingedEdge::SoSelectWingedEdge()
{
    SO_NODE_CONSTRUCTOR(SoSelectWingedEdge);
    setUpFields();
}

SoSelectWingedEdge::~SoSelectWingedEdge() = default;

void SoSelectWingedEdge::setUpFields()
{
    SO_NODE_ADD_FIELD(PointerOfStoreWEField, (nullptr));
}

void SoSelectWingedEdge::GLRender(SoGLRenderAction* action)
{
    doAction(action);
    inherited::GLRender(action);
}

void SoSelectWingedEdge::callback(SoCallbackAction* action)
{
    doAction(action);
    inherited::callback(action);
}

void SoSelectWingedEdge::pick(SoPickAction* action)
{
    doAction(action);
    inherited::pick(action);
}

void SoSelectWingedEdge::getBoundingBox(SoGetBoundingBoxAction* action)
{
    doAction(action);
    inherited::getBoundingBox(action);
}

void SoSelectWingedEdge::doAction(SoAction* action)
{
    SoState* state = action->getState();
    const SoNode* store = PointerOfStoreWEField.getValue();
    if (store && !store->isOfType(SoStoreWingedEdge::getClassTypeId())) {
        if (store != reportedNode)
            ::warn("SoSelectWingedEdge::doAction", "PointerOfStoreWEField holds a %s, not an "
                   "SoStoreWingedEdge: no mesh selected", store->getTypeId().getName().getString());
        reportedNode = store;
    } else {
        reportedNode = nullptr;
    }
    SoWingedEdgeElement::set(state, this, SoWingedEdgeListElement::get(state, store));
}
