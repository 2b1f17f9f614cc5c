#pragma once
// Screen direction of the current line set: one SbVec2f per line vertex (index-list entry that
// is not -1).  When nothing set it the element holds one direction, (0, 1).
//
// A line array element (SoLineArrayElement): the setting node owns the array.
#include <Inventor/SbVec2f.h>
#include "lines/SoLineArrayElement.h"

class SoOrientedCoordinateElement : public SoLineArrayElementOf<SbVec2f> {
    typedef SoLineArrayElementOf<SbVec2f> inherited;
    SO_ELEMENT_HEADER(SoOrientedCoordinateElement);

public:
    static void initClass();
    void init(SoState* state) override;
    LUMETRA_LINE_ARRAY_ELEMENT_ACCESS(SoOrientedCoordinateElement)

protected:
    ~SoOrientedCoordinateElement() override;
};
