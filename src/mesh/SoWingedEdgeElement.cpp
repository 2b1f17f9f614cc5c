/*
 * Registers the element that carries the current mesh pointer and defines its cache test: two
 * elements match only when they are of exactly this class and hold the same mesh pointer, and the
 * copy a cache keeps stores that pointer and the setting node's id.
 */
#include "mesh/SoWingedEdgeElement.h"

SO_ELEMENT_SOURCE(SoWingedEdgeElement);

void SoWingedEdgeElement::initClass()
{
    // The base class must be registered before this class derives its type from it; the check
    // keeps repeated initClass calls from registering it twice.
    if (SoPointerElement::getClassTypeId() == SoType::badType())
        SoPointerElement::initClass();
    SO_ELEMENT_INIT_CLASS(SoWingedEdgeElement, inherited);
}

SoWingedEdgeElement::~SoWingedEdgeElement() = default;

SbBool SoWingedEdgeElement::matches(const SoElement* element) const
{
    if (element == this)
        return TRUE;
    if (!element || element->getTypeId() != getClassTypeId())
        return FALSE;
    return static_cast<const SoWingedEdgeElement*>(element)->object == object;
}

SoElement* SoWingedEdgeElement::copyMatchInfo() const
{
    SoWingedEdgeElement* copy = static_cast<SoWingedEdgeElement*>(getTypeId().createInstance());
    copy->object = object;
    copy->nodeId = nodeId;
    return copy;
}

void SoWingedEdgeElement::print(FILE*) const {}
