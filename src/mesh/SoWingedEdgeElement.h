#pragma once
// Carries the current winged-edge mesh through the traversal state.  A pointer element
// (SoPointerElement): the node that set it (the generator's working copy) keeps the mesh alive.
//
// Caches compare the mesh pointer only, so a node that changes the mesh in place must invalidate
// the render cache itself (SoCacheElement::invalidate).
#include "mesh/SoPointerElement.h"

class SbWingedEdge;

class SoWingedEdgeElement : public SoPointerElementOf<SbWingedEdge> {
    typedef SoPointerElementOf<SbWingedEdge> inherited;
    SO_ELEMENT_HEADER(SoWingedEdgeElement);

public:
    static void initClass();
    // set(state, node, mesh) publishes mesh for node, nothing copied; get(state) is the current
    // mesh, or null when no generator ran above.
    LUMETRA_POINTER_ELEMENT_ACCESS(SoWingedEdgeElement)

    SbBool matches(const SoElement* element) const override;
    SoElement* copyMatchInfo() const override;
    void print(FILE* file) const override;

protected:
    ~SoWingedEdgeElement() override;
};
