#pragma once
// The subdivision entry points of the winged-edge mesh: subdivide (a scheme with its smoothing
// rules) and divide (the scheme's topology, new points at centroids and midpoints), and the
// per-object drivers that repeat a scheme's step.  Codes: SbWESubdivisionScheme.
//
// Before every step the drivers estimate the faces it will leave (MemoryBudget: up to four of
// one, a quad scheme's counted as the triangles they are cut into at the end, an adaptive
// step's only around the marked faces) together with facesElsewhere, the
// faces of the rest of the mesh; a step that would pass the limit is not started, with a
// message naming the steps made (a refused adaptive step leaves the marks it was planned
// with).  The mesh entry points cut the count for all objects alike.
// Memory running out inside a step is reported and drops that object's half-refined records;
// no call lets std::bad_alloc out.
#include <cstdint>

class SbWEAdaptiveData;
class SbWingedEdge;
class SbWEObject;

class SbWESubdivision {
public:
    // Nothing when steps is 0; otherwise every object gets the scheme's driver (1 Doo-Sabin,
    // 2 Catmull-Clark, 3 Loop, 4 Butterfly, smoothing on; other codes leave the objects alone)
    // and the mesh is compacted.
    static void subdivide(SbWingedEdge& mesh, std::int32_t scheme, std::int32_t steps);
    // The same with smoothing off; code 1 and other codes leave the objects alone.
    static void divide(SbWingedEdge& mesh, std::int32_t scheme, std::int32_t steps);

    // Nothing when steps is 0; otherwise steps Catmull-Clark steps (none for a negative count),
    // then triangulation, face normals and vertex normals.
    static void subdivideCatmullClark(SbWEObject& object, std::int32_t steps, bool smoothing,
                                      double facesElsewhere = 0.0);
    // The same with Doo-Sabin steps.
    static void subdivideDooSabin(SbWEObject& object, std::int32_t steps, double facesElsewhere = 0.0);

    // Nothing when steps is 0; otherwise triangulation and renumbering, then steps Loop steps
    // (none for a negative count), each after marking the faces by the criterion when adaptive,
    // then face and vertex normals.  Short forms: smoothing on and not adaptive; criterion 0,
    // threshold 45 and no extra data (data: what the criterion needs, SbWEAdaptiveData).
    static void subdivideLoop(SbWEObject& object, std::int32_t steps, bool smoothing, bool adaptive,
                              std::int32_t criterion, double threshold, const SbWEAdaptiveData* data,
                              double facesElsewhere = 0.0);
    // The same with modified Butterfly steps.
    static void subdivideButterfly(SbWEObject& object, std::int32_t steps, bool smoothing, bool adaptive,
                                   std::int32_t criterion, double threshold, const SbWEAdaptiveData* data,
                                   double facesElsewhere = 0.0);

    // The compaction around a mesh pass.  A pass keeps an id-consistent mesh so, which a check
    // of its (smaller) input shows at a fraction of the cost of checking its result:
    // consistentBefore is that check (false when memory runs out for it), compactAfter the
    // compaction it selects; when memory runs out for it the mesh stays as it is, with a
    // message naming where.
    static bool consistentBefore(const SbWingedEdge& mesh);
    static void compactAfter(const char* where, SbWingedEdge& mesh, bool consistent);
};
