#pragma once
// Carries the current vertex curvatures (SbCurvatureVz) through the traversal state.  The element never owns it: the
// node that set it keeps it valid until its next traversal.
#include <Inventor/elements/SoReplacedElement.h>

class SbCurvatureVz;

class SoCurvatureElementVz : public SoReplacedElement {
    typedef SoReplacedElement inherited;
    SO_ELEMENT_HEADER(SoCurvatureElementVz);

public:
    static void initClass();
    void init(SoState* state) override;

    static void set(SoState* state, SoNode* node, const SbCurvatureVz* curvature);
    // The current vertex curvatures, or null when none was set or the state has no such element.
    static const SbCurvatureVz* get(SoState* state);

protected:
    ~SoCurvatureElementVz() override;

    const SbCurvatureVz* curvature = nullptr;
};
