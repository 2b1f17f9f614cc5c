#include "lines/SoLineCoordinateIndexElement.h"

#include <Inventor/misc/SoState.h>

SO_ELEMENT_SOURCE(SoLineCoordinateIndexElement);

void SoLineCoordinateIndexElement::initClass()
{
    SO_ELEMENT_INIT_CLASS(SoLineCoordinateIndexElement, inherited);
}

SoLineCoordinateIndexElement::~SoLineCoordinateIndexElement() {}

void SoLineCoordinateIndexElement::init(SoState* state)
{
    inherited::init(state);
    num = 0;
    values = nullptr;
}

void SoLineCoordinateIndexElement::set(SoState* state, SoNode* node, int32_t num, const int32_t* values)
{
    SoLineCoordinateIndexElement* element =
        static_cast<SoLineCoordinateIndexElement*>(inherited::getElement(state, classStackIndex, node));
    if (!element)
        return;
    element->num = num;
    element->values = values;
}
