/*
 * Implements a replaced element that holds one int32 value, which init sets to 0. push copies the
 * value of the element below, so a nested state starts with the enclosing value. matches and
 * copyMatchInfo let render caches compare the recorded value with the current one.
 */
#include "render/SoNvGLVertexProgramElement.h"

SO_ELEMENT_SOURCE(SoNvGLVertexProgramElement);

void SoNvGLVertexProgramElement::initClass()
{
    SO_ELEMENT_INIT_CLASS(SoNvGLVertexProgramElement, inherited);
}

SoNvGLVertexProgramElement::~SoNvGLVertexProgramElement() = default;

void SoNvGLVertexProgramElement::init(SoState* state)
{
    inherited::init(state);
    value = 0;
}

void SoNvGLVertexProgramElement::push(SoState* state)
{
    inherited::push(state);
    value = static_cast<const SoNvGLVertexProgramElement*>(getNextInStack())->value;
}

SbBool SoNvGLVertexProgramElement::matches(const SoElement* element) const
{
    if (element == this)
        return TRUE;
    if (!element || element->getTypeId() != getTypeId())
        return FALSE;
    return static_cast<const SoNvGLVertexProgramElement*>(element)->value == value;
}

SoElement* SoNvGLVertexProgramElement::copyMatchInfo() const
{
    auto* copy = static_cast<SoNvGLVertexProgramElement*>(getTypeId().createInstance());
    copy->value = value;
    copy->nodeId = nodeId;
    return copy;
}
