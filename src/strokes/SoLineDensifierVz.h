#pragma once
// Gives every line vertex of the current line set a density, published in SoLineDensityElementVz: a
// constant, one geometric quantity of the stroke point or a scalar expression, combined with the
// incoming density by an apply mode (see SoLineValueNodeVz).
#include "strokes/SoLineValueNodeVz.h"

class SoLineDensifierVz : public SoLineValueNodeVz {
    typedef SoLineValueNodeVz inherited;
    SO_NODE_HEADER(SoLineDensifierVz);

public:
    static void initClass();
    SoLineDensifierVz();

protected:
    ~SoLineDensifierVz() override;

    SbLineArray<float> targetValues(SoState* state) const override;
    void setTarget(SoState* state, int32_t num, const float* array) override;
};
