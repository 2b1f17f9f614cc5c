/*
 * Registers the run-time type of the thickness element, and registers its base line array element
 * first if that has not been done.
 */
#include "lines/SoLineThicknessElement.h"

SO_ELEMENT_SOURCE(SoLineThicknessElement);

void SoLineThicknessElement::initClass()
{
    if (SoLineArrayElement::getClassTypeId() == SoType::badType())
        SoLineArrayElement::initClass();
    SO_ELEMENT_INIT_CLASS(SoLineThicknessElement, inherited);
}

SoLineThicknessElement::~SoLineThicknessElement() = default;
