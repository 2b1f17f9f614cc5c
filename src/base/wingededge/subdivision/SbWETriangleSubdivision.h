#pragma once
// One step of the triangle schemes, Loop and the modified Butterfly: edge points by the scheme's
// rules (midpoints without smoothing), the edges split at them, every triangle split into four;
// in an adaptive step only the marked triangles, and their neighbours just enough to stay
// conforming.  Loop moves the initial vertices, Butterfly keeps them.
#include <cstdint>

class SbWEObject;

class SbWETriangleSubdivision {
public:
    // The object must consist of triangles with ids equal to list positions; the step keeps it
    // so.  Edge flags SHARP and face flags MARKED are read; the step's own marks, the sharp
    // marks and ON_SHARP_EDGE are cleared at its end, so sharp edges act as creases in the
    // first step of a driver only.  scheme: SbWESubdivisionScheme::LOOP or BUTTERFLY.
    static void step(SbWEObject& object, std::int32_t scheme, bool smoothing, bool adaptive);
};
