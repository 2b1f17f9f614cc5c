#include "mesh/SoPointerElement.h"

SO_ELEMENT_ABSTRACT_SOURCE(SoPointerElement);

void SoPointerElement::initClass()
{
    SO_ELEMENT_INIT_ABSTRACT_CLASS(SoPointerElement, inherited);
    // An abstract base must not lend its stack index: every concrete element gets its own.
    classStackIndex = -1;
}

SoPointerElement::~SoPointerElement() = default;

const SoPointerElement* SoPointerElement::getPointerElement(SoState* state, int stackIndex)
{
    if (!state || !state->isElementEnabled(stackIndex))
        return nullptr;
    return static_cast<const SoPointerElement*>(state->getConstElement(stackIndex));
}
