#include "base/wingededge/SbWEObject.h"

#include "base/support/Warning.h"
#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWingedEdge.h"

#include "base/wingededge/SbWEConnector.h"
#include "base/wingededge/SbWEPolygonator.h"
#include "base/wingededge/SbWESharpEdges.h"
#include "base/wingededge/SbWESmoothing.h"
#include "base/wingededge/SbWETriangulator.h"
#include "base/wingededge/walkFaceRing.h"
#include "base/wingededge/subdivision/SbWECatmullClark.h"
#include "base/wingededge/subdivision/SbWEDooSabin.h"
#include "base/wingededge/subdivision/SbWEAdaptive.h"
#include "base/wingededge/subdivision/SbWESubdivision.h"
#include "base/wingededge/subdivision/SbWETriangleSubdivision.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// v scaled by the power of two that brings its largest component into [1, 2): exact, so every
// result computed from it (a direction, the sign of a product) is the one of v itself, without
// the overflow that squaring or multiplying components near 1e30 would bring.  Zero and
// non-finite vectors stay as they are.
SbVec3f powerOfTwoScaled(const SbVec3f& v)
{
    const float largest = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
    if (!(largest > 0.0f) || !std::isfinite(largest))
        return v;
    // For a normal largest component the exponent is in its bits, and multiplying by the exact
    // power of two rounds as ldexp does; the extremes take the library's route.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &largest, sizeof bits);
    const int exponent = int(bits >> 23) - 127;
    if (exponent > -127 && exponent < 127) {
        const std::uint32_t scaleBits = std::uint32_t(127 - exponent) << 23;
        float scale = 0.0f;
        std::memcpy(&scale, &scaleBits, sizeof scale);
        return SbVec3f(v[0] * scale, v[1] * scale, v[2] * scale);
    }
    const int e = std::ilogb(largest);
    return SbVec3f(std::ldexp(v[0], -e), std::ldexp(v[1], -e), std::ldexp(v[2], -e));
}

// The unit vector along v, zero for a zero or non-finite vector.
SbVec3f normalized(const SbVec3f& v)
{
    const SbVec3f s = powerOfTwoScaled(v);
    const float length = s.length();
    return length > 0.0f && std::isfinite(length) ? s / length : SbVec3f(0, 0, 0);
}

// a x b up to a positive factor, free of overflow: both scaled by powers of two first.
SbVec3f scaledCross(const SbVec3f& a, const SbVec3f& b)
{
    return powerOfTwoScaled(a).cross(powerOfTwoScaled(b));
}

bool isZero(const SbVec3f& v)
{
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

template <class List>
void removeAll(List& list, const SbWEEdge* edge)
{
    list.erase(std::remove(list.begin(), list.end(), edge), list.end());
}

// Mean of the normals of the faces around a vertex, each incident edge contributing its face1
// and its face2 when present; not normalised.  A vertex without faces keeps a zero normal.
SbVec3f meanFaceNormal(const SbWEVertex& v)
{
    SbVec3f sum(0, 0, 0);
    int contributions = 0;
    for (const SbWEEdge* e : v.edges) {
        if (e->face1) {
            sum += e->face1->normal;
            ++contributions;
        }
        if (e->face2) {
            sum += e->face2->normal;
            ++contributions;
        }
    }
    return contributions ? sum / float(contributions) : SbVec3f(0, 0, 0);
}

// A face's normal from its ring walk: the last three vertices it visits (zero with fewer).
void computeFaceNormal(SbWEFace& f)
{
    const SbWEVertex* last[3] = {nullptr, nullptr, nullptr};
    std::size_t k = 0;
    walkFaceRing(f, [&last, &k](const SbWEVertex* v) { last[k++ % 3] = v; });
    if (k < 3) {
        f.normal = SbVec3f(0, 0, 0);
        return;
    }
    const SbVec3f& a = last[(k - 3) % 3]->position;
    const SbVec3f& b = last[(k - 2) % 3]->position;
    const SbVec3f& c = last[(k - 1) % 3]->position;
    f.normal = normalized(scaledCross(c - b, a - b));
}

} // namespace

