#include "strokes/SoLineDensityElementVz.h"

SO_ELEMENT_SOURCE(SoLineDensityElementVz);

void SoLineDensityElementVz::initClass()
{
    // Registers the per-vertex density element, first registering SoLineArrayElement when that is
    // still unregistered.
    if (SoLineArrayElement::getClassTypeId() == SoType::badType())
        SoLineArrayElement::initClass();
    SO_ELEMENT_INIT_CLASS(SoLineDensityElementVz, inherited);
}

SoLineDensityElementVz::~SoLineDensityElementVz() = default;
