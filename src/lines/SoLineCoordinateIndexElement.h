#pragma once
// The topology of the current line set: indices into the coordinate element, one polyline
// after another, each ended by -1 (the last one included).
//
// A line array element (SoLineArrayElement): the setting node owns the array.
#include "lines/SoLineArrayElement.h"

class SoLineCoordinateIndexElement : public SoLineArrayElementOf<int32_t> {
    typedef SoLineArrayElementOf<int32_t> inherited;
    SO_ELEMENT_HEADER(SoLineCoordinateIndexElement);

public:
    static void initClass();
    LUMETRA_LINE_ARRAY_ELEMENT_ACCESS(SoLineCoordinateIndexElement)

protected:
    ~SoLineCoordinateIndexElement() override;
};