// Renumbering, appending, flags

void SbWEObject::renumberVertices()
{
    std::int32_t n = 0;
    for (SbWEVertex& v : vertices)
        v.id = n++;
    numVertices = n;
}

void SbWEObject::renumberEdges()
{
    std::int32_t n = 0;
    for (SbWEEdge& e : edges)
        e.id = n++;
    numEdges = n;
}

void SbWEObject::renumberFaces()
{
    std::int32_t n = 0;
    for (SbWEFace& f : faces)
        f.id = n++;
    numFaces = n;
}

void SbWEObject::renumber()
{
    renumberVertices();
    renumberEdges();
    renumberFaces();
}

SbWEVertex* SbWEObject::appendVertex(const SbWEVertex& vertex)
{
    SbWEVertex* v = vertices.push_back(vertex);
    v->id = numVertices++;
    return v;
}

SbWEEdge* SbWEObject::appendEdge(SbWEEdge* edge)
{
    SbWEEdge* e = edges.push_back(edge);
    e->id = numEdges++;
    return e;
}

SbWEFace* SbWEObject::appendFace(const SbWEFace& face)
{
    SbWEFace* f = faces.push_back(face);
    f->id = numFaces++;
    return f;
}

void SbWEObject::clearVertexFlags()
{
    for (SbWEVertex& v : vertices)
        v.flags = 0;
}

void SbWEObject::clearVertexFlags(std::uint32_t mask)
{
    for (SbWEVertex& v : vertices)
        v.flags &= ~mask;
}

void SbWEObject::clearEdgeFlags()
{
    for (SbWEEdge& e : edges)
        e.flags = 0;
}

void SbWEObject::clearEdgeFlags(std::uint32_t mask)
{
    for (SbWEEdge& e : edges)
        e.flags &= ~mask;
}

void SbWEObject::clearFaceFlags()
{
    for (SbWEFace& f : faces)
        f.flags = 0;
}

void SbWEObject::clearFlags()
{
    clearVertexFlags();
    clearEdgeFlags();
    clearFaceFlags();
}

void SbWEObject::stampObjectId()
{
    for (SbWEVertex& v : vertices)
        v.objectId = objectId;
    for (SbWEEdge& e : edges)
        e.objectId = objectId;
    for (SbWEFace& f : faces)
        f.objectId = objectId;
}

SbVec3f* SbWEObject::faceCentroidArray() const
{
    std::int32_t largest = -1;
    for (const SbWEFace& f : faces)
        largest = std::max(largest, f.id);
    SbVec3f* centroids = new SbVec3f[std::size_t(largest) + 1];
    for (const SbWEFace& f : faces)
        if (f.id >= 0)
            centroids[f.id] = f.centroid();
    return centroids;
}

// Mesh operations

void SbWEObject::weldVertices(double tolerance)
{
    SbWEConnector::weldVertices(*this, tolerance);
}

void SbWEObject::markSharpEdges(double angle)
{
    SbWESharpEdges::mark(*this, angle);
}

void SbWEObject::triangulate()
{
    SbWETriangulator::triangulate(*this);
}

void SbWEObject::polygonate(double angle)
{
    SbWEPolygonator::polygonate(*this, angle);
}

void SbWEObject::subdivideCatmullClark(std::int32_t steps, bool smoothing)
{
    SbWESubdivision::subdivideCatmullClark(*this, steps, smoothing);
}

void SbWEObject::subdivideDooSabin(std::int32_t steps)
{
    SbWESubdivision::subdivideDooSabin(*this, steps);
}

void SbWEObject::catmullClarkStep(bool smoothing)
{
    SbWECatmullClark::step(*this, smoothing);
}

void SbWEObject::dooSabinStep()
{
    SbWEDooSabin::step(*this);
}

void SbWEObject::subdivideLoop(std::int32_t steps)
{
    subdivideLoop(steps, true, false);
}

void SbWEObject::subdivideLoop(std::int32_t steps, bool smoothing, bool adaptive)
{
    subdivideLoop(steps, smoothing, adaptive, 0, 45.0, nullptr);
}

