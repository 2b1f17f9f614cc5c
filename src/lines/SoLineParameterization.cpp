/*
  SoLineParameterization: the arc-length parameter of every line vertex.

  FILE FORMAT/DEFAULTS:
    SoLineParameterization {
        modifyMethod PIXEL_BASED
    }

  modifyMethod: ignored.

  A vertex gets the screen distance walked from its polyline's first vertex divided by the
  polyline's screen length, so values run from 0 to 1 along every polyline; every -1 entry gets
  -1.0.  An entry outside the coordinates takes the running value and adds no length.  A polyline
  of zero screen length gets 0 at every vertex (rather than repeating the value written before it,
  which would tie its parameters to another polyline).  Sets of fewer than 2 coordinates or 3
  index entries leave the parameterization as it was.  Runs in render and callback traversals.
*/
#include "lines/SoLineParameterization.h"

#include "lines/LineArcLength.h"
#include "lines/SoLineParameterizationElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>

SO_NODE_SOURCE(SoLineParameterization);

void SoLineParameterization::initClass()
{
    LUMETRA_LINE_MODIFIER_INIT_CLASS(SoLineParameterization);
    LineOutputBuilder::enableElements(true);
}

SoLineParameterization::SoLineParameterization()
{
    SO_NODE_CONSTRUCTOR(SoLineParameterization);
}

SoLineParameterization::~SoLineParameterization() {}

void SoLineParameterization::GLRender(SoGLRenderAction* action)
{
    SoLineParameterization::doAction(action);
}

void SoLineParameterization::callback(SoCallbackAction* action)
{
    SoLineParameterization::doAction(action);
}

void SoLineParameterization::doAction(SoAction* action)
{
    SoState* state = action->getState();
    if (!lineSet.read(state))
        return;
    const SbLineArray<int32_t> indices = lineSet.incomingIndices();
    lineArcLength(state, lineSet.incomingCoordinates(), indices.values, indices.num, true,
                  parameters.gather());
    const float* values = parameters.publish(state);
    SoLineParameterizationElement::set(state, this, parameters.size(), values);
}
