#pragma once
// One step of the triangle schemes, Loop and the modified Butterfly: edge points by the scheme's
// rules (midpoints without smoothing), the edges split at them, every triangle split into four;
// in an adaptive step only the marked triangles, and their neighbours just enough to stay
// conforming.  Loop moves the initial vertices, Butterfly keeps them.
#include "base/wingededge/subdivision/SbWEButterflyMask.h"
#include "base/wingededge/subdivision/SbWETriangleSplit.h"

#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <utility>
#include <vector>

class SbWEEdge;
class SbWEObject;

class SbWETriangleSubdivision {
public:
    // The working arrays of a step.  A driver keeps one for all its steps, so that each step
    // after the first writes into memory that is mapped already instead of faulting in fresh
    // pages for arrays the size of the whole mesh (which dominates small adaptive steps).
    //
    // An adaptive step works on the marked region only: the edges of the marked faces, their
    // ends and the faces beside them.  Its records leave it without the step's marks and with
    // the object's id; when the next step comes with the same scratch on the same object and
    // the records are still as the last step left them (counted), only the region needs that
    // clean-up again.  Between a driver's steps only face marks and normals change.
    struct Scratch {
        std::vector<SbVec3f> edgePoint;  // by edge id (adaptive: by position in splitEdges)
        std::vector<SbWEEdge*> halfOf;   // by edge id: the second half of a split edge
        std::vector<SbVec3f> moved;      // new positions of the initial vertices, in list order
                                         // (adaptive: of the refined vertices)
        SbWEButterflyMask butterfly;
        SbWETriangleSplit splitter;

        // Adaptive steps: the region, edges and faces in id order (= list order).
        std::vector<SbWEEdge*> splitEdges;    // the edges of the marked faces
        std::vector<SbWEEdge*> halves;        // their second halves, by position in splitEdges
        std::vector<SbWEVertex*> refined;     // their ends
        std::vector<SbWEFace*> splitFaces;    // the faces on either side of them
        std::vector<std::pair<std::int32_t, SbWEEdge*>> edgeKeys; // for sorting by id
        std::vector<std::pair<std::int32_t, SbWEFace*>> faceKeys;
        // The faces an adaptive step changed (new, split, or beside a moved vertex): beyond
        // them the face normals are what they were before the step.
        std::vector<SbWEFace*> changedFaces;
        // What the last step left clean: the object and its list lengths and counters.
        const SbWEObject* cleanObject = nullptr;
        std::size_t cleanLengths[3] = {0, 0, 0};
        std::int32_t cleanCounters[3] = {0, 0, 0};
    };

    // The object must consist of triangles with ids equal to list positions; the step keeps it
    // so.  Edge flags SHARP and face flags MARKED are read; the step's own marks, the sharp
    // marks and ON_SHARP_EDGE are cleared at its end, so sharp edges act as creases in the
    // first step of a driver only.  scheme: SbWESubdivisionScheme::LOOP or BUTTERFLY.
    static void step(SbWEObject& object, std::int32_t scheme, bool smoothing, bool adaptive);
    // The same with the caller's scratch arrays.
    static void step(SbWEObject& object, std::int32_t scheme, bool smoothing, bool adaptive, Scratch& scratch);
};
