#include "render/SoKvRenderAction.h"

SO_ACTION_SOURCE(SoKvRenderAction);

void SoKvRenderAction::initClass()
{
    // The type, and element and method lists that inherit from the GL render action's.
    SO_ACTION_INIT_CLASS(SoKvRenderAction, SoGLRenderAction);
}

SoKvRenderAction::SoKvRenderAction(const SbViewportRegion& viewportRegion)
    : SoGLRenderAction(viewportRegion)
{
    SO_ACTION_CONSTRUCTOR(SoKvRenderAction);
}

SoKvRenderAction::~SoKvRenderAction() {}
