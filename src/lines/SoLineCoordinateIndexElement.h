#pragma once
// The topology of the current line set: indices into the coordinate element, one polyline
// after another, each ended by -1 (the last one included).
//
// The element only refers to the array of the node that set it; it never copies, owns or frees
// it.  Readers fetch the element with
//     state->getConstElement(SoLineCoordinateIndexElement::getClassStackIndex())
// (after checking state->isElementEnabled), treat `num` == 0 as absent and never write through
// `values`.  Caches compare the id of the node that set the element, not the array contents.
#include <Inventor/elements/SoReplacedElement.h>
#include <Inventor/system/inttypes.h>

class SoLineCoordinateIndexElement : public SoReplacedElement {
    typedef SoReplacedElement inherited;
    SO_ELEMENT_HEADER(SoLineCoordinateIndexElement);

public:
    static void initClass();
    virtual void init(SoState* state);

    // Stores num and values for node; nothing is stored when the state refuses a writable element.
    static void set(SoState* state, SoNode* node, int32_t num, const int32_t* values);

    int32_t num = 0;
    const int32_t* values = nullptr;

protected:
    virtual ~SoLineCoordinateIndexElement();
};
