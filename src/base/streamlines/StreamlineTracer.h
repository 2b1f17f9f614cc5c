#pragma once
// Evenly spaced streamlines of a flow field over the half-edge model, and the taper of their
// vertices: the tracing and seeding behind the streamliner node, which derives the lengths from
// its fields and publishes the strokes.
//
// Seeds start at the triangles' centroids, last triangle first.  A stroke is traced both ways
// from its seed, one step of each direction a pass, until it comes within the separation of
// another stroke or of itself, runs off the mesh, crosses a sharp edge or reaches its length or
// bend limit; every accepted stroke places new seeds beside it at the probe distance, at its seed
// point and then every separation of arc length, which are worked first in, first out.  A step
// follows a fourth-order Runge-Kutta combination of the field looked up ahead over the surface
// and ends on the edge it would leave by (across a flat patch it goes on over the edges within
// the plane), or where it enters the separation of a stroke.  A stroke's segments are kept in a
// StrokeCollider, which spaces the strokes and measures the taper.
//
// Progress: a direction ends after stallSteps steps in a row that each move less than the stall
// length; a stroke ends once it has taken progressPasses passes more than progressPasses times
// the number of times one of its directions got a separation (in a straight line) from where it
// last did.  So a stroke that steps back and forth across an edge, or circles in place, ends
// itself and leaves the rest of the computation to the other seeds.
#include "base/streamlines/StreamlineSeed.h"
#include "base/streamlines/TriangleFrame.h"
#include "base/support/MemoryPool.h"

#include <Inventor/SbVec3f.h>

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class HalfEdge;
class HeTriangle;
class HeVertex;
class ProgressMeter;
class SbFlowFieldVz;
class SbHeModelVz;
class StrokeCollider;

class StreamlineTracer {
public:
    // The lengths the rules read, in object units.  The probe distance exceeds the separation.
    struct Lengths {
        float separation = 0.0f;
        float probe = 0.0f;
        float sharpCosine = -2.0f;       // edges whose face normals' cosine is below end strokes
        float bendLimit = FLT_MAX;       // degrees of accumulated bend
        float minStrokeLength = 0.0f;    // shorter strokes are dropped
        float maxStrokeLength = FLT_MAX; // both directions together
        float stepLength = 0.0f;
        float lengthTolerance = 0.0f;    // the margins of the walks' distance tests
        float smallLength = 0.0f;        // the shortest length that counts
        float stallLength = 0.0f;        // a step shorter than this makes no progress
    };

    // How the taper value of a stroke vertex is measured: none, the nearest earlier stroke, the
    // nearest earlier stroke in the plane across the stroke, the mean of the nearest strokes on
    // either side in that plane.
    enum class Taper { none, sphere, plane, planeAverage };

    // What the last computation did.
    struct Counts {
        std::size_t strokes = 0;          // accepted
        std::size_t seedsTraced = 0;      // seeds a stroke was traced from (accepted or not)
        std::size_t stalledDirections = 0; // ended by the stall steps
        std::size_t strokesOutOfPasses = 0; // ended by the progress passes
        bool stopped = false;             // the computation's own bounds stopped the seeding
    };

    static constexpr int stallSteps = 8;
    static constexpr std::size_t progressPasses = 256;

    StreamlineTracer();
    ~StreamlineTracer();
    StreamlineTracer(const StreamlineTracer&) = delete;
    StreamlineTracer& operator=(const StreamlineTracer&) = delete;

