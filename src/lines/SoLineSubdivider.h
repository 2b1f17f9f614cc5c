#pragma once
// Inserts vertices along the segments of the current line set at a screen-space spacing, so
// that later nodes (perturbation, thickening) have vertices to work on.  The parameterization is
// carried along when present; the other per-vertex elements are left as they were.
#include "lines/LineIndexCheck.h"
#include "lines/SoLineModifier.h"

#include <Inventor/SbLinear.h>
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFInt32.h>

#include <cstdint>
#include <vector>

class SoLineSubdivider : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(SoLineSubdivider);

public:
    static void initClass();
    SoLineSubdivider();

    enum SubdivideMethod { REGULAR = 0, RANDOM = 1 };

    SoSFFloat subdivideLength; // the least spacing of the inserted vertices, in screen units
    SoSFInt32 numSubdivides;   // not read
    SoSFEnum subdivideMethod;  // not read

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLineSubdivider() override;

private:
    // A vertex with its parameterization value, as a new coordinate with a new index.
    void emit(const SbVec3f& point, float param);

    // The published set, valid until the next traversal.
    std::vector<SbVec3f> outCoords;
    std::vector<int32_t> outIndices;
    std::vector<float> outParameterization;
    bool carryParameterization = false;

    LineIndexCheck checked;
    std::vector<SbVec3f> coordScratch; // the coordinates when the element holds no 3-D array
};
