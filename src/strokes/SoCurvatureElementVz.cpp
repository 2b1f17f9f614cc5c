/*
 * Registers the curvature pointer element, first registering its base class when that has no type
 * yet.
 */
#include "strokes/SoCurvatureElementVz.h"

SO_ELEMENT_SOURCE(SoCurvatureElementVz);

void SoCurvatureElementVz::initClass()
{
    if (SoPointerElement::getClassTypeId() == SoType::badType())
        SoPointerElement::initClass();
    SO_ELEMENT_INIT_CLASS(SoCurvatureElementVz, inherited);
}

SoCurvatureElementVz::~SoCurvatureElementVz() = default;
