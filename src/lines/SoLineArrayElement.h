#pragma once
// Base of the per-vertex line elements: a count and a constant pointer to an array of the node
// that set it.  The element never copies, owns or frees the array; the setting node keeps it
// valid until its next traversal.  Readers call the concrete class's `get` (or read `num` and
// `values` of the constant element), treat a count of 0 as absent and never write through it.
// Caches compare the id of the node that set the element, not the array contents.
//
// A concrete element is a few lines: derive from SoLineArrayElementOf<T>, declare
// SO_ELEMENT_HEADER and `initClass`, and register with SO_ELEMENT_INIT_CLASS.
#include <Inventor/elements/SoReplacedElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/system/inttypes.h>

class SoLineArrayElement : public SoReplacedElement {
    typedef SoReplacedElement inherited;
    SO_ELEMENT_ABSTRACT_HEADER(SoLineArrayElement);

public:
    static void initClass();
    void init(SoState* state) override;

    int32_t num = 0;

protected:
    ~SoLineArrayElement() override;

    // The element at stackIndex, or null when the state has none enabled.
    static const SoLineArrayElement* getArray(SoState* state, int stackIndex);
};

// What a reader sees of a line array: {0, nullptr} when absent.
template <class T>
struct SbLineArray {
    int32_t num = 0;
    const T* values = nullptr;
    bool empty() const { return num <= 0 || !values; }
    const T& operator[](int32_t i) const { return values[i]; }
};

template <class T>
class SoLineArrayElementOf : public SoLineArrayElement {
public:
    typedef T ValueType;
    const T* values = nullptr;

    void init(SoState* state) override
    {
        SoLineArrayElement::init(state);
        values = nullptr;
    }

protected:
    template <class Element>
    static void setValues(SoState* state, SoNode* node, int32_t num, const T* values)
    {
        if (!state->isElementEnabled(Element::getClassStackIndex()))
            return;
        auto* element = static_cast<SoLineArrayElementOf*>(
            SoReplacedElement::getElement(state, Element::getClassStackIndex(), node));
        if (!element)
            return;
        element->num = num;
        element->values = values;
    }
    template <class Element>
    static SbLineArray<T> getValues(SoState* state)
    {
        const auto* element = static_cast<const SoLineArrayElementOf*>(
            getArray(state, Element::getClassStackIndex()));
        if (!element || element->num <= 0 || !element->values)
            return {};
        return {element->num, element->values};
    }
};

// Declares the concrete element's set and get for its value type; used inside the class body.
#define LUMETRA_LINE_ARRAY_ELEMENT_ACCESS(_class_)                                                \
    static void set(SoState* state, SoNode* node, int32_t num, const ValueType* values)           \
    {                                                                                             \
        setValues<_class_>(state, node, num, values);                                             \
    }                                                                                             \
    static SbLineArray<ValueType> get(SoState* state) { return getValues<_class_>(state); }
