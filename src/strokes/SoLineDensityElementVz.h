#pragma once
// Line density of the current line set: one value per line vertex.
//
// A line array element (SoLineArrayElement): the setting node owns the array.
#include "lines/SoLineArrayElement.h"

class SoLineDensityElementVz : public SoLineArrayElementOf<float> {
    typedef SoLineArrayElementOf<float> inherited;
    SO_ELEMENT_HEADER(SoLineDensityElementVz);

public:
    static void initClass();
    LUMETRA_LINE_ARRAY_ELEMENT_ACCESS(SoLineDensityElementVz)

protected:
    ~SoLineDensityElementVz() override;
};
