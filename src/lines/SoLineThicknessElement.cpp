#include "lines/SoLineThicknessElement.h"

#include <Inventor/misc/SoState.h>

SO_ELEMENT_SOURCE(SoLineThicknessElement);

void SoLineThicknessElement::initClass()
{
    SO_ELEMENT_INIT_CLASS(SoLineThicknessElement, inherited);
}

SoLineThicknessElement::~SoLineThicknessElement() {}

void SoLineThicknessElement::init(SoState* state)
{
    inherited::init(state);
    num = 0;
    values = nullptr;
}

void SoLineThicknessElement::set(SoState* state, SoNode* node, int32_t num, const float* values)
{
    SoLineThicknessElement* element =
        static_cast<SoLineThicknessElement*>(inherited::getElement(state, classStackIndex, node));
    if (!element)
        return;
    element->num = num;
    element->values = values;
}
