/*
 * Registers the stroke triangle element's type, initialising the base line array element class
 * first, since the derived type is built on the parent's.
 */
#include "strokes/SoLineTriangleElementVz.h"

SO_ELEMENT_SOURCE(SoLineTriangleElementVz);

void SoLineTriangleElementVz::initClass()
{
    if (SoLineArrayElement::getClassTypeId() == SoType::badType())
        SoLineArrayElement::initClass();
    SO_ELEMENT_INIT_CLASS(SoLineTriangleElementVz, inherited);
}

SoLineTriangleElementVz::~SoLineTriangleElementVz() = default;
