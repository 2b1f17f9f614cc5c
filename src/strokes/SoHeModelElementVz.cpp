#include "strokes/SoHeModelElementVz.h"

SO_ELEMENT_SOURCE(SoHeModelElementVz);

void SoHeModelElementVz::initClass()
{
    // Registers the element class, first registering SoPointerElement when that is still
    // unregistered.
    if (SoPointerElement::getClassTypeId() == SoType::badType())
        SoPointerElement::initClass();
    SO_ELEMENT_INIT_CLASS(SoHeModelElementVz, inherited);
}

SoHeModelElementVz::~SoHeModelElementVz() = default;