void SbWEObject::subdivideLoop(std::int32_t steps, bool smoothing, bool adaptive, std::int32_t criterion,
                               double threshold, const SbWEAdaptiveData* data)
{
    SbWESubdivision::subdivideLoop(*this, steps, smoothing, adaptive, criterion, threshold, data);
}

void SbWEObject::subdivideButterfly(std::int32_t steps)
{
    subdivideButterfly(steps, true, false);
}

void SbWEObject::subdivideButterfly(std::int32_t steps, bool smoothing, bool adaptive)
{
    subdivideButterfly(steps, smoothing, adaptive, 0, 45.0, nullptr);
}

void SbWEObject::subdivideButterfly(std::int32_t steps, bool smoothing, bool adaptive, std::int32_t criterion,
                                    double threshold, const SbWEAdaptiveData* data)
{
    SbWESubdivision::subdivideButterfly(*this, steps, smoothing, adaptive, criterion, threshold, data);
}

void SbWEObject::subdivisionStep(std::int32_t scheme, bool smoothing, bool adaptive)
{
    SbWETriangleSubdivision::step(*this, scheme, smoothing, adaptive);
}

void SbWEObject::markFacesByCriterion(std::int32_t criterion, double threshold, const SbWEAdaptiveData* data,
                                      std::int32_t step)
{
    SbWEAdaptive::markFacesByCriterion(*this, criterion, threshold, data, step);
}

void SbWEObject::smooth(std::int32_t steps, double speed)
{
    SbWESmoothing::smooth(*this, steps, speed);
}

void SbWEObject::smoothStep(double speed)
{
    SbWESmoothing::smoothStep(*this, speed);
}

// Construction

