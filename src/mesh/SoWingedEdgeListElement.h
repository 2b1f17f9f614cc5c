#pragma once
// Carries the winged-edge meshes that store nodes recorded, each under its key node, through the
// traversal state.  An accumulated element: a separator does not discard what was recorded
// inside it, since pop hands the entries (and their node ids) back to the element below.
//
// The records last one traversal.  Coin pushes an element only where a node writes it, so the
// first separator around a store hands the records down to the bottom element, which Coin keeps
// from one apply of an action to the next: a viewer that renders every frame with one action
// would find, in the next frame, the records of the last (a select before its store would get
// the last frame's mesh, and the node ids would grow by one a frame).  So the first record made
// in a render traversal has the action empty the bottom element when it next starts rendering.
// Other actions tell no such start: one of them kept from apply to apply begins with what its
// last traversal left at the bottom, as every element's bottom value stays.
//
// Caches compare the entries as well as the recording nodes' ids (each node's once), so a store
// that records another mesh under the same key invalidates what was cached against the old one.
// The element holds pointers only: the meshes belong to the nodes that published them.
#include <Inventor/elements/SoAccumulatedElement.h>

#include <vector>

class SbWingedEdge;
class SoGLRenderAction;
class SoNode;

class SoWingedEdgeListElement : public SoAccumulatedElement {
    typedef SoAccumulatedElement inherited;
    SO_ELEMENT_HEADER(SoWingedEdgeListElement);

public:
    static void initClass();

    struct Entry {
        SoNode* key;
        SbWingedEdge* mesh;
        bool operator==(const Entry& other) const { return key == other.key && mesh == other.mesh; }
    };

    void init(SoState* state) override;
    void push(SoState* state) override;
    void pop(SoState* state, const SoElement* prevTopElement) override;

    // Replaces the mesh recorded under key, or appends the entry; node (when given) joins the
    // element's node ids.  Nothing when the state has no such element enabled.
    static void set(SoState* state, SoNode* node, SoNode* key, SbWingedEdge* mesh);
    // The mesh of the first entry under key, or null when there is none.
    static SbWingedEdge* get(SoState* state, const SoNode* key);

    const std::vector<Entry>& getEntries() const { return entries; }
    // How many node ids caches compare against: one per recording node.
    int getNodeIdCount() const { return nodeIds.getLength(); }

    SbBool matches(const SoElement* element) const override;
    SoElement* copyMatchInfo() const override;
    void print(FILE* file) const override;

protected:
    ~SoWingedEdgeListElement() override;

private:
    // The bottom element of the state.
    static SoWingedEdgeListElement* bottom(SoState* state);
    // In a render traversal, makes sure the action empties the bottom element before each of
    // its renders.
    static void forgetAtEachRender(SoState* state);
    // The render action's start: the records of its last render go.
    static void forgetRecords(void* userData, SoGLRenderAction* action);

    std::vector<Entry> entries;
    // Bottom element only: the action empties it before each render.
    bool forgottenAtEachRender = false;
};
