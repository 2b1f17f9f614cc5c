#pragma once
// The display list of the NV register-combiner program in force, 0 for none (the first element
// of a state).  Setting a list calls it and enables register combiners; popping back to an
// outer element calls the outer list again, or disables the combiners when the outer element
// holds none, so that a program applies to the rest of the separator around the node that set
// it.  A render cache recorded around these calls replays them, restores included.
//
// The GL calls go through the nvparse kit's dispatch table (kits/nvparse.h).  The capability
// GL_REGISTER_COMBINERS_NV is enabled and disabled only when the context lists
// GL_NV_register_combiners; elsewhere the lists are called all the same (a compiled program is
// then empty) and no GL error is raised.
#include <Inventor/elements/SoReplacedElement.h>
#include <Inventor/system/inttypes.h>

class SoRegisterCombinersElement : public SoReplacedElement {
    typedef SoReplacedElement inherited;
    SO_ELEMENT_HEADER(SoRegisterCombinersElement);

public:
    static void initClass();
    void init(SoState* state) override;
    void push(SoState* state) override;
    void pop(SoState* state, const SoElement* prevTopElement) override;

    // Stores list into the element for node and applies it; nothing when the state has no such
    // element enabled.
    static void set(SoState* state, SoNode* node, int32_t list);

    int32_t list = 0;

protected:
    ~SoRegisterCombinersElement() override;

private:
    // Calls list and enables register combiners; nothing for list 0.
    static void apply(int32_t list);
};
