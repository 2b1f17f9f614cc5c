#pragma once
// Cleans the current line set by one of four screen-space criteria: vertices closer together than
// a length are dropped, zig-zags are replaced by one vertex, polylines are split at sharp angles,
// or short segments are removed.  Polylines of one vertex are dropped by every criterion.  The
// parameterization is carried along when it holds at least two values (and one per index
// position); the other per-vertex elements are left as they were.
#include "lines/LineIndexCheck.h"
#include "lines/SoLineModifier.h"

#include <Inventor/SbLinear.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFFloat.h>

#include <cstdint>
#include <vector>

class ScreenProjector;

class SoLinePurifier : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(SoLinePurifier);

public:
    static void initClass();
    SoLinePurifier();

    enum PurifyMethod {
        ELIMINATE_SUBPIXEL_LENGTHS = 0, // drop vertices within threshold screen units (2.0)
        ELIMINATE_ZIG_ZAGS = 1,         // merge the two inner vertices of a zig-zag (90 degrees)
        ELIMINATE_SHARP_ANGLES = 2,     // split where the inner angle is below threshold (45)
        ELIMINATE_SHORT_SEGMENTS = 3    // drop segments shorter than threshold screen units (5.0)
    };

    SoSFFloat threshold; // negative: the method's default, written into the field when used
    SoSFEnum purifyMethod;
    SoSFBool active;

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLinePurifier() override;

private:
    // The incoming set one method works on.
    struct Input {
        const SbVec3f* coords;
        int32_t coordCount;
        const int32_t* list; // well formed (see LineIndexCheck)
        int32_t num;
        const float* parameterization; // aligned with list, or null when not carried
        const ScreenProjector* projector;
        SbVec2f screen(int32_t position) const;
        float param(int32_t position) const { return parameterization ? parameterization[position] : 0.0f; }
    };

    void subpixelLengths(const Input& in, float limit);
    void zigZags(const Input& in, float degrees);
    void sharpAngles(const Input& in, float degrees);
    void shortSegments(const Input& in, float limit);

    // Output helpers: an index with its parameterization value, and the end of a polyline.
    void emit(int32_t index, float param);
    void endPolyline();

    // The published set, valid until the next traversal.
    std::vector<SbVec3f> outCoords;
    std::vector<int32_t> outIndices;
    std::vector<float> outParameterization;
    bool carryParameterization = false;

    LineIndexCheck checked;
    std::vector<SbVec3f> coordScratch; // the coordinates when the element holds no 3-D array
};
