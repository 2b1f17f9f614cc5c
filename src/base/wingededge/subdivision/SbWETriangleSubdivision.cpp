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
#include <utility>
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

// The records of a list in id order: sorted by the ids beside them, so the sort does not chase
// the pointers.
template <class Record>
void inIdOrder(std::vector<std::pair<std::int32_t, Record*>>& keyed, std::vector<Record*>& list)
{
    std::sort(keyed.begin(), keyed.end());
    list.clear();
    list.reserve(keyed.size());
    for (const auto& k : keyed)
        list.push_back(k.second);
}

// A face that stays as it is after a failed split: the second halves of its split edges join
// its list, as SbWEEdgeSplit::restoreFaceLists does by edge id (here looked up in the region's
// id-ordered edges).
void restoreFaceList(SbWEFace* f, const std::vector<SbWEEdge*>& splitEdges, const std::vector<SbWEEdge*>& halves)
{
    const std::size_t listed = f->edges.size();
    for (std::size_t i = 0; i < listed; ++i) {
        const SbWEEdge* e = f->edges[i];
        const auto at = std::lower_bound(splitEdges.begin(), splitEdges.end(), e,
                                         [](const SbWEEdge* a, const SbWEEdge* b) { return a->id < b->id; });
        if (at != splitEdges.end() && (*at)->id == e->id)
            f->edges.push_back(halves[std::size_t(at - splitEdges.begin())]);
    }
}

// The records made before a step: the list heads up to the last record then.
struct EarlierRecords {
    explicit EarlierRecords(SbWEObject& object)
        : lastVertex(object.vertices.empty() ? nullptr : &object.vertices.back()),
          lastEdge(object.edges.empty() ? nullptr : &object.edges.back()),
          lastFace(object.faces.empty() ? nullptr : &object.faces.back())
    {
    }
    SbWEVertex* lastVertex;
    SbWEEdge* lastEdge;
    SbWEFace* lastFace;
};

// The step's marks go from the earlier records and every one of them carries the object's id
// (the records a step makes are born so); vertices take the positions in moved, in list order.
void cleanEarlierRecords(SbWEObject& object, const EarlierRecords& earlier, const std::vector<SbVec3f>& moved)
{
    std::size_t i = 0;
    for (SbWEVertex* v = earlier.lastVertex ? &object.vertices.front() : nullptr; v; v = object.vertices.next(v)) {
        if (i < moved.size())
            v->position = moved[i++];
        v->flags &= ~stepVertexMarks;
        v->objectId = object.objectId;
        if (v == earlier.lastVertex)
            break;
    }
    for (SbWEEdge* e = earlier.lastEdge ? &object.edges.front() : nullptr; e; e = object.edges.next(e)) {
        e->flags &= ~stepEdgeMarks;
        e->objectId = object.objectId;
        if (e == earlier.lastEdge)
            break;
    }
    for (SbWEFace* f = earlier.lastFace ? &object.faces.front() : nullptr; f; f = object.faces.next(f)) {
        f->objectId = object.objectId;
        if (f == earlier.lastFace)
            break;
    }
}

// An edge point vertex and the second half of its edge, both carrying the object's id; the
// half leaves the step as its first half will (nothing reads its marks).
SbWEEdge* splitAt(SbWEObject& object, SbWEEdge* e, const SbVec3f& point, std::int32_t& nextVertex,
                  std::int32_t& nextEdge)
{
    SbWEVertex* m = object.vertices.push_back(new SbWEVertex);
    m->id = nextVertex++;
    m->objectId = object.objectId;
    m->position = point;
    SbWEEdge* half = SbWEEdgeSplit::split(object, e, m, nextEdge++);
    half->flags &= ~stepEdgeMarks;
    half->objectId = object.objectId;
    return half;
}

// Records between a loop's current one and the one whose references the cache is asked for.
constexpr int lookAhead = 8;

// Asks the cache for a record that a later iteration reads and writes (a no-op for null).
inline void prefetchForWrite(const void* p)
{
    __builtin_prefetch(p, 1, 3);
}

