#pragma once
// Cleans the current line set by one of four screen-space criteria: vertices closer together than
// a length are dropped, zig-zags are replaced by one vertex, polylines are split at sharp angles,
// or short segments are removed.  Polylines of one vertex are dropped by every criterion.  The
// parameterization is carried along when it holds at least two values (and one per index
// position); the other per-vertex elements are left as they were.
#include "lines/LineOutputBuilder.h"
#include "lines/SoLineModifier.h"

#include <Inventor/SbLinear.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFFloat.h>

#include <cstdint>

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
    // Each method reads the incoming set from output and builds the new one there.
    void subpixelLengths(float limit);
    void zigZags(float degrees);
    void sharpAngles(float degrees);
    void shortSegments(float limit);

    // The screen point of the vertex at an index position of the incoming list.
    SbVec2f screen(int32_t position) const;

    LineOutputBuilder output;
    const ScreenProjector* projector = nullptr; // during a traversal
};