    // Traces the strokes over the model's triangles (those up to lastTriangleIndex) along the
    // field, which must have been made for this model, into the arrays, which it empties first:
    // the points in creation order; the indices of every stroke's points in stroke order, each
    // stroke followed by -1; for every stroke vertex (every index but the -1s) the triangle its
    // point was traced in, and, unless taper is none, its taper value in (0, 1] (0 for a stroke of
    // one point).  A stroke runs from the end reached along its seed's direction, through the
    // seed point, to the end reached against it.  The meter, if any, steps once per triangle.
    // Seeds and collider segments are all back in their pools afterwards.  The computation ends
    // for any input: its strokes, seeds and passes have bounds from the model's size and the
    // lengths, far above what sound strokes take.  area is the model's surface area as
    // surfaceArea gives it, for a caller that has it already; negative: it is computed here.
    void compute(const SbHeModelVz& model, const SbFlowFieldVz& field, const Lengths& lengths, Taper taper,
                 std::vector<SbVec3f>& coordinates, std::vector<int32_t>& indices,
                 std::vector<HeTriangle*>& triangles, std::vector<float>& taperValues,
                 ProgressMeter* meter = nullptr, double area = -1.0);
    Counts counts;

    // The area of the model's triangles up to lastTriangleIndex; triangles whose area is not a
    // number count 0.
    static double surfaceArea(const SbHeModelVz& model);

    // v, or -v when it points away from reference.
    static SbVec3f alignTo(const SbVec3f& reference, const SbVec3f& v);
    // Spherical interpolation of unit vectors from a (f = 0) to b (f = 1); a when they are (all
    // but) equal or opposite.
    static SbVec3f slerp(const SbVec3f& a, const SbVec3f& b, float f);

    // The taper of a stroke vertex P of triangle T, with t the stroke's unit direction in T's
    // plane and k the index of its stroke among the strokes the collider holds: 1 where no
    // neighbouring stroke comes nearer than the probe distance, falling to
    // 1e-6 / (probe - separation) at the separation.  Sphere: the nearest earlier stroke; plane:
    // the nearest earlier stroke in the plane normal to t; plane average: the mean of the nearest
    // strokes on either side in that plane, whichever came first.
    static float taperSphere(const Lengths& lengths, const SbVec3f& P, const SbVec3f& t, const HeTriangle* T,
                             const StrokeCollider& strokes, int32_t k);
    static float taperPlane(const Lengths& lengths, const SbVec3f& P, const SbVec3f& t, const HeTriangle* T,
                            const StrokeCollider& strokes, int32_t k);
    static float taperPlaneAverage(const Lengths& lengths, const SbVec3f& P, const SbVec3f& t,
                                   const HeTriangle* T, const StrokeCollider& strokes, int32_t k);
    // The taper of a vertex whose nearest neighbour lies at distance d (at most the probe).
    static float taperFromDistance(const Lengths& lengths, float d);

    static MemoryPool<StreamlineSeed> seedPool;

private:
    // The flow direction for a new seed at point p of the triangle, in the triangle's plane.
    SbVec3f seedDirection(const SbVec3f& p, const HeTriangle& triangle) const;
    // Replaces direction by the flow direction at p, with the sign that agrees with it.
    void alignedFlowDirection(const SbVec3f& p, SbVec3f& direction, const HeTriangle& triangle) const;
    // The flow direction found a distance ahead along the surface, expressed in T's plane.
    SbVec3f lookAheadDirection(HeTriangle* T, SbVec3f P, SbVec3f D, float distance) const;
    // One integration step's direction: a fourth-order Runge-Kutta combination of look-aheads.
    SbVec3f stepDirection(HeTriangle* T, const SbVec3f& P, const SbVec3f& D, float step) const;
    // Moves the tracer across the edge of h it has reached at parameter s (0 at the origin):
    // into the other triangle, with the field's direction there; T becomes null at a border or
    // where the field points back across the edge.  The bend of the turn is added.
    void crossEdge(float s, const HalfEdge& h, SbVec3f& P, SbVec3f& D, HeTriangle*& T, float& bend) const;
    // The surface point at straight distance `probe` from P, walking along D from T; T becomes
    // the triangle holding it.  False when the walk leaves the mesh, meets a sharp edge or is stuck.
    bool walkOnSurface(const SbVec3f& P, SbVec3f D, SbVec3f& Q, HeTriangle*& T) const;
    // Seeds at the probe distance to the right and the left of the stroke at P, where neither
    // collider has a segment near.
    void placeSideSeeds(const SbVec3f& P, const SbVec3f& D, HeTriangle* T, const StrokeCollider& strokes,
                        const StrokeCollider& own, std::vector<StreamlineSeed*>& pending);
    // Traces one stroke from a seed both ways; an accepted stroke goes to the output arrays, its
    // segments to `strokes`, its side seeds to the seed queue, and the counter counts it.
    void trace(const SbVec3f& P0, const SbVec3f& D0, HeTriangle* T0, StrokeCollider& strokes, int& counter);
    // One taper value per stroke vertex by the measure, from the strokes the collider holds.
    void computeTaper(const StrokeCollider& strokes, Taper taper);

