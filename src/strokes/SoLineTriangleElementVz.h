#pragma once
// Stroke triangles of the current line set: per line vertex the half-edge triangle the stroke
// point lies on.
//
// A line array element (SoLineArrayElement): the setting node owns the array.
#include "lines/SoLineArrayElement.h"

class HeTriangle;

class SoLineTriangleElementVz : public SoLineArrayElementOf<HeTriangle*> {
    typedef SoLineArrayElementOf<HeTriangle*> inherited;
    SO_ELEMENT_HEADER(SoLineTriangleElementVz);

public:
    static void initClass();
    LUMETRA_LINE_ARRAY_ELEMENT_ACCESS(SoLineTriangleElementVz)

protected:
    ~SoLineTriangleElementVz() override;
};
