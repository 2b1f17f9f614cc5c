#pragma once
// Texture coordinate of the current line set: one float per line vertex, that is per index-list
// entry that is not -1, counted from the start of the list.
//
// A line array element (SoLineArrayElement): the setting node owns the array.
#include "lines/SoLineArrayElement.h"

class SoLineTextureCoordinateElement : public SoLineArrayElementOf<float> {
    typedef SoLineArrayElementOf<float> inherited;
    SO_ELEMENT_HEADER(SoLineTextureCoordinateElement);

public:
    static void initClass();
    LUMETRA_LINE_ARRAY_ELEMENT_ACCESS(SoLineTextureCoordinateElement)

protected:
    ~SoLineTextureCoordinateElement() override;
};