    // The flow direction0 at a vertex, and at a corner of a triangle.
    SbVec3f flowOf(const HeVertex& vertex) const;
    SbVec3f flowAt(const HeTriangle& triangle, int corner) const;
    // The next triangle across exit edge h for direction D, or null when there is none (a
    // border, or D does not head out); sets `sharp` when the two faces meet too sharply.
    // `side` is h's number in T's frame (-1: unknown): with the model's links the neighbour and
    // the edge's ends are read from T's corners and links rather than through h's partner.
    // h may be null when the model has its links.
    HeTriangle* nextTriangle(HeTriangle* T, const HalfEdge* h, int side, const SbVec3f& D, bool& sharp) const;
    void releaseSeeds();

    // The input of the computation: the model, the field, the lengths, and the lengths the
    // tracing reads at every step (with the squares of two) as members of their own.
    const SbHeModelVz* model = nullptr;
    const SbFlowFieldVz* flowField = nullptr;
    bool linked = false; // whether the model has its triangle links
    float separation = 0.0f;
    float separationSq = 0.0f;
    float probe = 0.0f;
    float probeSq = 0.0f;
    float sharpCosine = 0.0f;
    float bendLimit = 0.0f;
    float minStrokeLength = 0.0f;
    float maxStrokeLength = 0.0f;
    float stepLength = 0.0f;
    float lengthTolerance = 0.001f;
    float smallLength = 1e-6f;
    float stallLength = 0.0f;
    Lengths lengths;

    // The output arrays of the computation.
    std::vector<SbVec3f>* strokeCoordinates = nullptr;
    std::vector<int32_t>* strokeIndices = nullptr;
    std::vector<HeTriangle*>* strokeTriangles = nullptr;
    std::vector<float>* strokeTaper = nullptr;

    // Safety bounds of one computation, from the model's size and the lengths: no run can loop
    // forever on a degenerate input.
    std::size_t passBudget = 1000000; // tracing passes left for the whole computation
    std::size_t maxStrokes = 1000000;
    std::size_t maxSeeds = 1000000;
    std::size_t maxCrossings = 4096;

    std::deque<StreamlineSeed*> seedQueue;

    // The frame of a triangle from a small cache: look-aheads start from the same triangle
    // three times a step.
    const TriangleFrame& frameOf(HeTriangle* triangle) const;
    static constexpr int frameCacheBits = 12;
    static constexpr std::size_t frameCacheSize = std::size_t(1) << frameCacheBits;
    mutable std::vector<TriangleFrame> frameCache;
    mutable std::vector<SbVec3f> foldScratch; // the look-ahead's fold normals
    // The collider of the accepted strokes, emptied after every computation, and that of the
    // stroke being traced, emptied after every stroke.
    std::unique_ptr<StrokeCollider> strokesCollider;
    std::unique_ptr<StrokeCollider> ownCollider;

    // Working lists of trace, emptied at the end of every call.
    std::deque<int32_t> indexSequence;
    std::vector<SbVec3f> createdPoints;
    std::deque<HeTriangle*> triangleSequence;
    std::vector<StreamlineSeed*> pendingSeeds;
    // The triangles one step crosses, each with the distance at which the step enters it.
    std::vector<std::pair<HeTriangle*, float>> stepPath;
};