void SbWEObject::addTriangle(const SbVec3f position[3], const std::int32_t coordIndex[3],
                             const SbVec3f normal[3], int shared, SbWEFace*& previous,
                             std::vector<SbWEVertex*>* byCoordIndex, bool* pairHalves)
{
    const bool share = previous != nullptr && (shared == 0 || shared == 1) &&
                       int(previous->edges.size()) > shared;
    const bool pairing = pairHalves && *pairHalves;
    // A paired edge has two faces already; sharing it would make a third.
    if (pairing && share && (previous->edges[shared]->flags & SbWEEdgeFlags::TWINNED)) {
        *pairHalves = false;
        return;
    }
    SbWEVertex* corner[3] = {nullptr, nullptr, nullptr};
    SbWEEdge* edge[3] = {nullptr, nullptr, nullptr};
    SbWEEdge* sharedEdge = nullptr;
    SbWEEdge* sharedPrev1 = nullptr;
    SbWEEdge* sharedNext1 = nullptr;
    auto isNewCorner = [&](int i) { return !share || (i != shared && i != shared + 1); };
    auto isNewEdge = [&](int i) { return !share || i != shared; };

    // Vertices: one per corner that the shared edge does not bring along.
    for (int i = 0; i < 3; ++i) {
        if (!isNewCorner(i))
            continue;
        SbWEVertex** known = nullptr;
        if (byCoordIndex && coordIndex[i] >= 0 && std::size_t(coordIndex[i]) < byCoordIndex->size()) {
            known = &(*byCoordIndex)[std::size_t(coordIndex[i])];
            if (*known) {
                (*known)->normal += normal[i];
                corner[i] = *known;
                continue;
            }
        }
        SbWEVertex* v = vertices.push_back(new SbWEVertex);
        if (known)
            *known = v;
        v->id = coordIndex[i];
        v->position = position[i];
        v->normal = normal[i];
        corner[i] = v;
    }
    // The shared edge: the new triangle runs through it in the opposite direction.
    if (share) {
        sharedEdge = previous->edges[shared];
        edge[shared] = sharedEdge;
        corner[shared] = sharedEdge->vertex2;
        corner[shared + 1] = sharedEdge->vertex1;
        sharedPrev1 = sharedEdge->prev1;
        sharedNext1 = sharedEdge->next1;
    }
    // Edges: edge i runs from corner i to corner i + 1.  When pairing, the border half that an
    // earlier face left between the same corners, running the other way, becomes this face's
    // half too (it is the half that pairing afterwards would keep).
    bool fresh[3] = {false, false, false};
    bool twinned[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
        if (!isNewEdge(i))
            continue;
        if (pairing) {
            SbWEVertex* from = corner[i];
            SbWEVertex* to = corner[(i + 1) % 3];
            SbWEEdge* half = nullptr;
            bool pairable = true;
            for (SbWEEdge* e : from->edges) {
                if (!((e->vertex1 == from && e->vertex2 == to) || (e->vertex1 == to && e->vertex2 == from)))
                    continue;
                if ((e->flags & SbWEEdgeFlags::TWINNED) || (e->face2 == nullptr && half))
                    pairable = false; // a third half on one edge
                else if (e->face2 == nullptr)
                    half = e;
            }
            if (half && !(half->vertex1 == to && half->vertex2 == from))
                pairable = false; // both halves run the same way
            if (!pairable) {
                *pairHalves = false;
                return;
            }
            if (half) {
                edge[i] = half;
                twinned[i] = true;
                continue;
            }
        }
        SbWEEdge* e = edges.push_back(new SbWEEdge);
        e->id = SbWingedEdge::nextEdgeId++;
        edge[i] = e;
        fresh[i] = true;
    }

    SbWEFace* face = faces.push_back(new SbWEFace);
    face->id = SbWingedEdge::nextFaceId++;

    // Incident edge lists; a shared or paired edge is already in its two corners' lists.
    if (fresh[2])
        corner[0]->edges.push_back(edge[2]);
    if (fresh[0])
        corner[0]->edges.push_back(edge[0]);
    if (fresh[0])
        corner[1]->edges.push_back(edge[0]);
    if (fresh[1])
        corner[1]->edges.push_back(edge[1]);
    if (fresh[1])
        corner[2]->edges.push_back(edge[1]);
    if (fresh[2])
        corner[2]->edges.push_back(edge[2]);
    face->edges.assign(edge, edge + 3);

    // Every edge as a fresh edge of the new face: its cycle runs corner 0, corner 2, corner 1.
    // A paired half keeps its first face and takes the new one as its second.
    for (int i = 0; i < 3; ++i) {
        SbWEEdge* e = edge[i];
        if (twinned[i]) {
            e->face2 = face;
            e->next2 = edge[(i + 2) % 3];
            e->prev2 = edge[(i + 1) % 3];
            e->flags |= SbWEEdgeFlags::TWINNED;
            continue;
        }
        e->vertex1 = corner[i];
        e->vertex2 = corner[(i + 1) % 3];
        e->face1 = face;
        e->face2 = nullptr;
        e->next1 = e->prev2 = edge[(i + 2) % 3];
        e->prev1 = e->next2 = edge[(i + 1) % 3];
    }
    // The shared edge keeps its place in the previous face and becomes the new face's face2 edge.
    if (share) {
        SbWEEdge* s = sharedEdge;
        s->vertex1 = corner[shared + 1];
        s->vertex2 = corner[shared];
        s->face1 = previous;
        s->face2 = face;
        s->prev1 = sharedPrev1;
        s->next1 = sharedNext1;
        s->next2 = edge[(shared + 2) % 3];
        s->prev2 = edge[(shared + 1) % 3];
        s->flags |= SbWEEdgeFlags::SHARED_IN_PATCH;
    }

    // Right-hand normal of the walk corner 0, corner 2, corner 1.
    const SbVec3f d1 = position[1] - position[0];
    const SbVec3f d2 = position[2] - position[0];
    face->normal = isZero(d1) || isZero(d2) ? SbVec3f(0, 0, 0) : normalized(scaledCross(d2, d1));

    previous = face;
}

