#include "strokes/SoGenerateFlowFieldVz.h"

#include "base/fields/SbCurvatureVz.h"
#include "base/halfedge/SbHeModelVz.h"
#include "strokes/SoCurvatureElementVz.h"
#include "strokes/SoFlowFieldElementVz.h"
#include "strokes/SoHeModelElementVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/misc/SoState.h>

// SoGenerateFlowFieldVz {
//   (children)
// }
// Publishes the flow field of the current half-edge model and curvature for its children and the
// nodes after it; resets it whenever the curvature changed.

SO_NODE_SOURCE(SoGenerateFlowFieldVz);

void SoGenerateFlowFieldVz::initClass()
{
    if (SoHeModelElementVz::getClassTypeId() == SoType::badType())
        SoHeModelElementVz::initClass();
    if (SoCurvatureElementVz::getClassTypeId() == SoType::badType())
        SoCurvatureElementVz::initClass();
    if (SoFlowFieldElementVz::getClassTypeId() == SoType::badType())
        SoFlowFieldElementVz::initClass();
    SO_NODE_INIT_CLASS(SoGenerateFlowFieldVz, SoGroup, "Group");
    SO_ENABLE(SoGLRenderAction, SoHeModelElementVz);
    SO_ENABLE(SoGLRenderAction, SoCurvatureElementVz);
    SO_ENABLE(SoGLRenderAction, SoFlowFieldElementVz);
    SO_ENABLE(SoCallbackAction, SoHeModelElementVz);
    SO_ENABLE(SoCallbackAction, SoCurvatureElementVz);
    SO_ENABLE(SoCallbackAction, SoFlowFieldElementVz);
}

SoGenerateFlowFieldVz::SoGenerateFlowFieldVz() : curvatureStamp(0)
{
    SO_NODE_CONSTRUCTOR(SoGenerateFlowFieldVz);
    nextChangeStamp(curvatureStamp);
}

SoGenerateFlowFieldVz::~SoGenerateFlowFieldVz() = default;

void SoGenerateFlowFieldVz::publish(SoAction* action)
{
    SoState* state = action->getState();
    if (!state->isElementEnabled(SoFlowFieldElementVz::getClassStackIndex()))
        return;
    // The reset depends on the curvature's stamp, which no cache can see.
    invalidateCache(state);
    const SbHeModelVz* model = SoHeModelElementVz::get(state);
    const SbCurvatureVz* curvature = SoCurvatureElementVz::get(state);
    if (!model || !curvature) {
        SoFlowFieldElementVz::set(state, this, nullptr);
        return;
    }
    if (curvature->changeStamp != curvatureStamp) {
        // Remembered first: a reset that declines (model and curvature out of step) is not
        // retried until the curvature changes again.
        curvatureStamp = curvature->changeStamp;
        flowField.reset(*model, *curvature);
    }
    SoFlowFieldElementVz::set(state, this, &flowField);
}
