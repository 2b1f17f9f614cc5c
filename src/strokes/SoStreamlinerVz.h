#pragma once
// Turns the flow field into pen strokes: on a GL render traversal, when the half-edge model or the
// flow field changed or `computed` was cleared, it traces evenly spaced streamlines over the
// model's surface (seeds at triangle centroids, each stroke traced both ways along the field
// until it comes within the separation of a stroke, leaves the mesh, crosses a sharp edge or
// reaches a limit, new seeds beside every accepted stroke), then publishes the strokes as the
// current line set with one triangle and one taper value per stroke vertex.  It replaces the
// incoming line set without reading it.
#include "base/streamlines/StreamlineSeed.h"
#include "base/streamlines/TriangleFrame.h"
#include "base/support/ChangeStamp.h"
#include "base/support/MemoryPool.h"

#include <Inventor/SbVec3f.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>
#include <Inventor/system/inttypes.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class HalfEdge;
class HeTriangle;
class HeVertex;
class SbFlowFieldVz;
class SbHeModelVz;
class SoState;
class StrokeCollider;

class SoStreamlinerVz : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoStreamlinerVz);

public:
    enum TaperMethod { TM_NONE = 0, TM_SPHERE = 1, TM_PLANE = 2, TM_PLANE_AVG = 3 };

    static void initClass();
    SoStreamlinerVz();

    SoSFBool doComputation;
    SoSFFloat seperationDist; // (spelled so in scene files)
    SoSFFloat probeDist;
    SoSFFloat sharpEdge;
    SoSFFloat maxBend;
    SoSFFloat minLength;
    SoSFFloat maxLength;
    SoSFFloat stepSize;
    SoSFEnum taperMethod;

    void GLRender(SoGLRenderAction* action) override;
    void doAction(SoAction* action) override;

    // Cleared by the application to force a recomputation.
    bool computed;

    // Tracing, on the model and flow field of the last traversal and the derived lengths of the
    // last computation.

    // v, or -v when it points away from reference.
    static SbVec3f alignTo(const SbVec3f& reference, const SbVec3f& v);
    // Spherical interpolation of unit vectors from a (f = 0) to b (f = 1).
    static SbVec3f slerp(const SbVec3f& a, const SbVec3f& b, float f);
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

    // The taper of a stroke vertex P of triangle T, with t the stroke's unit direction in T's
    // plane and k the index of its stroke among the strokes held by `strokes`: 1 where no
    // neighbouring stroke comes nearer than the probe distance, falling to
    // 1e-6 / (probe - separation) at the separation.  Sphere: the nearest earlier stroke;
    // plane: the nearest earlier stroke in the plane normal to t; plane average: the mean of
    // the nearest strokes on either side in that plane, whichever came first.
    float taperSphere(const SbVec3f& P, const SbVec3f& t, const HeTriangle* T, const StrokeCollider& strokes,
                      int32_t k) const;
    float taperPlane(const SbVec3f& P, const SbVec3f& t, const HeTriangle* T, const StrokeCollider& strokes,
                     int32_t k) const;
    float taperPlaneAverage(const SbVec3f& P, const SbVec3f& t, const HeTriangle* T,
                            const StrokeCollider& strokes, int32_t k) const;

    // Derived lengths of the last computation, in object units.
    float separation = 0.0f;
    float separationSq = 0.0f;
    float probe = 0.0f;
    float probeSq = 0.0f;
    float sharpCosine = 0.0f;
    float bendLimit = 0.0f; // degrees
    float minStrokeLength = 0.0f;
    float maxStrokeLength = 0.0f;
    float stepLength = 0.0f;

    // Progress rules of one stroke.  A direction ends after stallSteps steps in a row that each
    // move less than stallLength (a thousandth of the separation).  A stroke may take
    // progressPasses passes, and as many again each time one of its directions gets a
    // separation (in a straight line) from where it last did; sound strokes take a few dozen
    // passes for such a separation at most.
    static constexpr int stallSteps = 8;
    static constexpr std::size_t progressPasses = 256;
    float stallLength = 0.0f;

    // The output of the last computation, published by pointer.
    std::vector<SbVec3f> strokeCoordinates;
    std::vector<int32_t> strokeIndices;
    std::vector<HeTriangle*> strokeTriangles;
    std::vector<float> strokeTaper;

    static MemoryPool<StreamlineSeed> seedPool;

protected:
    ~SoStreamlinerVz() override;

    // Sets the derived lengths from the fields, the model's scale (its largest extent) and its
    // surface area.
    void deriveLengths(float scale, double area);
    // Seeds, traces and tapers the strokes of the current model and flow field.
    void compute();
    // One taper value per stroke vertex by the chosen method, from the strokes held by the
    // collider; strokeTaper stays empty for TM_NONE.
    void computeTaper(const StrokeCollider& strokes);

private:
    void publish(SoState* state);
    // The field's value, or the default (with a message) when it is not a finite number.
    float finiteValue(const SoSFFloat& field, const char* name, float defaultValue) const;
    // The taper of a vertex whose nearest neighbour lies at distance d (at most the probe).
    float taperFromDistance(float d) const;
    // The flow direction0 at a vertex, and at a corner of a triangle.
    SbVec3f flowOf(const HeVertex& vertex) const;
    SbVec3f flowAt(const HeTriangle& triangle, int corner) const;
    // The next triangle across exit edge h for direction D, or null when there is none (a
    // border, or D does not head out); sets `sharp` when the two faces meet too sharply.
    // `side` is h's number in T's frame (-1: unknown): with the model's links the neighbour and
    // the edge's ends are read from T's corners and links rather than through h's partner.
    // h may be null when the model has its links.
    HeTriangle* nextTriangle(HeTriangle* T, const HalfEdge* h, int side, const SbVec3f& D, bool& sharp) const;
    void releaseSeeds(std::deque<StreamlineSeed*>& seeds);

    std::deque<StreamlineSeed*> seedQueue;
    const SbHeModelVz* model = nullptr;
    const SbFlowFieldVz* flowField = nullptr;
    bool linked = false; // whether the model has its triangle links, for this computation
    ChangeStamp modelSeen = 0;
    ChangeStamp flowFieldSeen = 0;

    // Safety bounds of one computation, from the model's size and the derived lengths: no run
    // can loop forever on a degenerate input.
    std::size_t passBudget = 1000000; // tracing passes left for the whole computation
    std::size_t maxStrokes = 1000000;
    std::size_t maxSeeds = 1000000;
    std::size_t maxCrossings = 4096;
    std::size_t seedsTaken = 0;
    float lengthTolerance = 0.001f; // small lengths of the tests, relative to the separation
    float smallLength = 1e-6f;      // the shortest length that counts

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
