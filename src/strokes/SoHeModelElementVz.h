#pragma once
// Carries the current half-edge model (SbHeModelVz) through the traversal state; `get` returns null when the state has none.  A
// pointer element (SoPointerElement): the node that set it owns the object.
#include "mesh/SoPointerElement.h"

class SbHeModelVz;

class SoHeModelElementVz : public SoPointerElementOf<const SbHeModelVz> {
    typedef SoPointerElementOf<const SbHeModelVz> inherited;
    SO_ELEMENT_HEADER(SoHeModelElementVz);

public:
    static void initClass();
    LUMETRA_POINTER_ELEMENT_ACCESS(SoHeModelElementVz)

protected:
    ~SoHeModelElementVz() override;
};
