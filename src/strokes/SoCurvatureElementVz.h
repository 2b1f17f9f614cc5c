#pragma once
// Carries the current vertex curvatures (SbCurvatureVz) through the traversal state; `get` returns null when the state has none.  A
// pointer element (SoPointerElement): the node that set it owns the object.
#include "mesh/SoPointerElement.h"

class SbCurvatureVz;

class SoCurvatureElementVz : public SoPointerElementOf<const SbCurvatureVz> {
    typedef SoPointerElementOf<const SbCurvatureVz> inherited;
    SO_ELEMENT_HEADER(SoCurvatureElementVz);

public:
    static void initClass();
    LUMETRA_POINTER_ELEMENT_ACCESS(SoCurvatureElementVz)

protected:
    ~SoCurvatureElementVz() override;
};
