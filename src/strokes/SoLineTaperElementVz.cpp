/*
 * Registers the stroke taper element's type, first initialising the base line array element class
 * when it has no type yet.
 */
#include "strokes/SoLineTaperElementVz.h"

SO_ELEMENT_SOURCE(SoLineTaperElementVz);

void SoLineTaperElementVz::initClass()
{
    if (SoLineArrayElement::getClassTypeId() == SoType::badType())
        SoLineArrayElement::initClass();
    SO_ELEMENT_INIT_CLASS(SoLineTaperElementVz, inherited);
}

SoLineTaperElementVz::~SoLineTaperElementVz() = default;
