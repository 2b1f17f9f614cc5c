/*
  SoGenerateHeModelVz: group node that publishes the half-edge model of the current winged-edge
  mesh for its children and the nodes after it.

  FILE FORMAT/DEFAULTS:
    SoGenerateHeModelVz {
    }

  No fields of its own; its children follow as in a Group.  Without a mesh in the state the model
  is published empty.
*/
#include "strokes/SoGenerateHeModelVz.h"

#include "mesh/SoWingedEdgeElement.h"
#include "strokes/SoHeModelElementVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/misc/SoState.h>

SO_NODE_SOURCE(SoGenerateHeModelVz);

void SoGenerateHeModelVz::initClass()
{
    if (SoWingedEdgeElement::getClassTypeId() == SoType::badType())
        SoWingedEdgeElement::initClass();
    if (SoHeModelElementVz::getClassTypeId() == SoType::badType())
        SoHeModelElementVz::initClass();
    SO_NODE_INIT_CLASS(SoGenerateHeModelVz, SoGroup, "Group");
    SO_ENABLE(SoGLRenderAction, SoHeModelElementVz);
    SO_ENABLE(SoGLRenderAction, SoWingedEdgeElement);
    SO_ENABLE(SoCallbackAction, SoHeModelElementVz);
    SO_ENABLE(SoCallbackAction, SoWingedEdgeElement);
}

SoGenerateHeModelVz::SoGenerateHeModelVz()
{
    SO_NODE_CONSTRUCTOR(SoGenerateHeModelVz);
}

SoGenerateHeModelVz::~SoGenerateHeModelVz() = default;

void SoGenerateHeModelVz::publish(SoAction* action)
{
    SoState* state = action->getState();
    if (!state->isElementEnabled(SoHeModelElementVz::getClassStackIndex()))
        return;
    // The build depends on the `built` request flag, which no cache can see.
    invalidateCache(state);
    if (!built) {
        const SbWingedEdge* mesh = SoWingedEdgeElement::get(state);
        if (mesh)
            model.build(*mesh);
        else
            model.clear();
        built = true;
    }
    SoHeModelElementVz::set(state, this, &model);
}
