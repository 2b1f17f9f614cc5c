#pragma once
// The expression thickener: gives every line vertex of the current line set a thickness, published
// in SoLineThicknessElement: a constant, one geometric quantity of the stroke point or a scalar
// expression, combined with the incoming thickness by an apply mode (see SoLineValueNodeVz).
#include "strokes/SoLineValueNodeVz.h"

class SoLineThickenerVz : public SoLineValueNodeVz {
    typedef SoLineValueNodeVz inherited;
    SO_NODE_HEADER(SoLineThickenerVz);

public:
    static void initClass();
    SoLineThickenerVz();

protected:
    ~SoLineThickenerVz() override;

    SbLineArray<float> targetValues(SoState* state) const override;
    void setTarget(SoState* state, int32_t num, const float* array) override;
};
