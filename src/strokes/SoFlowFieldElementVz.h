#pragma once
// Carries the current flow field (SbFlowFieldVz) through the traversal state; `get` returns null when the state has none.  A
// pointer element (SoPointerElement): the node that set it owns the object.
#include "mesh/SoPointerElement.h"

class SbFlowFieldVz;

class SoFlowFieldElementVz : public SoPointerElementOf<const SbFlowFieldVz> {
    typedef SoPointerElementOf<const SbFlowFieldVz> inherited;
    SO_ELEMENT_HEADER(SoFlowFieldElementVz);

public:
    static void initClass();
    LUMETRA_POINTER_ELEMENT_ACCESS(SoFlowFieldElementVz)

protected:
    ~SoFlowFieldElementVz() override;
};
