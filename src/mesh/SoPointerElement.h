#pragma once
// Base of the elements that carry one object through the traversal state (the winged-edge mesh,
// the half-edge model, curvatures, the flow field, the line settings): a pointer to an object
// of the node that set it.  The element never owns the object; the setting node keeps it valid
// until its next traversal or its deletion.
//
// A concrete element is a few lines: derive from SoPointerElementOf<T>, declare
// SO_ELEMENT_HEADER and `initClass`, add LUMETRA_POINTER_ELEMENT_ACCESS, and register with
// SO_ELEMENT_INIT_CLASS.
#include <Inventor/elements/SoReplacedElement.h>
#include <Inventor/misc/SoState.h>

class SoPointerElement : public SoReplacedElement {
    typedef SoReplacedElement inherited;
    SO_ELEMENT_ABSTRACT_HEADER(SoPointerElement);

public:
    static void initClass();

protected:
    ~SoPointerElement() override;

    // The element at stackIndex, or null when the state has none enabled.
    static const SoPointerElement* getPointerElement(SoState* state, int stackIndex);
};

template <class T>
class SoPointerElementOf : public SoPointerElement {
public:
    typedef T ObjectType;

    void init(SoState* state) override
    {
        SoPointerElement::init(state);
        object = nullptr;
    }

protected:
    // Stores object for node; nothing when the state has no such element enabled.
    template <class Element>
    static void setObject(SoState* state, SoNode* node, T* object)
    {
        if (!state || !state->isElementEnabled(Element::getClassStackIndex()))
            return;
        auto* element = static_cast<SoPointerElementOf*>(
            SoReplacedElement::getElement(state, Element::getClassStackIndex(), node));
        if (element)
            element->object = object;
    }
    // The current object, or null when none was set or the state has no such element.
    template <class Element>
    static T* getObject(SoState* state)
    {
        const auto* element = static_cast<const SoPointerElementOf*>(
            getPointerElement(state, Element::getClassStackIndex()));
        return element ? element->object : nullptr;
    }

    T* object = nullptr;
};

// Declares the concrete element's set and get; used inside the class body.
#define LUMETRA_POINTER_ELEMENT_ACCESS(_class_)                                                   \
    static void set(SoState* state, SoNode* node, ObjectType* object)                             \
    {                                                                                             \
        setObject<_class_>(state, node, object);                                                  \
    }                                                                                             \
    static ObjectType* get(SoState* state) { return getObject<_class_>(state); }
