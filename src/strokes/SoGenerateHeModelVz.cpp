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

#include <Inventor/misc/SoState.h>

SO_NODE_SOURCE(SoGenerateHeModelVz);

void SoGenerateHeModelVz::initClass()
{
    enableElements<SoWingedEdgeElement, SoHeModelElementVz>();
    SO_NODE_INIT_CLASS(SoGenerateHeModelVz, SoGroup, "Group");
}

SoGenerateHeModelVz::SoGenerateHeModelVz()
{
    SO_NODE_CONSTRUCTOR(SoGenerateHeModelVz);
}

SoGenerateHeModelVz::~SoGenerateHeModelVz() = default;

void SoGenerateHeModelVz::publish(SoAction* action)
{
    // The build depends on the `built` request flag, which no cache can see.
    SoState* state = action->getState();
    if (!startPublishing(state, SoHeModelElementVz::getClassStackIndex()))
        return;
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
