#include "lines/SoLineArrayElement.h"

SO_ELEMENT_ABSTRACT_SOURCE(SoLineArrayElement);

void SoLineArrayElement::initClass()
{
    SO_ELEMENT_INIT_ABSTRACT_CLASS(SoLineArrayElement, inherited);
    // An abstract base must not lend its stack index: every concrete element gets its own.
    classStackIndex = -1;
}

SoLineArrayElement::~SoLineArrayElement() = default;

void SoLineArrayElement::init(SoState* state)
{
    inherited::init(state);
    num = 0;
}

const SoLineArrayElement* SoLineArrayElement::getArray(SoState* state, int stackIndex)
{
    if (!state || !state->isElementEnabled(stackIndex))
        return nullptr;
    return static_cast<const SoLineArrayElement*>(state->getConstElement(stackIndex));
}
