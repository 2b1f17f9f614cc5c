#include "strokes/SoCurvatureElementVz.h"

#include <Inventor/misc/SoState.h>

SO_ELEMENT_SOURCE(SoCurvatureElementVz);

void SoCurvatureElementVz::initClass()
{
    SO_ELEMENT_INIT_CLASS(SoCurvatureElementVz, inherited);
}

SoCurvatureElementVz::~SoCurvatureElementVz() = default;

void SoCurvatureElementVz::init(SoState* state)
{
    inherited::init(state);
    curvature = nullptr;
}

void SoCurvatureElementVz::set(SoState* state, SoNode* node, const SbCurvatureVz* curvature)
{
    if (!state->isElementEnabled(classStackIndex))
        return;
    auto* element = static_cast<SoCurvatureElementVz*>(getElement(state, classStackIndex, node));
    if (element)
        element->curvature = curvature;
}

const SbCurvatureVz* SoCurvatureElementVz::get(SoState* state)
{
    if (!state->isElementEnabled(classStackIndex))
        return nullptr;
    const auto* element = static_cast<const SoCurvatureElementVz*>(getConstElement(state, classStackIndex));
    return element ? element->curvature : nullptr;
}