void SbWEObject::mergeDuplicateVertices()
{
    std::int32_t largest = -1;
    for (const SbWEVertex& v : vertices)
        largest = std::max(largest, v.id);
    // The representative of an id is the first vertex in list order that carries it.
    std::vector<SbWEVertex*> representative(std::size_t(largest + 1), nullptr);
    for (SbWEVertex& v : vertices)
        if (v.id >= 0 && !representative[v.id])
            representative[v.id] = &v;
    auto repOf = [&](SbWEVertex* v) {
        return v && v->id >= 0 ? representative[v->id] : v;
    };
    for (SbWEEdge& e : edges) {
        e.vertex1 = repOf(e.vertex1);
        e.vertex2 = repOf(e.vertex2);
    }
    // Duplicates hand their edges and normals to the representative and go.
    for (auto it = vertices.begin(); it != vertices.end();) {
        SbWEVertex& v = *it;
        SbWEVertex* rep = repOf(&v);
        if (rep == &v) {
            ++it;
            continue;
        }
        rep->edges.insert(rep->edges.end(), v.edges.begin(), v.edges.end());
        rep->normal += v.normal;
        it = vertices.erase(it);
    }
    std::int32_t n = 0;
    for (SbWEVertex& v : vertices) {
        v.id = n++;
        v.normal = normalized(v.normal);
    }
}

namespace {

// One face of the orientation flood fill: whether it is flipped and how far its edge loop got.
struct OrientFrame {
    SbWEFace* face;
    bool flip;
    std::size_t nextEdge;
};

// Marks a face visited and settles its edges; a flipped face is turned around.
void enterFace(SbWEFace* f, bool flip)
{
    f->flags |= SbWEFaceFlags::VISITED | (flip ? SbWEFaceFlags::FLIPPED : 0);
    if (!flip) {
        for (SbWEEdge* e : f->edges)
            e->flags |= SbWEEdgeFlags::SETTLED;
        return;
    }
    f->normal = -f->normal;
    for (SbWEEdge* e : f->edges) {
        if (!(e->flags & SbWEEdgeFlags::SETTLED)) {
            e->reverseEdge();
            e->flags |= SbWEEdgeFlags::SETTLED;
        }
    }
}

bool isVisited(const SbWEFace* f)
{
    return f->flags & SbWEFaceFlags::VISITED;
}

// Whether a patch's seed face keeps its cycle: the turn of its first two edges runs against the
// sum of its corners' vertex normals (a zero test flips).
bool seedCycleAgreesWithNormals(const SbWEFace& f)
{
    SbVec3f n(0, 0, 0);
    for (const SbWEEdge* e : f.edges) {
        if (e->vertex1)
            n += e->vertex1->normal;
        if (e->vertex2)
            n += e->vertex2->normal;
    }
    const SbWEEdge* first = f.edges.front();
    const bool isFace1 = first->face1 == &f;
    const SbWEVertex* p2 = isFace1 ? first->vertex2 : first->vertex1;
    const SbWEVertex* p1 = isFace1 ? first->vertex1 : first->vertex2;
    const SbWEEdge* second = isFace1 ? first->next1 : first->next2;
    const SbWEVertex* p3 = second && p1 ? second->otherEnd(p1->id) : nullptr;
    if (!p1 || !p2 || !p3)
        return false;
    return scaledCross(p2->position - p1->position, p3->position - p1->position).dot(powerOfTwoScaled(n)) < 0.0f;
}

// Depth-first orientation of everything reachable from a seed face, with an explicit stack that
// visits faces and edges in the same order as the recursive keep/flip pair: an edge shared within
// a strip hands the face's own decision on, a twin from another strip is kept when the two run
// in opposite directions and flipped otherwise.  `conflict` is set when a face of the same strip
// was already turned the other way (the patch cannot be oriented).
void orientFrom(SbWEFace* seed, bool flipSeed, const std::vector<SbWEEdge*>& twin,
                std::vector<OrientFrame>& stack, bool& conflict)
{
    stack.clear();
    enterFace(seed, flipSeed);
    stack.push_back({seed, flipSeed, 0});
    while (!stack.empty()) {
        OrientFrame& top = stack.back();
        if (top.nextEdge >= top.face->edges.size()) {
            stack.pop_back();
            continue;
        }
        SbWEFace* f = top.face;
        const bool flip = top.flip;
        SbWEEdge* e = f->edges[top.nextEdge++];
        SbWEFace* next = nullptr;
        bool nextFlip = flip;
        if (e->flags & SbWEEdgeFlags::SHARED_IN_PATCH) {
            SbWEFace* other = e->face1 && e->face1->id != f->id ? e->face1 : e->face2;
            if (other && !isVisited(other))
                next = other;
            else if (other && bool(other->flags & SbWEFaceFlags::FLIPPED) != flip)
                conflict = true;
        } else {
            if (flip)
                e->flags |= SbWEEdgeFlags::SETTLED;
            SbWEEdge* t = std::size_t(e->id) < twin.size() ? twin[e->id] : nullptr;
            if (t && t->face1 && !isVisited(t->face1)) {
                next = t->face1;
                nextFlip = e->vertex1 != t->vertex2;
            }
        }
        if (next) {
            enterFace(next, nextFlip);
            stack.push_back({next, nextFlip, 0}); // invalidates top
        }
    }
}

} // namespace

