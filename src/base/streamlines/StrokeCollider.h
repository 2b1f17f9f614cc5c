#pragma once
// Keeps the segments of traced strokes so that the streamliner can ask cheaply whether a point
// lies within the radius of a stroke, and where a ray first comes that close.  The half-edge
// model is the spatial index: every segment is registered with each triangle that lies within the
// radius of it (a flood from the triangle where the segment starts), and queries look only at the
// segments registered with the triangle at hand, from the last registered to the first.
//
// The small lengths of the tests: the margins of the nearness and ray tests (at the ends and on
// the squared radius) are `nearMargin()`, a twentieth of the radius, so that the same strokes at
// any size collide alike.  Those of the plane measures are `tolerance()`: 0.001, or the near
// margin for radii below 0.02.  Segments shorter than `shortestSegment()` are not kept: the
// tolerance, or less when the strokes are traced in shorter steps.
#include "base/streamlines/TriangleCellMap.h"
#include "base/support/InlineList.h"
#include "base/support/MemoryPool.h"

#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <deque>
#include <unordered_set>
#include <utility>
#include <vector>

class HeTriangle;
class HeVertex;
class SbHeModelVz;

class StrokeCollider {
public:
    struct Segment {
        SbVec3f p0;
        SbVec3f p1;
        float length; // |p0 - p1| at creation, at least shortestSegment()
        int32_t strokeId;
    };
    // Most triangles hold a few segments: those stay in the list itself.
    using SegmentList = InlineList<Segment*, 4>;

    // shortest: the shortest segment kept; at most (and by default) the tolerance.
    explicit StrokeCollider(float radius, float shortest = -1.0f);
    // Empties the collider (as clear) and gives it a new radius and shortest segment, keeping
    // the storage of its lists.
    void reset(float radius, float shortest = -1.0f);
    ~StrokeCollider();
    StrokeCollider(const StrokeCollider&) = delete;
    StrokeCollider& operator=(const StrokeCollider&) = delete;

    // Adds the segment p0-p1 of stroke id, registered from B (the triangle of p1); a segment
    // shorter than shortestSegment() is not added.  Where the stroke bends at p0 (prev is the stroke
    // point before p0) a cross segment along the bisector of the bend closes the gap on its
    // outside, registered from A (the triangle of p0).  False when the segment was too short;
    // with keepShort, only a segment of length 0 is.
    bool add(const HeTriangle* A, const HeTriangle* B, const SbVec3f& p0, const SbVec3f& p1,
             int32_t id, const SbVec3f* prev = nullptr, bool keepShort = false);

    // Whether p lies within the radius of the segment: the cylinder about it, with flat ends
    // extended by nearMargin() beyond each end.
    bool isNear(const SbVec3f& p, const Segment& segment) const;

    // The first t >= 0 at which the ray P + t D (D of unit length) enters the cylinder of the
    // radius about the segment (flat end caps), and the surface normal there.  A ray starting
    // inside the cylinder gives no hit.
    bool rayCylinder(const SbVec3f& P, const SbVec3f& D, const Segment& segment, float& t,
                     SbVec3f& normal) const;

    // Registers the segment with `start` and with every triangle reached across an edge that
    // comes within the radius of it, once each.
    void insertIntoCells(const HeTriangle* start, Segment* segment);

    // The model whose triangles the segments are registered with (null: none known).  When it
    // has its flat links, insertIntoCells floods over them instead of over the half-edges; the
    // triangles registered are the same.
    void setModel(const SbHeModelVz* m) { model = m; }

    // Moves the other collider's segments and cell lists into this one; a triangle listed by both
    // keeps this collider's segments first.
    void absorb(StrokeCollider& other);

    // Registers this collider's segments, all of stroke id, in the other's cell lists instead of
    // its own (null: its own again), after emptying it.  Absorbing it into the other then only
    // hands over the segments; clearing it takes them off the other's lists again.  So a stroke
    // being traced is registered once, and the other collider's queries see it among its own
    // segments, told apart by the id.
    void registerWith(StrokeCollider* other, int32_t id);

    // Returns every segment to the pool and empties the cells.
    void clear();

    // The segments registered with the triangle, or null.
    const SegmentList* cell(const HeTriangle* triangle) const;
    // isNear against the segments registered with the triangle.
    bool nearAny(const SbVec3f& p, const HeTriangle* triangle) const;

    float tolerance() const { return eps; }
    float nearMargin() const { return margin; }
    float shortestSegment() const { return shortest; }

    // Nearest-neighbour searches for the taper of a stroke vertex P of triangle T.  Each floods
    // from T over the triangles whose edges come within the search radius of P, examining the
    // segments registered with them; every edge is crossed at most once, so a search ends after
    // visiting each triangle at most three times.  Each result starts at r and only falls.

