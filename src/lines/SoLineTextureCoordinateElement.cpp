#include "lines/SoLineTextureCoordinateElement.h"

#include <Inventor/misc/SoState.h>

SO_ELEMENT_SOURCE(SoLineTextureCoordinateElement);

void SoLineTextureCoordinateElement::initClass()
{
    SO_ELEMENT_INIT_CLASS(SoLineTextureCoordinateElement, inherited);
}

SoLineTextureCoordinateElement::~SoLineTextureCoordinateElement() {}

void SoLineTextureCoordinateElement::init(SoState* state)
{
    inherited::init(state);
    num = 0;
    values = nullptr;
}

void SoLineTextureCoordinateElement::set(SoState* state, SoNode* node, int32_t num, const float* values)
{
    SoLineTextureCoordinateElement* element =
        static_cast<SoLineTextureCoordinateElement*>(inherited::getElement(state, classStackIndex, node));
    if (!element)
        return;
    element->num = num;
    element->values = values;
}
