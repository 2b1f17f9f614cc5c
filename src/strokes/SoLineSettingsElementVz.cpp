/*
 * Registers SoLineSettingsElementVz with the type system, first initialising its pointer element
 * base if that has no type yet.
 */
#include "strokes/SoLineSettingsElementVz.h"

SO_ELEMENT_SOURCE(SoLineSettingsElementVz);

void SoLineSettingsElementVz::initClass()
{
    if (SoPointerElement::getClassTypeId() == SoType::badType())
        SoPointerElement::initClass();
    SO_ELEMENT_INIT_CLASS(SoLineSettingsElementVz, inherited);
}

SoLineSettingsElementVz::~SoLineSettingsElementVz() = default;
