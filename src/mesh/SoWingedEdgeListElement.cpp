#include "mesh/SoWingedEdgeListElement.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoNode.h>

#include <cstdio>

SO_ELEMENT_SOURCE(SoWingedEdgeListElement);

void SoWingedEdgeListElement::initClass()
{
    SO_ELEMENT_INIT_CLASS(SoWingedEdgeListElement, inherited);
}

SoWingedEdgeListElement::~SoWingedEdgeListElement() = default;

void SoWingedEdgeListElement::init(SoState* state)
{
    inherited::init(state);
    entries.clear();
    forgottenAtEachRender = false;
}

void SoWingedEdgeListElement::push(SoState* state)
{
    inherited::push(state);
    const auto* below = static_cast<const SoWingedEdgeListElement*>(getNextInStack());
    entries = below ? below->entries : std::vector<Entry>();
}

void SoWingedEdgeListElement::pop(SoState* state, const SoElement* prevTopElement)
{
    // What was recorded inside the separator survives it, and so do the ids of the nodes that
    // recorded it, which caches opened after the separator match against.
    if (prevTopElement) {
        const auto* popped = static_cast<const SoWingedEdgeListElement*>(prevTopElement);
        entries = popped->entries;
        copyNodeIds(popped);
    }
    inherited::pop(state, prevTopElement);
}

SoWingedEdgeListElement* SoWingedEdgeListElement::bottom(SoState* state)
{
    auto* element = static_cast<SoWingedEdgeListElement*>(state->getElementNoPush(classStackIndex));
    while (element && element->getDepth() > 0)
        element = static_cast<SoWingedEdgeListElement*>(element->getNextInStack());
    return element;
}

void SoWingedEdgeListElement::forgetAtEachRender(SoState* state)
{
    SoAction* action = state->getAction();
    if (!action || !action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    // Once per state: its bottom element knows.  An action whose state is made anew (after
    // invalidateState) gets the callback once more, which empties the same element again.
    // (Coin's removal of a callback that is not in the list corrupts the list, so the callback
    // is never removed to be added again.)
    SoWingedEdgeListElement* first = bottom(state);
    if (!first || first->forgottenAtEachRender)
        return;
    first->forgottenAtEachRender = true;
    static_cast<SoGLRenderAction*>(action)->addPreRenderCallback(forgetRecords, nullptr);
}

void SoWingedEdgeListElement::forgetRecords(void*, SoGLRenderAction* action)
{
    SoState* state = action->getState();
    if (!state || !state->isElementEnabled(classStackIndex))
        return;
    if (SoWingedEdgeListElement* first = bottom(state)) {
        first->entries.clear();
        first->clearNodeIds();
    }
}

void SoWingedEdgeListElement::set(SoState* state, SoNode* node, SoNode* key, SbWingedEdge* mesh)
{
    if (!state || !state->isElementEnabled(classStackIndex))
        return;
    forgetAtEachRender(state);
    auto* element = static_cast<SoWingedEdgeListElement*>(SoElement::getElement(state, classStackIndex));
    if (!element)
        return;
    bool found = false;
    for (Entry& entry : element->entries)
        if (entry.key == key) {
            entry.mesh = mesh;
            found = true;
            break;
        }
    if (!found)
        element->entries.push_back(Entry{key, mesh});
    // Each recording node's id once, however often it records (a store reached twice, by DEF
    // and USE, in one traversal).
    if (node) {
        const SbUniqueId id = node->getNodeId();
        bool known = false;
        for (int i = 0; i < element->nodeIds.getLength() && !known; ++i)
            known = element->nodeIds[i] == id;
        if (!known)
            element->addNodeId(node);
    }
}

SbWingedEdge* SoWingedEdgeListElement::get(SoState* state, const SoNode* key)
{
    if (!state || !state->isElementEnabled(classStackIndex))
        return nullptr;
    const auto* element =
        static_cast<const SoWingedEdgeListElement*>(SoElement::getConstElement(state, classStackIndex));
    if (!element)
        return nullptr;
    for (const Entry& entry : element->entries)
        if (entry.key == key)
            return entry.mesh;
    return nullptr;
}

SbBool SoWingedEdgeListElement::matches(const SoElement* element) const
{
    if (element == this)
        return TRUE;
    if (!element || element->getTypeId() != getClassTypeId() || !inherited::matches(element))
        return FALSE;
    return static_cast<const SoWingedEdgeListElement*>(element)->entries == entries;
}

SoElement* SoWingedEdgeListElement::copyMatchInfo() const
{
    auto* copy = static_cast<SoWingedEdgeListElement*>(getTypeId().createInstance());
    copy->copyNodeIds(this);
    copy->entries = entries;
    return copy;
}

void SoWingedEdgeListElement::print(FILE* file) const
{
    std::fprintf(file, "SoWingedEdgeListElement[%p]: %d entries\n", static_cast<const void*>(this),
                 int(entries.size()));
}