bool isBorder(const SbWEEdge& e)
{
    return (e.flags & SbWEEdgeFlags::SUBDIVISION_BORDER) || !e.face1 || !e.face2;
}

void uniformStep(SbWEObject& object, bool loop, bool smoothing, SbWETriangleSubdivision::Scratch& scratch)
{
    const std::int32_t V = object.numVertices;
    const std::int32_t E = object.numEdges;
    const std::int32_t F = object.numFaces;
    std::int32_t nextVertex = V, nextEdge = E, nextFace = F;
    // Every record the step creates is appended, so the records met up to these were there
    // before it.
    const EarlierRecords earlier(object);
    scratch.cleanObject = nullptr;

    // Marks: borders; then the edge points, by edge id, which read only their own edge's marks.
    for (SbWEVertex& v : object.vertices)
        v.flags &= ~stepVertexMarks;
    // Every entry below E is written before it is read (ids are list positions).
    std::vector<SbVec3f>& edgePoint = scratch.edgePoint;
    edgePoint.resize(std::size_t(E > 0 ? E : 0));
    SbWEButterflyMask& butterfly = scratch.butterfly;
    if (smoothing && !loop)
        butterfly.prepare(object);
    for (SbWEEdge& e : object.edges) {
        if (!e.face1 || !e.face2)
            e.flags |= SbWEEdgeFlags::SUBDIVISION_BORDER;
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
    if (smoothing && loop) {
        const double alpha6 = SbWELoopMask::alpha(6);
        auto isCrease = [](const SbWEEdge* e) {
            return (e->flags & (SbWEEdgeFlags::SUBDIVISION_BORDER | SbWEEdgeFlags::SHARP)) != 0;
        };
        moved.reserve(std::size_t(V > 0 ? V : 0));
        for (const SbWEVertex& v : object.vertices) {
            if (v.id >= V)
                break;
            moved.push_back(SbWELoopMask::vertexPoint(v, alpha6, isCrease));
        }
    }

    // Edge split at the edge points.  Each split rewires records scattered over the pools (the
    // far end, the wings); the cache is asked for those of the edge some places ahead.
    std::vector<SbWEEdge*>& halfOf = scratch.halfOf;
    halfOf.assign(edgePoint.size(), nullptr);
    SbWEEdge* edgeAhead = object.edges.empty() ? nullptr : &object.edges.front();
    for (int i = 0; i < lookAhead && edgeAhead; ++i)
        edgeAhead = object.edges.next(edgeAhead);
    for (SbWEEdge* e = object.edges.empty() ? nullptr : &object.edges.front(); e && e->id < E;
         e = object.edges.next(e)) {
        if (edgeAhead) {
            prefetchForWrite(edgeAhead->vertex2);
            prefetchForWrite(edgeAhead->prev1);
            prefetchForWrite(edgeAhead->next2);
            edgeAhead = object.edges.next(edgeAhead);
        }
        if (e->id < 0)
            continue;
        halfOf[e->id] = splitAt(object, e, edgePoint[e->id], nextVertex, nextEdge);
    }

    // Face split: every face into four.
    SbWETriangleSplit& splitter = scratch.splitter;
    auto isEdgePoint = [V](const SbWEVertex* v) { return v->id >= V; };
    for (SbWEFace* f = object.faces.empty() ? nullptr : &object.faces.front(); f && f->id < F;
         f = object.faces.next(f))
        if (!splitter.splitFull(object, f, isEdgePoint, nextEdge, nextFace))
            SbWEEdgeSplit::restoreFaceLists(f, halfOf); // a broken face stays, as a polygon

    // The initial vertices take their new positions, the step's marks go and every record
    // carries the object's id.
    cleanEarlierRecords(object, earlier, moved);
    object.numVertices = nextVertex;
    object.numEdges = nextEdge;
    object.numFaces = nextFace;
}

// Whether the records are still as the scratch's last step left them: clean of the step's
// marks and carrying the object's id.
bool leftClean(const SbWEObject& object, const SbWETriangleSubdivision::Scratch& scratch)
{
    return scratch.cleanObject == &object && scratch.cleanLengths[0] == object.vertices.size() &&
           scratch.cleanLengths[1] == object.edges.size() && scratch.cleanLengths[2] == object.faces.size() &&
           scratch.cleanCounters[0] == object.numVertices && scratch.cleanCounters[1] == object.numEdges &&
           scratch.cleanCounters[2] == object.numFaces;
}

void rememberClean(const SbWEObject& object, SbWETriangleSubdivision::Scratch& scratch)
{
    scratch.cleanObject = &object;
    scratch.cleanLengths[0] = object.vertices.size();
    scratch.cleanLengths[1] = object.edges.size();
    scratch.cleanLengths[2] = object.faces.size();
    scratch.cleanCounters[0] = object.numVertices;
    scratch.cleanCounters[1] = object.numEdges;
    scratch.cleanCounters[2] = object.numFaces;
}

// The adaptive step: the edges of the marked faces are split, the marked faces into four and
// the faces beside them partly.  It walks the whole object only to find the marked faces (and,
// when the records may carry stale marks, to clear them); everything else is confined to the
// region.  The records are made in the order of the whole-object walk (edges and faces by id).
void adaptiveStep(SbWEObject& object, bool loop, bool smoothing, SbWETriangleSubdivision::Scratch& scratch)
{
    const std::int32_t V = object.numVertices;
    const std::int32_t E = object.numEdges;
    const std::int32_t F = object.numFaces;
    std::int32_t nextVertex = V, nextEdge = E, nextFace = F;
    const EarlierRecords earlier(object);
    const bool clean = leftClean(object, scratch);
    if (!clean)
        for (SbWEVertex& v : object.vertices)
            v.flags &= ~stepVertexMarks;

    // Region: the edges of the marked faces in id order, their ends, the faces on either side
    // (each listed once, by the step's region marks).
    auto& edgeKeys = scratch.edgeKeys;
    edgeKeys.clear();
    for (SbWEFace& f : object.faces)
        if (f.flags & SbWEFaceFlags::MARKED)
            for (SbWEEdge* e : f.edges)
                if (e->id >= 0 && e->id < E && !(e->flags & SbWEEdgeFlags::IN_REGION)) {
                    e->flags |= SbWEEdgeFlags::IN_REGION;
                    edgeKeys.emplace_back(e->id, e);
                }
    std::vector<SbWEEdge*>& splitEdges = scratch.splitEdges;
    inIdOrder(edgeKeys, splitEdges);
    std::vector<SbWEVertex*>& refined = scratch.refined;
    auto& faceKeys = scratch.faceKeys;
    refined.clear();
    faceKeys.clear();
    for (SbWEEdge* e : splitEdges) {
        e->flags &= ~SbWEEdgeFlags::IN_REGION;
        for (SbWEVertex* v : {e->vertex1, e->vertex2})
            if (!(v->flags & SbWEVertexFlags::SUBDIVISION_MARK)) {
                v->flags |= SbWEVertexFlags::SUBDIVISION_MARK;
                refined.push_back(v);
            }
        for (SbWEFace* f : {e->face1, e->face2})
            if (f && f->id >= 0 && f->id < F && !(f->flags & SbWEFaceFlags::IN_REGION)) {
                f->flags |= SbWEFaceFlags::IN_REGION;
                faceKeys.emplace_back(f->id, f);
            }
    }
    std::vector<SbWEFace*>& splitFaces = scratch.splitFaces;
    inIdOrder(faceKeys, splitFaces);

    // Edge points, read before anything moves.  Along a border the four-point rule takes the
    // neighbouring border edges, found through the border wings on the missing side.
    std::vector<SbVec3f>& edgePoint = scratch.edgePoint;
    edgePoint.resize(splitEdges.size());
    SbWEButterflyMask& butterfly = scratch.butterfly;
    butterfly.forget(); // walks around the ends of the few edges instead
    for (std::size_t i = 0; i < splitEdges.size(); ++i) {
        const SbWEEdge& e = *splitEdges[i];
        const SbVec3f mid = (e.vertex1->position + e.vertex2->position) * 0.5f;
        if (!smoothing)
            edgePoint[i] = mid;
        else if (loop)
            edgePoint[i] = isBorder(e) || (e.flags & SbWEEdgeFlags::SHARP) ? mid : SbWELoopMask::edgePoint(e);
        else if (!isBorder(e))
            edgePoint[i] = butterfly.edgePoint(e);
        else
            edgePoint[i] = SbWEButterflyMask::borderPoint(e, !e.face1 ? 1 : !e.face2 ? 2 : marked(e.face1) ? 1 : 2);
    }

    // New positions of the refined vertices (Loop with smoothing; Butterfly interpolates).
    std::vector<SbVec3f>& moved = scratch.moved;
    moved.clear();
    const bool move = smoothing && loop;
    if (move) {
        const double alpha6 = SbWELoopMask::alpha(6);
        auto isCrease = [](const SbWEEdge* e) { return isBorder(*e) || (e->flags & SbWEEdgeFlags::SHARP); };
        for (const SbWEVertex* v : refined)
            moved.push_back(v->id < V ? SbWELoopMask::vertexPoint(*v, alpha6, isCrease) : v->position);
    }

    // Edge split at the edge points, in id order.
    std::vector<SbWEEdge*>& halves = scratch.halves;
    halves.clear();
    for (std::size_t i = 0; i < splitEdges.size(); ++i)
        halves.push_back(splitAt(object, splitEdges[i], edgePoint[i], nextVertex, nextEdge));

    // Face split, in id order: marked faces into four, their neighbours partly.
    SbWETriangleSplit& splitter = scratch.splitter;
    auto isEdgePoint = [V](const SbWEVertex* v) { return v->id >= V; };
    for (SbWEFace* f : splitFaces) {
        const bool split = marked(f) ? splitter.splitFull(object, f, isEdgePoint, nextEdge, nextFace)
                                     : splitter.splitPartly(object, f, isEdgePoint, nextEdge, nextFace);
        if (!split)
            restoreFaceList(f, splitEdges, halves); // a broken face stays, as a polygon
    }

    // The refined vertices take their new positions and lose the step's mark.  The faces the
    // step changed: the split ones, the earlier ones around the refined vertices (which moved)
    // and the new ones.
    std::vector<SbWEFace*>& changed = scratch.changedFaces;
    changed.clear();
    changed.reserve(splitFaces.size() + 2 * refined.size() + std::size_t(nextFace - F));
    changed.insert(changed.end(), splitFaces.begin(), splitFaces.end());
    for (std::size_t i = 0; i < refined.size(); ++i) {
        SbWEVertex* v = refined[i];
        if (move)
            v->position = moved[i];
        v->flags &= ~SbWEVertexFlags::SUBDIVISION_MARK;
        for (const SbWEEdge* e : v->edges)
            for (SbWEFace* f : {e->face1, e->face2})
                if (f && f->id >= 0 && f->id < F && !(f->flags & SbWEFaceFlags::IN_REGION)) {
                    f->flags |= SbWEFaceFlags::IN_REGION;
                    changed.push_back(f);
                }
    }
    for (SbWEFace* f : changed)
        f->flags &= ~SbWEFaceFlags::IN_REGION;
    if (earlier.lastFace)
        for (SbWEFace* f = object.faces.next(earlier.lastFace); f; f = object.faces.next(f))
            changed.push_back(f);
    else
        for (SbWEFace& f : object.faces)
            changed.push_back(&f);

    // Records that may carry stale marks or another id lose them all, as in a uniform step.
    if (!clean)
        cleanEarlierRecords(object, earlier, {});
    object.numVertices = nextVertex;
    object.numEdges = nextEdge;
    object.numFaces = nextFace;
    rememberClean(object, scratch);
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
    if (adaptive)
        adaptiveStep(object, loop, smoothing, scratch);
    else
        uniformStep(object, loop, smoothing, scratch);
}
