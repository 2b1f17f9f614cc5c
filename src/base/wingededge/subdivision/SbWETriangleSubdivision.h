#pragma once
// One step of the triangle schemes, Loop and the modified Butterfly: edge points by the scheme's
// rules (midpoints without smoothing), the edges split at them, every triangle split into four;
// in an adaptive step only the marked triangles, and their neighbours just enough to stay
// conforming.  Loop moves the initial vertices, Butterfly keeps them.
#include "base/wingededge/subdivision/SbWEButterflyMask.h"
#include "base/wingededge/subdivision/SbWETriangleSplit.h"

#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <vector>

class SbWEEdge;
class SbWEObject;

class SbWETriangleSubdivision {
public:
    // The working arrays of a step.  A driver keeps one for all its steps, so that each step
    // after the first writes into memory that is mapped already instead of faulting in fresh
    // pages for arrays the size of the whole mesh (which dominates small adaptive steps).
    struct Scratch {
        std::vector<SbVec3f> edgePoint;  // by edge id
        std::vector<SbWEEdge*> halfOf;   // by edge id: the second half of a split edge
        std::vector<SbVec3f> moved;      // new positions of the initial vertices, in list order
        SbWEButterflyMask butterfly;
        SbWETriangleSplit splitter;
    };

    // The object must consist of triangles with ids equal to list positions; the step keeps it
    // so.  Edge flags SHARP and face flags MARKED are read; the step's own marks, the sharp
    // marks and ON_SHARP_EDGE are cleared at its end, so sharp edges act as creases in the
    // first step of a driver only.  scheme: SbWESubdivisionScheme::LOOP or BUTTERFLY.
    static void step(SbWEObject& object, std::int32_t scheme, bool smoothing, bool adaptive);
    // The same with the caller's scratch arrays.
    static void step(SbWEObject& object, std::int32_t scheme, bool smoothing, bool adaptive, Scratch& scratch);
};
