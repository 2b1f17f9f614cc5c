#pragma once
// Arc-length parameter of the current line set: one float per index-list position, the -1
// separators included (they hold -1.0), so `num` equals the index count.
//
// The element only refers to the array of the node that set it; it never copies, owns or frees
// it.  Readers fetch the element with
//     state->getConstElement(SoLineParameterizationElement::getClassStackIndex())
// (after checking state->isElementEnabled), treat `num` == 0 as absent and never write through
// `values`.  Caches compare the id of the node that set the element, not the array contents.
#include <Inventor/elements/SoReplacedElement.h>
#include <Inventor/system/inttypes.h>

class SoLineParameterizationElement : public SoReplacedElement {
    typedef SoReplacedElement inherited;
    SO_ELEMENT_HEADER(SoLineParameterizationElement);

public:
    static void initClass();
    virtual void init(SoState* state);

    // Stores num and values for node; nothing is stored when the state refuses a writable element.
    static void set(SoState* state, SoNode* node, int32_t num, const float* values);

    int32_t num = 0;
    const float* values = nullptr;

protected:
    virtual ~SoLineParameterizationElement();
};
