#pragma once
// Arc-length parameter of the current line set: one float per index-list position, the -1
// separators included (they hold -1.0), so `num` equals the index count.
//
// A line array element (SoLineArrayElement): the setting node owns the array.
#include "lines/SoLineArrayElement.h"

class SoLineParameterizationElement : public SoLineArrayElementOf<float> {
    typedef SoLineArrayElementOf<float> inherited;
    SO_ELEMENT_HEADER(SoLineParameterizationElement);

public:
    static void initClass();
    LUMETRA_LINE_ARRAY_ELEMENT_ACCESS(SoLineParameterizationElement)

protected:
    ~SoLineParameterizationElement() override;
};
