/*
 * Registers the flow-field pointer element, first registering its base class when that has no type
 * yet.
 */
#include "strokes/SoFlowFieldElementVz.h"

SO_ELEMENT_SOURCE(SoFlowFieldElementVz);

void SoFlowFieldElementVz::initClass()
{
    if (SoPointerElement::getClassTypeId() == SoType::badType())
        SoPointerElement::initClass();
    SO_ELEMENT_INIT_CLASS(SoFlowFieldElementVz, inherited);
}

SoFlowFieldElementVz::~SoFlowFieldElementVz() = default;
