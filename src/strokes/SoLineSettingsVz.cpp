/*
  SoLineSettingsVz: the line settings of the stroke shape and the stroke outputs.

  FILE FORMAT/DEFAULTS:
    SoLineSettingsVz {
        rebalance TRUE
        lineWidth 4
        tolerance 2
        maxWidth 4
        minDistance 2
        maxDistance 100
    }

  rebalance: dots between two solid sections are spread to end exactly at both.
  lineWidth: stroke width in pixels for a line thickness of 1 (and without thickness).
  tolerance: vertices closer than its square root in pixels, with about the same width and
  density, are merged.
  maxWidth: the largest stroke width in pixels.
  minDistance, maxDistance: the range of dot centre distances in dot radii (either order); the
  tone of touching dots at minDistance is the solid threshold.

  Render and callback traversals copy the fields into the node's record and publish it.
*/
#include "strokes/SoLineSettingsVz.h"

#include "strokes/SoLineSettingsElementVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>

SO_NODE_SOURCE(SoLineSettingsVz);

void SoLineSettingsVz::initClass()
{
    if (SoLineSettingsElementVz::getClassTypeId() == SoType::badType())
        SoLineSettingsElementVz::initClass();
    SO_NODE_INIT_CLASS(SoLineSettingsVz, SoNode, "Node");
    SO_ENABLE(SoCallbackAction, SoLineSettingsElementVz);
    SO_ENABLE(SoGLRenderAction, SoLineSettingsElementVz);
}

SoLineSettingsVz::SoLineSettingsVz()
{
    SO_NODE_CONSTRUCTOR(SoLineSettingsVz);
    SO_NODE_ADD_FIELD(rebalance, (TRUE));
    SO_NODE_ADD_FIELD(lineWidth, (4.0f));
    SO_NODE_ADD_FIELD(tolerance, (2.0f));
    SO_NODE_ADD_FIELD(maxWidth, (4.0f));
    SO_NODE_ADD_FIELD(minDistance, (2.0f));
    SO_NODE_ADD_FIELD(maxDistance, (100.0f));
}

SoLineSettingsVz::~SoLineSettingsVz() {}

void SoLineSettingsVz::doAction(SoAction* action)
{
    settings.rebalance = rebalance.getValue() != FALSE;
    settings.lineWidth = lineWidth.getValue();
    settings.tolerance = tolerance.getValue();
    settings.maxWidth = maxWidth.getValue();
    settings.tones.setRange(minDistance.getValue(), maxDistance.getValue());
    SoLineSettingsElementVz::set(action->getState(), this, &settings);
}

void SoLineSettingsVz::GLRender(SoGLRenderAction* action)
{
    SoLineSettingsVz::doAction(action);
}

void SoLineSettingsVz::callback(SoCallbackAction* action)
{
    SoLineSettingsVz::doAction(action);
}
