#pragma once
// Carries the current half-edge model (SbHeModelVz) through the traversal state.  The element never owns it: the
// node that set it keeps it valid until its next traversal.
#include <Inventor/elements/SoReplacedElement.h>

class SbHeModelVz;

class SoHeModelElementVz : public SoReplacedElement {
    typedef SoReplacedElement inherited;
    SO_ELEMENT_HEADER(SoHeModelElementVz);

public:
    static void initClass();
    void init(SoState* state) override;

    static void set(SoState* state, SoNode* node, const SbHeModelVz* model);
    // The current half-edge model, or null when none was set or the state has no such element.
    static const SbHeModelVz* get(SoState* state);

protected:
    ~SoHeModelElementVz() override;

    const SbHeModelVz* model = nullptr;
};
