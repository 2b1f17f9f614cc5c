#pragma once
// Screen direction of the current line set: one SbVec2f per line vertex (index-list entry that
// is not -1).  When nothing set it the element holds one direction, (0, 1).
//
// The element only refers to the array of the node that set it; it never copies, owns or frees
// it.  Readers fetch the element with
//     state->getConstElement(SoOrientedCoordinateElement::getClassStackIndex())
// (after checking state->isElementEnabled), treat `num` == 0 as absent and never write through
// `values`.  Caches compare the id of the node that set the element, not the array contents.
#include <Inventor/SbVec2f.h>
#include <Inventor/elements/SoReplacedElement.h>
#include <Inventor/system/inttypes.h>

class SoOrientedCoordinateElement : public SoReplacedElement {
    typedef SoReplacedElement inherited;
    SO_ELEMENT_HEADER(SoOrientedCoordinateElement);

public:
    static void initClass();
    virtual void init(SoState* state);

    // Stores num and values for node; nothing is stored when the state refuses a writable element.
    static void set(SoState* state, SoNode* node, int32_t num, const SbVec2f* values);

    int32_t num = 0;
    const SbVec2f* values = nullptr;

protected:
    virtual ~SoOrientedCoordinateElement();
};
