#pragma once
// Carries the current winged-edge mesh through the traversal state.  The element only refers to
// the mesh; the node that set it (the generator's working copy) keeps it alive.
//
// Caches compare the mesh pointer only, so a node that changes the mesh in place must invalidate
// the render cache itself (SoCacheElement::invalidate).
#include <Inventor/elements/SoReplacedElement.h>

class SbWingedEdge;

class SoWingedEdgeElement : public SoReplacedElement {
    typedef SoReplacedElement inherited;
    SO_ELEMENT_HEADER(SoWingedEdgeElement);

public:
    static void initClass();
    virtual void init(SoState* state);

    // Publishes mesh for node; nothing is copied.
    static void set(SoState* state, SoNode* node, SbWingedEdge* mesh);
    // The current mesh, or null when no generator ran above.
    static SbWingedEdge* get(SoState* state);

    virtual SbBool matches(const SoElement* element) const;
    virtual SoElement* copyMatchInfo() const;
    virtual void print(FILE* file) const;

    SbWingedEdge* mesh = nullptr;

protected:
    virtual ~SoWingedEdgeElement();
};
