#include "strokes/SoHeModelElementVz.h"

#include <Inventor/misc/SoState.h>

SO_ELEMENT_SOURCE(SoHeModelElementVz);

void SoHeModelElementVz::initClass()
{
    SO_ELEMENT_INIT_CLASS(SoHeModelElementVz, inherited);
}

SoHeModelElementVz::~SoHeModelElementVz() = default;

void SoHeModelElementVz::init(SoState* state)
{
    inherited::init(state);
    model = nullptr;
}

void SoHeModelElementVz::set(SoState* state, SoNode* node, const SbHeModelVz* model)
{
    if (!state->isElementEnabled(classStackIndex))
        return;
    auto* element = static_cast<SoHeModelElementVz*>(getElement(state, classStackIndex, node));
    if (element)
        element->model = model;
}

const SbHeModelVz* SoHeModelElementVz::get(SoState* state)
{
    if (!state->isElementEnabled(classStackIndex))
        return nullptr;
    const auto* element = static_cast<const SoHeModelElementVz*>(getConstElement(state, classStackIndex));
    return element ? element->model : nullptr;
}
