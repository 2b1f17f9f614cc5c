/*
 * Routes every action through the subclass's publish: doAction publishes without visiting the
 * children, while the GL render and callback traversals visit them only after the group's element
 * is set.
 */
#include "strokes/SoGeneratorGroupVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/misc/SoState.h>

SoGeneratorGroupVz::~SoGeneratorGroupVz() = default;

void SoGeneratorGroupVz::doAction(SoAction* action)
{
    publish(action);
}

void SoGeneratorGroupVz::GLRender(SoGLRenderAction* action)
{
    // Publishing before visiting the children is what lets them read the element.
    publish(action);
    SoGroup::GLRender(action);
}

void SoGeneratorGroupVz::callback(SoCallbackAction* action)
{
    publish(action);
    SoGroup::callback(action);
}

void SoGeneratorGroupVz::invalidateCache(SoState* state)
{
    if (state->isElementEnabled(SoCacheElement::getClassStackIndex()))
        SoCacheElement::invalidate(state);
}

bool SoGeneratorGroupVz::startPublishing(SoState* state, int elementStackIndex)
{
    // Checked before invalidating, so traversals without the element leave the cache alone.
    if (!state->isElementEnabled(elementStackIndex))
        return false;
    invalidateCache(state);
    return true;
}
