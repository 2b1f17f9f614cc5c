#include "lines/SoLineParameterizationElement.h"

#include <Inventor/misc/SoState.h>

SO_ELEMENT_SOURCE(SoLineParameterizationElement);

void SoLineParameterizationElement::initClass()
{
    SO_ELEMENT_INIT_CLASS(SoLineParameterizationElement, inherited);
}

SoLineParameterizationElement::~SoLineParameterizationElement() {}

void SoLineParameterizationElement::init(SoState* state)
{
    inherited::init(state);
    num = 0;
    values = nullptr;
}

void SoLineParameterizationElement::set(SoState* state, SoNode* node, int32_t num, const float* values)
{
    SoLineParameterizationElement* element =
        static_cast<SoLineParameterizationElement*>(inherited::getElement(state, classStackIndex, node));
    if (!element)
        return;
    element->num = num;
    element->values = values;
}
