#pragma once
// The store of the line mergers: a line set (coordinates, indices, thickness, density) kept in
// the traversal state itself.  The element is never set: every merger of a traversal reaches the
// one store through `get` and changes it in place, and the store keeps its content from one
// traversal to the next for as long as the traversal state lives.  The store owns its vectors;
// the elements that restore mode sets point into them.
#include <Inventor/SbVec3f.h>
#include <Inventor/elements/SoReplacedElement.h>
#include <Inventor/system/inttypes.h>

#include <vector>

class SoLineMergerElementVz : public SoReplacedElement {
    typedef SoReplacedElement inherited;
    SO_ELEMENT_HEADER(SoLineMergerElementVz);

public:
    static void initClass();

    // The store of the current element, or null when the state has no such element.
    static SoLineMergerElementVz* get(SoState* state);

    std::vector<SbVec3f> coordinates;
    std::vector<int32_t> indices;  // into coordinates, polylines ended by -1
    std::vector<float> thickness;  // one per stored line vertex
    std::vector<float> density;    // one per stored line vertex
    int vertexCount = 0;           // non-separator entries of indices

protected:
    ~SoLineMergerElementVz() override;
};