void SbWEObject::linkEdges()
{
    std::int32_t largestVertex = -1;
    for (const SbWEVertex& v : vertices)
        largestVertex = std::max(largestVertex, v.id);
    std::int32_t largestEdge = -1;
    for (const SbWEEdge& e : edges)
        largestEdge = std::max(largestEdge, e.id);

    // Twins: at every vertex, the border edges to each neighbour; two make a pair, three or
    // more are not a 2-manifold.  Both ends see the same pair; it is kept once, from the end met
    // first (ids are list positions here), where the linking below would take it anyway.  The
    // table of neighbours is indexed by vertex id and used by one vertex at a time.
    struct Neighbour {
        SbWEEdge* first = nullptr;
        SbWEEdge* second = nullptr;
        bool conflicting = false;
    };
    std::vector<Neighbour> neighbour(std::size_t(largestVertex + 1));
    std::vector<SbWEVertex*> met;
    std::vector<std::pair<SbWEEdge*, SbWEEdge*>> records;
    std::vector<char> recorded; // per vertex id: its pairs are in records
    recorded.assign(std::size_t(largestVertex + 1), 0);
    for (SbWEVertex& v : vertices) {
        met.clear();
        for (SbWEEdge* e : v.edges) {
            if (!e->isBorder())
                continue;
            SbWEVertex* w = e->otherEnd(v.id);
            if (!w || w->id < 0 || w->id > largestVertex)
                continue;
            Neighbour& n = neighbour[w->id];
            if (!n.first) {
                n.first = e;
                met.push_back(w);
            } else if (!n.second) {
                n.second = e;
            } else {
                n.conflicting = true;
            }
        }
        for (SbWEVertex* w : met) {
            Neighbour& n = neighbour[w->id];
            if (n.conflicting)
                warn(nullptr, "Error: This is not a 2-manifold!");
            else if (n.second && !recorded[w->id])
                records.emplace_back(n.first, n.second);
            n = Neighbour();
        }
        if (v.id >= 0 && v.id <= largestVertex)
            recorded[v.id] = 1;
    }
    std::vector<Neighbour>().swap(neighbour);
    std::vector<char>().swap(recorded);

    // Twin table, both ways, so that orientation spreads from either side of a pair.
    std::vector<SbWEEdge*> twin(std::size_t(largestEdge + 1), nullptr);
    for (const auto& [a, b] : records) {
        if (!b)
            continue;
        twin[a->id] = b;
        twin[b->id] = a;
    }

    // Orientation: each patch not reached yet is kept when its seed face's cycle agrees with
    // the given vertex normals and flipped otherwise (also when the test gives 0).
    std::vector<OrientFrame> stack;
    bool conflict = false;
    for (SbWEFace& f : faces) {
        if (isVisited(&f) || f.edges.empty())
            continue;
        const bool keep = seedCycleAgreesWithNormals(f);
        orientFrom(&f, !keep, twin, stack, conflict);
    }

    // The construction marks are done with.
    clearFlags();

    // Linking: A takes B's place in B's face, B goes.
    std::vector<SbWEEdge*>().swap(twin);
    std::vector<std::pair<SbWEEdge*, SbWEEdge*>> linked;
    bool unoriented = conflict;
    for (const auto& [a, b] : records) {
        if (!b)
            continue;
        if ((a->face1 && a->face2 && b->face1 && b->face2) || a->face2 || !b->face1)
            continue;
        SbWEFace* g = b->face1;
        a->face2 = g;
        a->prev2 = b->prev1;
        a->next2 = b->next1;
        removeAll(g->edges, b);
        g->edges.push_back(a);
        if (SbWEEdge* before = a->prev2) {
            if (before->vertex1 && a->vertex1 && before->vertex1->id == a->vertex1->id)
                before->next1 = a;
            else
                before->next2 = a;
        }
        if (SbWEEdge* after = a->next2) {
            if (after->vertex2 && a->vertex2 && after->vertex2->id == a->vertex2->id)
                after->prev1 = a;
            else
                after->prev2 = a;
        }
        if (a->vertex1)
            removeAll(a->vertex1->edges, b);
        if (a->vertex2)
            removeAll(a->vertex2->edges, b);
        b->face2 = a->face1;
        linked.emplace_back(a, b);
        // A pair that still runs the same way could not be oriented either.
        unoriented |= a->vertex1 == b->vertex1;
    }

    // The replaced halves are freed.  Where the orientation failed (non-orientable input) a wing
    // may still name one of them; it is pointed at its replacement first, so that no reference
    // dangles.  On oriented input the linking above has already moved every such wing.
    if (unoriented) {
        for (const auto& [a, b] : linked) {
            b->flags |= SbWEEdgeFlags::REPLACED;
            b->next2 = a;
        }
        auto resolve = [](SbWEEdge*& wing) {
            for (int hops = 0; wing && (wing->flags & SbWEEdgeFlags::REPLACED) && hops < 64; ++hops)
                wing = wing->next2;
            if (wing && (wing->flags & SbWEEdgeFlags::REPLACED))
                wing = nullptr;
        };
        for (SbWEEdge& e : edges) {
            if (e.flags & SbWEEdgeFlags::REPLACED)
                continue;
            resolve(e.prev1);
            resolve(e.next1);
            resolve(e.prev2);
            resolve(e.next2);
        }
    }
    for (const auto& [a, b] : linked) {
        for (SbWEVertex* v : {b->vertex1, b->vertex2})
            if (v && v != a->vertex1 && v != a->vertex2)
                removeAll(v->edges, b);
        edges.erase(b);
    }
}

