/*
  SoLineModifier: base node of the line modifiers and line outputs.

  FILE FORMAT/DEFAULTS:
    SoLineModifier {
        modifyMethod PIXEL_BASED
    }

  modifyMethod: SCREEN_BASED (0) lengths in screen units, PIXEL_BASED (1) in pixels,
  OBJECT_BASED (2) in object space.  Which value a subclass honours is its own business.
*/
#include "lines/SoLineModifier.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>

SO_NODE_SOURCE(SoLineModifier);

void SoLineModifier::initClass()
{
    SO_NODE_INIT_CLASS(SoLineModifier, SoNode, "Node");
}

SoLineModifier::SoLineModifier()
{
    SO_NODE_CONSTRUCTOR(SoLineModifier);
    SO_NODE_ADD_FIELD(modifyMethod, (PIXEL_BASED));
    SO_NODE_DEFINE_ENUM_VALUE(ModifyMethod, SCREEN_BASED);
    SO_NODE_DEFINE_ENUM_VALUE(ModifyMethod, PIXEL_BASED);
    SO_NODE_DEFINE_ENUM_VALUE(ModifyMethod, OBJECT_BASED);
    SO_NODE_SET_SF_ENUM_TYPE(modifyMethod, ModifyMethod);
}

SoLineModifier::~SoLineModifier() {}

void SoLineModifier::doAction(SoAction*) {}

void SoLineModifier::GLRender(SoGLRenderAction* action)
{
    SoLineModifier::doAction(action);
}

void SoLineModifier::callback(SoCallbackAction* action)
{
    SoLineModifier::doAction(action);
}
