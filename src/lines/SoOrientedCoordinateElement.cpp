#include "lines/SoOrientedCoordinateElement.h"

#include <Inventor/misc/SoState.h>

namespace {

// The one direction a state holds before any node sets the element.
const SbVec2f defaultDirection(0.0f, 1.0f);

} // namespace

SO_ELEMENT_SOURCE(SoOrientedCoordinateElement);

void SoOrientedCoordinateElement::initClass()
{
    SO_ELEMENT_INIT_CLASS(SoOrientedCoordinateElement, inherited);
}

SoOrientedCoordinateElement::~SoOrientedCoordinateElement() {}

void SoOrientedCoordinateElement::init(SoState* state)
{
    inherited::init(state);
    num = 1;
    values = &defaultDirection;
}

void SoOrientedCoordinateElement::set(SoState* state, SoNode* node, int32_t num, const SbVec2f* values)
{
    SoOrientedCoordinateElement* element =
        static_cast<SoOrientedCoordinateElement*>(inherited::getElement(state, classStackIndex, node));
    if (!element)
        return;
    element->num = num;
    element->values = values;
}
