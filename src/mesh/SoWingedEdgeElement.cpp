#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/misc/SoState.h>

SO_ELEMENT_SOURCE(SoWingedEdgeElement);

void SoWingedEdgeElement::initClass()
{
    SO_ELEMENT_INIT_CLASS(SoWingedEdgeElement, inherited);
}

SoWingedEdgeElement::~SoWingedEdgeElement() {}

void SoWingedEdgeElement::init(SoState* state)
{
    inherited::init(state);
    mesh = nullptr;
}

void SoWingedEdgeElement::set(SoState* state, SoNode* node, SbWingedEdge* mesh)
{
    SoWingedEdgeElement* element =
        static_cast<SoWingedEdgeElement*>(inherited::getElement(state, classStackIndex, node));
    if (element)
        element->mesh = mesh;
}

SbWingedEdge* SoWingedEdgeElement::get(SoState* state)
{
    if (!state || !state->isElementEnabled(classStackIndex))
        return nullptr;
    const SoWingedEdgeElement* element =
        static_cast<const SoWingedEdgeElement*>(state->getConstElement(classStackIndex));
    return element ? element->mesh : nullptr;
}

SbBool SoWingedEdgeElement::matches(const SoElement* element) const
{
    if (element == this)
        return TRUE;
    if (!element || element->getTypeId() != getClassTypeId())
        return FALSE;
    return static_cast<const SoWingedEdgeElement*>(element)->mesh == mesh;
}

SoElement* SoWingedEdgeElement::copyMatchInfo() const
{
    SoWingedEdgeElement* copy = static_cast<SoWingedEdgeElement*>(getTypeId().createInstance());
    copy->mesh = mesh;
    copy->nodeId = nodeId;
    return copy;
}

void SoWingedEdgeElement::print(FILE*) const {}
