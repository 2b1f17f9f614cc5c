#pragma once
// Per-vertex light values of the current triangle-strip geometry, between 0 and 1: one float for
// every index-list entry that is not -1, counted from the start of the list.
//
// The element never copies, owns or frees the values; the setting node keeps them valid until
// its next traversal or its deletion.  It starts empty (count 0, values null); readers take the
// constant element of the state and use at most `count` values.  Caches compare the setting
// node's id only, so readers whose output depends on the values invalidate render caches.
#include <Inventor/elements/SoReplacedElement.h>
#include <Inventor/system/inttypes.h>

class SoIlluminatedGeometryElement : public SoReplacedElement {
    typedef SoReplacedElement inherited;
    SO_ELEMENT_HEADER(SoIlluminatedGeometryElement);

public:
    static void initClass();
    void init(SoState* state) override;

    // Stores count and values into the element for node; nothing when the state has no such
    // element enabled.
    static void set(SoState* state, SoNode* node, int32_t count, const float* values);
    // The current element, or null when the state has none enabled.
    static const SoIlluminatedGeometryElement* getInstance(SoState* state);

    int32_t count = 0;
    const float* values = nullptr;

protected:
    ~SoIlluminatedGeometryElement() override;
};
