/*
 * Registers the element type that carries the line set's arc-length parameter per index position.
 */
#include "lines/SoLineParameterizationElement.h"

SO_ELEMENT_SOURCE(SoLineParameterizationElement);

void SoLineParameterizationElement::initClass()
{
    // The base element's type must exist before this element's type is derived from it.
    if (SoLineArrayElement::getClassTypeId() == SoType::badType())
        SoLineArrayElement::initClass();
    SO_ELEMENT_INIT_CLASS(SoLineParameterizationElement, inherited);
}

SoLineParameterizationElement::~SoLineParameterizationElement() = default;
