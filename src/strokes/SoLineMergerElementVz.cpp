#include "strokes/SoLineMergerElementVz.h"

#include <Inventor/misc/SoState.h>

SO_ELEMENT_SOURCE(SoLineMergerElementVz);

void SoLineMergerElementVz::initClass()
{
    SO_ELEMENT_INIT_CLASS(SoLineMergerElementVz, inherited);
}

SoLineMergerElementVz::~SoLineMergerElementVz() = default;

SoLineMergerElementVz* SoLineMergerElementVz::get(SoState* state)
{
    if (!state || !state->isElementEnabled(getClassStackIndex()))
        return nullptr;
    // The store is changed in place through the constant element: it is never set.
    return const_cast<SoLineMergerElementVz*>(
        static_cast<const SoLineMergerElementVz*>(state->getConstElement(getClassStackIndex())));
}
