/*
 * Keeps the register-combiner program in force in the traversal state and GL in step with it.
 * `set` stores a display list in the element for a node and applies it. `push` copies the outer
 * list. `pop` calls the outer list again or disables the combiners, and then calls `capture` for
 * the element that is back on top.
 */
#include "render/SoRegisterCombinersElement.h"

#include "kits/nvparse.h"

#include <Inventor/misc/SoState.h>

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// Whether the capability may be switched in the current context.
bool combinersListed()
{
    return nvparse_get_dispatch()->hasExtension("GL_NV_register_combiners") != 0;
}

} // namespace

SO_ELEMENT_SOURCE(SoRegisterCombinersElement);

void SoRegisterCombinersElement::initClass()
{
    SO_ELEMENT_INIT_CLASS(SoRegisterCombinersElement, inherited);
}

SoRegisterCombinersElement::~SoRegisterCombinersElement() = default;

void SoRegisterCombinersElement::init(SoState* state)
{
    inherited::init(state);
    list = 0;
}

void SoRegisterCombinersElement::push(SoState* state)
{
    inherited::push(state);
    // Starting from the outer list means a nested element with nothing set still holds the program
    // in force, which `pop` then compares against.
    list = static_cast<const SoRegisterCombinersElement*>(getNextInStack())->list;
}

void SoRegisterCombinersElement::pop(SoState* state, const SoElement* prevTopElement)
{
    const auto* popped = static_cast<const SoRegisterCombinersElement*>(prevTopElement);
    const NvparseDispatch& gl = *nvparse_get_dispatch();
    if (popped->list != 0) {
        // Back to the outer program, or to none.
        if (list != 0)
            gl.callList(GLuint(list));
        else if (combinersListed())
            gl.disable(GL_REGISTER_COMBINERS_NV);
    } else {
        // The popped element held no list, so this element's list is applied again; for list 0
        // `apply` does nothing.
        apply(list);
    }
    inherited::pop(state, prevTopElement);
    capture(state);
}

void SoRegisterCombinersElement::set(SoState* state, SoNode* node, int32_t list)
{
    // Without a state, or when the action has not enabled this element, nothing is stored or
    // drawn.
    if (!state || !state->isElementEnabled(getClassStackIndex()))
        return;
    auto* element = static_cast<SoRegisterCombinersElement*>(
        SoReplacedElement::getElement(state, getClassStackIndex(), node));
    if (!element)
        return;
    element->list = list;
    apply(list);
}

void SoRegisterCombinersElement::apply(int32_t list)
{
    if (list == 0)
        return;
    const NvparseDispatch& gl = *nvparse_get_dispatch();
    gl.callList(GLuint(list));
    if (combinersListed())
        gl.enable(GL_REGISTER_COMBINERS_NV);
}
