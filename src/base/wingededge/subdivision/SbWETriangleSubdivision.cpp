#include "base/wingededge/subdivision/SbWETriangleSubdivision.h"

#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWEObject.h"
#include "base/wingededge/SbWEVertexFlags.h"
#include "base/wingededge/subdivision/SbWEButterflyMask.h"
#include "base/wingededge/subdivision/SbWEEdgeSplit.h"
#include "base/wingededge/subdivision/SbWELoopMask.h"
#include "base/wingededge/subdivision/SbWESubdivisionScheme.h"
#include "base/wingededge/subdivision/SbWETriangleSplit.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint32_t stepVertexMarks =
    SbWEVertexFlags::SUBDIVISION_MARK | SbWEVertexFlags::ON_SHARP_EDGE | SbWEVertexFlags::UNREFINED;
constexpr std::uint32_t stepEdgeMarks =
    SbWEEdgeFlags::SUBDIVISION_BORDER | SbWEEdgeFlags::SHARP | SbWEEdgeFlags::NOT_SPLIT;

bool marked(const SbWEFace* f)
{
    return f && (f->flags & SbWEFaceFlags::MARKED);
}

} // namespace

void SbWETriangleSubdivision::step(SbWEObject& object, std::int32_t scheme, bool smoothing, bool adaptive)
{
    Scratch scratch;
    step(object, scheme, smoothing, adaptive, scratch);
}