    // The distance from P to the nearest segment of a stroke with an id below k (accepted before
    // stroke k), at most r.  The search sphere shrinks to the best distance found.
    float nearestDistanceSphere(const HeTriangle* T, const SbVec3f& P, float r, int32_t k) const;
    // As nearestDistanceSphere, but measured in the plane through P with unit normal t (the
    // stroke's direction): where a segment crosses that plane, or, for a segment lying in it,
    // its distance.  The search sphere keeps radius r.
    float nearestDistancePlane(const HeTriangle* T, const SbVec3f& P, const SbVec3f& t, float r,
                               int32_t k) const;
    // The mean of the nearest plane distances on the two sides of the stroke (side t x T's
    // normal), over the segments of every stroke other than k; a side without a segment within r
    // counts as r.
    float nearestDistancePlaneAverage(const HeTriangle* T, const SbVec3f& P, const SbVec3f& t,
                                      float r, int32_t k) const;

    // The distance from P to the segment in the plane through P with unit normal t, and the
    // vector w from P towards it there, as the plane measures take them: where the segment
    // crosses the plane between its ends (eps beyond them at most), or, for a segment lying in
    // the plane (within eps), its distance.  False when the segment gives no distance.
    static bool planeDistance(const Segment& segment, const SbVec3f& P, const SbVec3f& t, float eps, float& d,
                              SbVec3f& w);

    // Whether the search of radius r around P from T (as the measures above search) examines
    // the segment: true when a search from T, over the edges that one crosses, reaches a
    // triangle listing it within `budget` triangles; false when it does not (or not that soon).
    bool examines(const HeTriangle* T, const SbVec3f& P, float r, const Segment* segment, int budget) const;

    // Where the ray O + t E (E of unit length) meets the sphere about C with squared radius r2:
    // the entry point for O outside, the exit point for O inside.  False when it misses or the
    // sphere lies behind O.
    static bool raySphere(const SbVec3f& O, const SbVec3f& E, const SbVec3f& C, float r2, float& t);

    TriangleCellMap<SegmentList> cells; // triangle -> the segments registered with it
    std::vector<Segment*> ownedSegments; // in creation order
    std::deque<SbVec3f> polyline;               // the stroke being traced, end to end
    std::deque<HeTriangle*> polylineTriangles;  // the triangle of each polyline point
    float radius;
    float radiusSq;

    static MemoryPool<Segment> segPool;

private:
    // The flood of the searches: examine(segment) for every segment registered with a triangle
    // reached, from the last registered to the first; r is read afresh at every edge, so the
    // measure may shrink it.  Each triangle is examined once, each edge tested at most twice.
    template <class Examine>
    void searchAround(const HeTriangle* T, const SbVec3f& P, const float& r, Examine examine) const;

    // Whether the searches cross from a triangle into its neighbour over the edge from b (the
    // half-edge's origin) to a: an end lies inside the sphere about P with squared radius r2, or
    // the edge passes through it.
    static bool searchCrosses(const SbVec3f& a, const SbVec3f& b, const SbVec3f& P, float r2);

    // isNear and rayCylinder with the segment's unit direction u given.
    bool near(const SbVec3f& p, const Segment& segment, const SbVec3f& u) const;
    bool ray(const SbVec3f& P, const SbVec3f& D, const Segment& segment, const SbVec3f& u, float& t,
             SbVec3f& normal) const;

    float eps;
    float margin;
    float shortest;
    const SbHeModelVz* model = nullptr; // whose links the floods may use
    StrokeCollider* shared = nullptr; // whose lists hold this collider's segments, if not its own
    int32_t sharedId = -1;
    std::vector<const HeTriangle*> touched; // the shared lists this collider's segments entered
    // Scratch of the floods, shared by every collider (floods never run at the same time) and
    // kept from one computation to the next, so that no flood allocates once the arrays fit the
    // model.  insertIntoCells probes every vertex once per flood: where it lies along the segment
    // and whether it is near.
    struct VertexProbe {
        const HeVertex* vertex = nullptr;
        std::uint32_t stamp = 0; // the flood that probed it
        float tau = 0.0f;        // position along the segment
        bool near = false;
    };
    static std::vector<const HeTriangle*> floodStack;
    static std::vector<std::int32_t> floodIndexStack; // by triangle position, over the links
    static std::vector<VertexProbe> vertexProbes; // by vertex index
    static std::uint32_t floodStamp;
    // A triangle reached again through another edge would have nothing new to give: the stamps,
    // by triangle index, mark the triangles a flood (a search, or insertIntoCells) has reached,
    // and the edges into them are not tested again.  A flood crosses only the partner edges of
    // one model, so an index stands for one triangle within a flood.
    static std::vector<std::uint32_t> reachStamp;
    static std::uint32_t searchStamp;
    static std::unordered_set<const HeTriangle*> reachedUnindexed; // triangles without an index
    // Starts a flood: no triangle reached yet.
    static void beginReach();
    // Marks the triangle reached by the current flood; false when it was already.
    static bool reach(const HeTriangle* triangle);
    // Whether the current flood has reached the triangle.
    static bool reached(const HeTriangle* triangle);
};
