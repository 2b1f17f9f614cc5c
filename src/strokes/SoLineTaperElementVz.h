#pragma once
// Stroke taper of the current line set: one value in (0, 1] per line vertex (index-list entry
// that is not -1, counted from the start of the list).
//
// A line array element (SoLineArrayElement): the setting node owns the array.
#include "lines/SoLineArrayElement.h"

class SoLineTaperElementVz : public SoLineArrayElementOf<float> {
    typedef SoLineArrayElementOf<float> inherited;
    SO_ELEMENT_HEADER(SoLineTaperElementVz);

public:
    static void initClass();
    LUMETRA_LINE_ARRAY_ELEMENT_ACCESS(SoLineTaperElementVz)

protected:
    ~SoLineTaperElementVz() override;
};
