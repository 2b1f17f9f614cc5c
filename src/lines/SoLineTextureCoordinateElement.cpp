/*
 * Registers the run-time type of the texture coordinate element, which holds one float per line
 * vertex.
 */
#include "lines/SoLineTextureCoordinateElement.h"

SO_ELEMENT_SOURCE(SoLineTextureCoordinateElement);

void SoLineTextureCoordinateElement::initClass()
{
    // The base type has to be registered first, so that this type can derive from it.
    if (SoLineArrayElement::getClassTypeId() == SoType::badType())
        SoLineArrayElement::initClass();
    SO_ELEMENT_INIT_CLASS(SoLineTextureCoordinateElement, inherited);
}

SoLineTextureCoordinateElement::~SoLineTextureCoordinateElement() = default;
