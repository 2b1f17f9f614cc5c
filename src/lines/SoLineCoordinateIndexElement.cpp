/*
 * Registers this element class with the Inventor type system, making sure its base element class
 * is registered first.
 */
#include "lines/SoLineCoordinateIndexElement.h"

SO_ELEMENT_SOURCE(SoLineCoordinateIndexElement);

void SoLineCoordinateIndexElement::initClass()
{
    // The base type must already exist, because this element is registered as its child.
    if (SoLineArrayElement::getClassTypeId() == SoType::badType())
        SoLineArrayElement::initClass();
    SO_ELEMENT_INIT_CLASS(SoLineCoordinateIndexElement, inherited);
}

SoLineCoordinateIndexElement::~SoLineCoordinateIndexElement() = default;