void SbWETriangleSubdivision::step(SbWEObject& object, std::int32_t scheme, bool smoothing, bool adaptive,
                                   Scratch& scratch)
{
    const bool loop = scheme == SbWESubdivisionScheme::LOOP;
    const std::int32_t V = object.numVertices;
    const std::int32_t E = object.numEdges;
    const std::int32_t F = object.numFaces;
    std::int32_t nextVertex = V, nextEdge = E, nextFace = F;
    // Every record the step creates is appended, so the records met up to these were there
    // before it.
    SbWEVertex* lastVertex = object.vertices.empty() ? nullptr : &object.vertices.back();
    SbWEEdge* lastEdge = object.edges.empty() ? nullptr : &object.edges.back();
    SbWEFace* lastFace = object.faces.empty() ? nullptr : &object.faces.back();

    // Marks: borders, and in an adaptive step what is not refined; then the edge points, by edge
    // id, which read only their own edge's marks.
    for (SbWEVertex& v : object.vertices)
        v.flags = (v.flags & ~stepVertexMarks) | (adaptive ? SbWEVertexFlags::UNREFINED : 0u);
    // Every entry below E is written before it is read (ids are list positions).
    std::vector<SbVec3f>& edgePoint = scratch.edgePoint;
    edgePoint.resize(std::size_t(E > 0 ? E : 0));
    SbWEButterflyMask& butterfly = scratch.butterfly;
    if (smoothing && !loop)
        butterfly.prepare(object);
    for (SbWEEdge& e : object.edges) {
        if (!e.face1 || !e.face2)
            e.flags |= SbWEEdgeFlags::SUBDIVISION_BORDER;
        if (adaptive) {
            if (!marked(e.face1) && !marked(e.face2)) {
                e.flags |= SbWEEdgeFlags::NOT_SPLIT;
            } else {
                e.flags &= ~SbWEEdgeFlags::NOT_SPLIT;
                e.vertex1->flags &= ~SbWEVertexFlags::UNREFINED;
                e.vertex2->flags &= ~SbWEVertexFlags::UNREFINED;
            }
        }
        if (e.id < 0 || e.id >= E)
            continue;
        const SbVec3f mid = (e.vertex1->position + e.vertex2->position) * 0.5f;
        SbVec3f& p = edgePoint[e.id];
        if (!smoothing) {
            p = mid;
        } else if (loop) {
            p = e.flags & (SbWEEdgeFlags::SUBDIVISION_BORDER | SbWEEdgeFlags::SHARP | SbWEEdgeFlags::NOT_SPLIT)
                    ? mid
                    : SbWELoopMask::edgePoint(e);
        } else if (!(e.flags & (SbWEEdgeFlags::SUBDIVISION_BORDER | SbWEEdgeFlags::NOT_SPLIT))) {
            p = butterfly.edgePoint(e);
        } else {
            // Along a border the four-point rule takes the neighbouring border edges, found
            // through the border wings on the missing side.
            const int side = !e.face1 ? 1 : !e.face2 ? 2 : marked(e.face1) ? 1 : 2;
            p = SbWEButterflyMask::borderPoint(e, side);
        }
    }

    // New positions of the initial vertices (Loop with smoothing; Butterfly interpolates).
    std::vector<SbVec3f>& moved = scratch.moved;
    moved.clear();
    const bool move = smoothing && loop;
    if (move) {
        const double alpha6 = SbWELoopMask::alpha(6);
        auto isCrease = [](const SbWEEdge* e) {
            return (e->flags & (SbWEEdgeFlags::SUBDIVISION_BORDER | SbWEEdgeFlags::SHARP)) != 0;
        };
        moved.reserve(std::size_t(V > 0 ? V : 0));
        for (const SbWEVertex& v : object.vertices) {
            if (v.id >= V)
                break;
            moved.push_back(adaptive && (v.flags & SbWEVertexFlags::UNREFINED)
                                ? v.position
                                : SbWELoopMask::vertexPoint(v, alpha6, isCrease));
        }
    }

    // Edge split at the edge points of the edges to refine.
    std::vector<SbWEEdge*>& halfOf = scratch.halfOf;
    halfOf.assign(edgePoint.size(), nullptr);
    for (SbWEEdge* e = object.edges.empty() ? nullptr : &object.edges.front(); e && e->id < E;
         e = object.edges.next(e)) {
        if (e->id < 0 || (adaptive && (e->flags & SbWEEdgeFlags::NOT_SPLIT)))
            continue;
        SbWEVertex* m = object.vertices.push_back(new SbWEVertex);
        m->id = nextVertex++;
        m->objectId = object.objectId;
        m->position = edgePoint[e->id];
        SbWEEdge* half = SbWEEdgeSplit::split(object, e, m, nextEdge++);
        // The second half leaves the step as its first half will (nothing reads its marks).
        half->flags &= ~stepEdgeMarks;
        half->objectId = object.objectId;
        halfOf[e->id] = half;
    }

    // Face split: marked (or, without adaptivity, all) faces into four, their neighbours partly.
    SbWETriangleSplit& splitter = scratch.splitter;
    auto isEdgePoint = [V](const SbWEVertex* v) { return v->id >= V; };
    auto untouched = [](const SbWEFace* f) {
        return std::all_of(f->edges.begin(), f->edges.end(),
                           [](const SbWEEdge* e) { return (e->flags & SbWEEdgeFlags::NOT_SPLIT) != 0; });
    };
    for (SbWEFace* f = object.faces.empty() ? nullptr : &object.faces.front(); f && f->id < F;
         f = object.faces.next(f)) {
        if (adaptive && !marked(f) && untouched(f))
            continue; // no edge of it was split: it stays as it is
        const bool split = !adaptive || marked(f) ? splitter.splitFull(object, f, isEdgePoint, nextEdge, nextFace)
                                                  : splitter.splitPartly(object, f, isEdgePoint, nextEdge, nextFace);
        if (!split)
            SbWEEdgeSplit::restoreFaceLists(f, halfOf); // a broken face stays, as a polygon
    }

    // The initial vertices take their new positions, the step's marks go and every record
    // carries the object's id.  The records made in this step were born so: only the earlier
    // ones need the pass.
    std::size_t i = 0;
    for (SbWEVertex* v = lastVertex ? &object.vertices.front() : nullptr; v; v = object.vertices.next(v)) {
        if (i < moved.size())
            v->position = moved[i++];
        v->flags &= ~stepVertexMarks;
        v->objectId = object.objectId;
        if (v == lastVertex)
            break;
    }
    for (SbWEEdge* e = lastEdge ? &object.edges.front() : nullptr; e; e = object.edges.next(e)) {
        e->flags &= ~stepEdgeMarks;
        e->objectId = object.objectId;
        if (e == lastEdge)
            break;
    }
    for (SbWEFace* f = lastFace ? &object.faces.front() : nullptr; f; f = object.faces.next(f)) {
        f->objectId = object.objectId;
        if (f == lastFace)
            break;
    }
    object.numVertices = nextVertex;
    object.numEdges = nextEdge;
    object.numFaces = nextFace;
}