void SbWEObject::orientPairedHalves()
{
    // Orientation: each patch is kept when its seed face's cycle agrees with the given vertex
    // normals and flipped otherwise (also when the test gives 0).  The halves were paired only
    // where they run opposite ways, so a patch turns as a whole.
    std::vector<SbWEFace*> stack;
    for (SbWEFace& f : faces) {
        if (isVisited(&f) || f.edges.empty())
            continue;
        const bool keep = seedCycleAgreesWithNormals(f);
        f.flags |= SbWEFaceFlags::VISITED;
        stack.assign(1, &f);
        while (!stack.empty()) {
            SbWEFace* g = stack.back();
            stack.pop_back();
            if (!keep)
                g->normal = -g->normal;
            for (SbWEEdge* e : g->edges) {
                if (!keep && !(e->flags & SbWEEdgeFlags::SETTLED)) {
                    e->reverseEdge();
                    e->flags |= SbWEEdgeFlags::SETTLED;
                }
                SbWEFace* other = e->face1 == g ? e->face2 : e->face1;
                if (other && !isVisited(other)) {
                    other->flags |= SbWEFaceFlags::VISITED;
                    stack.push_back(other);
                }
            }
        }
    }

    // A face's taken-over halves go last, ordered as linkEdges meets them: by the end vertex that
    // comes first in the list, then by their place in its edge list.
    auto key = [](const SbWEEdge* e) {
        const SbWEVertex* v = e->vertex1->id < e->vertex2->id ? e->vertex1 : e->vertex2;
        const auto at = std::find(v->edges.begin(), v->edges.end(), e) - v->edges.begin();
        return std::make_pair(v->id, std::int64_t(at));
    };
    for (SbWEFace& f : faces) {
        auto taken = [&f](const SbWEEdge* e) {
            return (e->flags & SbWEEdgeFlags::TWINNED) && e->face2 == &f;
        };
        int count = 0;
        for (const SbWEEdge* e : f.edges)
            count += taken(e) ? 1 : 0;
        if (count == 0)
            continue;
        auto middle = std::stable_partition(f.edges.begin(), f.edges.end(),
                                            [&](const SbWEEdge* e) { return !taken(e); });
        if (count > 1)
            std::sort(middle, f.edges.end(),
                      [&](const SbWEEdge* a, const SbWEEdge* b) { return key(a) < key(b); });
    }

    // The construction marks are done with.
    clearFlags();
}

