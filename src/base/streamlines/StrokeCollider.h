#pragma once
// Keeps the segments of traced strokes so that the streamliner can ask cheaply whether a point
// lies within the radius of a stroke, and where a ray first comes that close.  The half-edge
// model is the spatial index: every segment is registered with each triangle that lies within the
// radius of it (a flood from the triangle where the segment starts), and queries look only at the
// segments registered with the triangle at hand, from the last registered to the first.
//
// The small lengths of the tests (segments too short to keep, the margins at the ends and on the
// squared radius) are `tolerance()`: 0.001, or a twentieth of the radius for radii below 0.02, so
// that strokes on small models are still registered.
#include "base/streamlines/TriangleCellMap.h"
#include "base/support/MemoryPool.h"

#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

class HeTriangle;
class HeVertex;

class StrokeCollider {
public:
    struct Segment {
        SbVec3f p0;
        SbVec3f p1;
        float length; // |p0 - p1| at creation, at least tolerance()
        int32_t strokeId;
    };
    using SegmentList = std::vector<Segment*>;

    explicit StrokeCollider(float radius);
    ~StrokeCollider();
    StrokeCollider(const StrokeCollider&) = delete;
    StrokeCollider& operator=(const StrokeCollider&) = delete;

    // Adds the segment p0-p1 of stroke id, registered from B (the triangle of p1); a segment
    // shorter than tolerance() is not added.  Where the stroke bends at p0 (prev is the stroke
    // point before p0) a cross segment along the bisector of the bend closes the gap on its
    // outside, registered from A (the triangle of p0).
    void add(const HeTriangle* A, const HeTriangle* B, const SbVec3f& p0, const SbVec3f& p1,
             int32_t id, const SbVec3f* prev = nullptr);

    // Whether p lies within the radius of the segment: the cylinder about it, with flat ends
    // extended by tolerance() beyond each end.
    bool isNear(const SbVec3f& p, const Segment& segment) const;

    // The first t >= 0 at which the ray P + t D (D of unit length) enters the cylinder of the
    // radius about the segment (flat end caps), and the surface normal there.  A ray starting
    // inside the cylinder gives no hit.
    bool rayCylinder(const SbVec3f& P, const SbVec3f& D, const Segment& segment, float& t,
                     SbVec3f& normal) const;

    // Registers the segment with `start` and with every triangle reached across an edge that
    // comes within the radius of it.
    void insertIntoCells(const HeTriangle* start, Segment* segment);

    // Moves the other collider's segments and cell lists into this one; a triangle listed by both
    // keeps this collider's segments first.
    void absorb(StrokeCollider& other);

    // Returns every segment to the pool and empties the cells.
    void clear();

    // The segments registered with the triangle, or null.
    const SegmentList* cell(const HeTriangle* triangle) const;
    // isNear against the segments registered with the triangle.
    bool nearAny(const SbVec3f& p, const HeTriangle* triangle) const;

    float tolerance() const { return eps; }

    TriangleCellMap<SegmentList> cells; // triangle -> the segments registered with it
    std::vector<Segment*> ownedSegments; // in creation order
    std::deque<SbVec3f> polyline;               // the stroke being traced, end to end
    std::deque<HeTriangle*> polylineTriangles;  // the triangle of each polyline point
    float radius;
    float radiusSq;

    static MemoryPool<Segment> segPool;

private:
    // The crossed edges of one flood, each known by its two triangles (smaller first): an open
    // addressing set that is emptied by clearing only the slots it used.
    class EdgeSet {
    public:
        using Key = std::pair<const HeTriangle*, const HeTriangle*>;
        explicit EdgeSet(std::size_t sizeHint);
        bool contains(const Key& key) const;
        void insert(const Key& key);
        void clear();

    private:
        std::size_t slotOf(const Key& key) const;
        void grow();
        std::vector<Key> slots; // a null first triangle marks a free slot
        std::vector<std::size_t> used;
    };

    // isNear and rayCylinder with the segment's unit direction u given.
    bool near(const SbVec3f& p, const Segment& segment, const SbVec3f& u) const;
    bool ray(const SbVec3f& P, const SbVec3f& D, const Segment& segment, const SbVec3f& u, float& t,
             SbVec3f& normal) const;

    float eps;
    // Scratch of insertIntoCells, kept to avoid allocating per segment.
    struct VertexProbe {
        const HeVertex* vertex = nullptr;
        float tau = 0.0f; // position along the segment
        bool near = false;
    };
    std::vector<const HeTriangle*> floodStack;
    EdgeSet crossed;
    std::vector<std::uint32_t> vertexStamp; // by vertex index: the flood that probed it
    std::vector<VertexProbe> vertexProbes;
    std::uint32_t floodStamp = 0;
};
