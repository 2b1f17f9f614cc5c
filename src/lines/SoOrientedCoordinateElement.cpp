#include "lines/SoOrientedCoordinateElement.h"

namespace {

// The one direction a state holds before any node sets the element.
const SbVec2f defaultDirection(0.0f, 1.0f);

} // namespace

SO_ELEMENT_SOURCE(SoOrientedCoordinateElement);

void SoOrientedCoordinateElement::initClass()
{
    if (SoLineArrayElement::getClassTypeId() == SoType::badType())
        SoLineArrayElement::initClass();
    SO_ELEMENT_INIT_CLASS(SoOrientedCoordinateElement, inherited);
}

SoOrientedCoordinateElement::~SoOrientedCoordinateElement() = default;

void SoOrientedCoordinateElement::init(SoState* state)
{
    inherited::init(state);
    num = 1;
    values = &defaultDirection;
}
