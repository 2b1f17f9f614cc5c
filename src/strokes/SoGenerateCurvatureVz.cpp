/*
  SoGenerateCurvatureVz: group node that publishes the principal curvatures of the half-edge
  model in the state for its children and the nodes after it.

  FILE FORMAT/DEFAULTS:
    SoGenerateCurvatureVz {
    }

  No fields of its own; its children follow as in a Group.
*/
#include "strokes/SoGenerateCurvatureVz.h"

#include "base/halfedge/SbHeModelVz.h"
#include "strokes/SoCurvatureElementVz.h"
#include "strokes/SoHeModelElementVz.h"

#include <Inventor/misc/SoState.h>

SO_NODE_SOURCE(SoGenerateCurvatureVz);

void SoGenerateCurvatureVz::initClass()
{
    enableElements<SoHeModelElementVz, SoCurvatureElementVz>();
    SO_NODE_INIT_CLASS(SoGenerateCurvatureVz, SoGroup, "Group");
}

SoGenerateCurvatureVz::SoGenerateCurvatureVz()
{
    SO_NODE_CONSTRUCTOR(SoGenerateCurvatureVz);
}

SoGenerateCurvatureVz::~SoGenerateCurvatureVz() = default;

void SoGenerateCurvatureVz::publish(SoAction* action)
{
    // The result depends on the model's stamp, which no cache can see.
    SoState* state = action->getState();
    if (!startPublishing(state, SoCurvatureElementVz::getClassStackIndex()))
        return;
    const SbHeModelVz* model = SoHeModelElementVz::get(state);
    if (!model) {
        SoCurvatureElementVz::set(state, this, nullptr);
        return;
    }
    if (model->changeStamp != curvature.modelStamp)
        curvature.from(*model);
    SoCurvatureElementVz::set(state, this, &curvature);
}
