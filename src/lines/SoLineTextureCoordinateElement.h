#pragma once
// Texture coordinate of the current line set: one float per line vertex, that is per index-list
// entry that is not -1, counted from the start of the list.
//
// The element only refers to the array of the node that set it; it never copies, owns or frees
// it.  Readers fetch the element with
//     state->getConstElement(SoLineTextureCoordinateElement::getClassStackIndex())
// (after checking state->isElementEnabled), treat `num` == 0 as absent and never write through
// `values`.  Caches compare the id of the node that set the element, not the array contents.
#include <Inventor/elements/SoReplacedElement.h>
#include <Inventor/system/inttypes.h>

class SoLineTextureCoordinateElement : public SoReplacedElement {
    typedef SoReplacedElement inherited;
    SO_ELEMENT_HEADER(SoLineTextureCoordinateElement);

public:
    static void initClass();
    virtual void init(SoState* state);

    // Stores num and values for node; nothing is stored when the state refuses a writable element.
    static void set(SoState* state, SoNode* node, int32_t num, const float* values);

    int32_t num = 0;
    const float* values = nullptr;

protected:
    virtual ~SoLineTextureCoordinateElement();
};
