/*
  SoStoreWingedEdge: records the current winged-edge mesh under the node itself, for an
  SoSelectWingedEdge later in the scene.

  FILE FORMAT/DEFAULTS:
    SoStoreWingedEdge {
        PointerOfMeField NULL
    }

  PointerOfMeField is read but not used: a select refers to the store through its own field
  (DEF S SoStoreWingedEdge {} ... SoSelectWingedEdge { PointerOfStoreWEField USE S }).  A file
  that sets it to the store itself is read with the field cleared, so the node holds no
  reference to itself and is freed with its scene.
*/
#include "mesh/SoStoreWingedEdge.h"

#include "mesh/SoWingedEdgeElement.h"
#include "mesh/SoWingedEdgeListElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoPickAction.h>
#include <Inventor/elements/SoCacheElement.h>

SO_NODE_SOURCE(SoStoreWingedEdge);

void SoStoreWingedEdge::initClass()
{
    if (SoWingedEdgeElement::getClassTypeId() == SoType::badType())
        SoWingedEdgeElement::initClass();
    if (SoWingedEdgeListElement::getClassTypeId() == SoType::badType())
        SoWingedEdgeListElement::initClass();
    SO_NODE_INIT_CLASS(SoStoreWingedEdge, SoNode, "Node");
    SO_ENABLE(SoGLRenderAction, SoWingedEdgeElement);
    SO_ENABLE(SoGLRenderAction, SoWingedEdgeListElement);
    SO_ENABLE(SoCallbackAction, SoWingedEdgeElement);
    SO_ENABLE(SoCallbackAction, SoWingedEdgeListElement);
    SO_ENABLE(SoPickAction, SoWingedEdgeElement);
    SO_ENABLE(SoPickAction, SoWingedEdgeListElement);
    SO_ENABLE(SoGetBoundingBoxAction, SoWingedEdgeElement);
    SO_ENABLE(SoGetBoundingBoxAction, SoWingedEdgeListElement);
}

SoStoreWingedEdge::SoStoreWingedEdge()
{
    SO_NODE_CONSTRUCTOR(SoStoreWingedEdge);
    SO_NODE_ADD_FIELD(PointerOfMeField, (nullptr));
}

SoStoreWingedEdge::~SoStoreWingedEdge() = default;

SbBool SoStoreWingedEdge::readInstance(SoInput* in, unsigned short flags)
{
    const SbBool ok = inherited::readInstance(in, flags);
    if (PointerOfMeField.getValue() == this) {
        // Clearing drops the reference the field held; the node must not go with it.  The field
        // is default again, so it is not written: Coin cannot read back an SFNode written as NULL.
        ref();
        PointerOfMeField.setValue(nullptr);
        PointerOfMeField.setDefault(TRUE);
        unrefNoDelete();
    }
    return ok;
}

void SoStoreWingedEdge::GLRender(SoGLRenderAction* action)
{
    doAction(action);
    inherited::GLRender(action);
}

void SoStoreWingedEdge::callback(SoCallbackAction* action)
{
    doAction(action);
    inherited::callback(action);
}

void SoStoreWingedEdge::pick(SoPickAction* action)
{
    doAction(action);
    inherited::pick(action);
}

void SoStoreWingedEdge::getBoundingBox(SoGetBoundingBoxAction* action)
{
    doAction(action);
    inherited::getBoundingBox(action);
}

void SoStoreWingedEdge::doAction(SoAction* action)
{
    SoState* state = action->getState();
    // The record outlives the separator around the store; a cache replayed in place of this
    // traversal would leave it out for everything after the separator.
    if (state->isElementEnabled(SoCacheElement::getClassStackIndex()))
        SoCacheElement::invalidate(state);
    SoWingedEdgeListElement::set(state, this, this, SoWingedEdgeElement::get(state));
}
