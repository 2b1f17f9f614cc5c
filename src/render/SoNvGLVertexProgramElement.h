#pragma once
// A value for NV vertex programs, 0 after init, enabled for GL render by
// SoNvVertexProgramNode.  No operation of the library sets or reads it; it takes part in
// render-cache matching by its value.
#include <Inventor/elements/SoReplacedElement.h>
#include <Inventor/system/inttypes.h>

class SoNvGLVertexProgramElement : public SoReplacedElement {
    typedef SoReplacedElement inherited;
    SO_ELEMENT_HEADER(SoNvGLVertexProgramElement);

public:
    static void initClass();
    void init(SoState* state) override;
    void push(SoState* state) override;

    // TRUE for this very element, FALSE for an element of another type, otherwise TRUE when
    // both values are equal.
    SbBool matches(const SoElement* element) const override;
    // A new element of this type with the value and the node id copied.
    SoElement* copyMatchInfo() const override;

    int32_t value = 0;

protected:
    ~SoNvGLVertexProgramElement() override;
};