namespace {

// Walks around vertex v from border edge b, face by face, to the next border edge; null when the
// walk breaks off or takes more than the vertex's edge count + 10 steps.  `forward` walks as from
// the end where b's own face continues (vertex1 of an edge with face1, vertex2 of one with only
// face2), otherwise the other way round.
SbWEEdge* nextBorderEdge(SbWEEdge* b, SbWEVertex* v, bool forward)
{
    const std::size_t limit = v->edges.size() + 10;
    SbWEEdge* e = b;
    for (std::size_t step = 0; step < limit; ++step) {
        if (forward)
            e = e->vertex1 == v ? e->next1 : e->next2;
        else
            e = e->vertex1 == v ? e->prev2 : e->prev1;
        if (!e)
            return nullptr;
        if (e->isBorder())
            return e;
    }
    return nullptr;
}

} // namespace

void SbWEObject::finishObject(bool fillNormals)
{
    // Counters.
    renumberEdges();
    std::int32_t largestVertex = -1;
    for (const SbWEVertex& v : vertices)
        largestVertex = std::max(largestVertex, v.id);
    std::int32_t largestFace = -1;
    for (const SbWEFace& f : faces)
        largestFace = std::max(largestFace, f.id);
    numVertices = largestVertex + 1;
    numFaces = largestFace + 1;

    // Border loops: a border edge's free wings name the next border edges around its ends.
    for (SbWEEdge& b : edges) {
        if (!b.isBorder() || (!b.face1 && !b.face2))
            continue;
        const bool hasFace1 = b.face1 != nullptr;
        for (int end = 0; end < 2; ++end) {
            SbWEVertex* v = end == 0 ? b.vertex1 : b.vertex2;
            if (!v)
                continue;
            // With face1, vertex1's side continues forward; with only face2 it is vertex2's.
            const bool forward = hasFace1 == (end == 0);
            SbWEEdge* o = nextBorderEdge(&b, v, forward);
            if (!o)
                continue;
            if (hasFace1)
                (end == 0 ? b.prev2 : b.next2) = o;
            else
                (end == 0 ? b.next1 : b.prev1) = o;
            const bool oHasFace1 = o->face1 != nullptr;
            if (o->vertex2 == v)
                (oHasFace1 ? o->next2 : o->prev1) = &b;
            else
                (oHasFace1 ? o->prev2 : o->next1) = &b;
        }
    }

    // Vertices without a normal of their own take the mean of their faces' normals.
    if (!fillNormals)
        return;
    for (SbWEVertex& v : vertices)
        if (isZero(v.normal))
            v.normal = meanFaceNormal(v);
}

void SbWEObject::computeFaceNormals()
{
    for (SbWEFace& f : faces)
        computeFaceNormal(f);
}

void SbWEObject::computeFaceNormals(const std::vector<SbWEFace*>& faces)
{
    for (SbWEFace* f : faces)
        computeFaceNormal(*f);
}

void SbWEObject::computeVertexNormals()
{
    for (SbWEVertex& v : vertices)
        v.normal = meanFaceNormal(v);
}
