/*
 * Implements the replaced element that carries per-vertex light values. init empties it, set
 * stores a node's count and pointer in the state's writable element, and getInstance gives readers
 * the constant one. Both static calls do nothing, or return null, when the element is not enabled.
 */
#include "render/SoIlluminatedGeometryElement.h"

#include <Inventor/misc/SoState.h>

SO_ELEMENT_SOURCE(SoIlluminatedGeometryElement);

void SoIlluminatedGeometryElement::initClass()
{
    SO_ELEMENT_INIT_CLASS(SoIlluminatedGeometryElement, inherited);
}

SoIlluminatedGeometryElement::~SoIlluminatedGeometryElement() = default;

void SoIlluminatedGeometryElement::init(SoState* state)
{
    inherited::init(state);
    count = 0;
    values = nullptr;
}

void SoIlluminatedGeometryElement::set(SoState* state, SoNode* node, int32_t count,
                                       const float* values)
{
    if (!state || !state->isElementEnabled(getClassStackIndex()))
        return;
    auto* element = static_cast<SoIlluminatedGeometryElement*>(
        SoReplacedElement::getElement(state, getClassStackIndex(), node));
    if (!element)
        return;
    // A null pointer forces count to 0, so readers that bound their loops by count never index a
    // null array.
    element->count = values ? count : 0;
    element->values = values;
}

const SoIlluminatedGeometryElement* SoIlluminatedGeometryElement::getInstance(SoState* state)
{
    if (!state || !state->isElementEnabled(getClassStackIndex()))
        return nullptr;
    return static_cast<const SoIlluminatedGeometryElement*>(
        state->getConstElement(getClassStackIndex()));
}
