#pragma once
// Carries the winged-edge meshes that store nodes recorded, each under its key node, through the
// traversal state.  An accumulated element: a separator does not discard what was recorded
// inside it, since pop hands the entries (and their node ids) back to the element below.
//
// Caches compare the entries as well as the recording nodes' ids, so a store that records
// another mesh under the same key invalidates what was cached against the old one.  The element
// holds pointers only: the meshes belong to the nodes that published them.
#include <Inventor/elements/SoAccumulatedElement.h>

#include <vector>

class SbWingedEdge;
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

    SbBool matches(const SoElement* element) const override;
    SoElement* copyMatchInfo() const override;
    void print(FILE* file) const override;

protected:
    ~SoWingedEdgeListElement() override;

private:
    std::vector<Entry> entries;
};
