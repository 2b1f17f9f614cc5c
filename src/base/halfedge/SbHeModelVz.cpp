#include "base/halfedge/SbHeModelVz.h"

#include "base/support/ProgressMeter.h"
#include "base/support/Warning.h"
#include "base/wingededge/SbWingedEdge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

MemoryPool<HalfEdge> SbHeModelVz::hePool("SbHeModelVz::hePool");
MemoryPool<HeVertex> SbHeModelVz::vtxPool("SbHeModelVz::vtxPool");
MemoryPool<HeTriangle> SbHeModelVz::triPool("SbHeModelVz::triPool");

namespace {

// Normalises in place; a zero vector stays zero.
void normalizeOrZero(SbVec3f& v)
{
    const float len = v.length();
    if (len > 0.0f)
        v /= len;
}

} // namespace

SbHeModelVz::SbHeModelVz()
    : halfEdges(100), built(false), lastVertexIndex(-1), lastTriangleIndex(-1), changeStamp(0)
{
    nextChangeStamp(changeStamp);
}

SbHeModelVz::~SbHeModelVz()
{
    clear();
}

void SbHeModelVz::clear()
{
    if (triangles.empty() && vertices.empty()) {
        if (built) {
            built = false;
            nextChangeStamp(changeStamp);
        }
        return;
    }
    if (halfEdges.bucketsReleased()) {
        // The map's entries are the triangles' half-edges and their boundary partners: the
        // boundary ones first, while every record they are reached through is still live.
        for (HeTriangle* t : triangles) {
            HalfEdge* h = t->first;
            for (int c = 0; c < 3; ++c, h = h->next)
                if (h->partner && !h->partner->face)
                    hePool.release(h->partner);
        }
        for (HeTriangle* t : triangles) {
            HalfEdge* h = t->first;
            for (int c = 0; c < 3; ++c) {
                HalfEdge* next = h->next;
                hePool.release(h);
                h = next;
            }
        }
    } else {
        halfEdges.forEachEdge([](HalfEdge* h) { hePool.release(h); });
    }
    for (HeVertex* v : vertices)
        vtxPool.release(v);
    for (HeTriangle* t : triangles)
        triPool.release(t);
    halfEdges.clear();
    vertices.clear();
    triangles.clear();
    links.clear();
    built = false;
    lastTriangleIndex = -1;
    lastVertexIndex = -1;
    nextChangeStamp(changeStamp);
}

namespace {

// Winged-edge vertex id -> model vertex index for one object.  The construction numbers an
// object's vertices 0 .. n - 1 in list order, and then the index follows from the id alone; ids
// that are dense but out of order take a table over their range, scattered ones a hash map.
class VertexIndexMap {
public:
    void reset(const SbWEObject& object, int firstIndex)
    {
        sparse.clear();
        table.clear();
        mode = Mode::sequential;
        first = 0;
        base = firstIndex;
        last = firstIndex - 1;
        if (object.vertices.empty())
            return;
        std::int32_t lo = object.vertices.begin()->id, hi = lo;
        std::int64_t expected = lo; // the id the next vertex has when they run in list order
        bool inOrder = true;
        for (const SbWEVertex& v : object.vertices) {
            lo = std::min(lo, v.id);
            hi = std::max(hi, v.id);
            inOrder = inOrder && v.id == expected;
            ++expected;
        }
        first = lo;
        if (inOrder)
            return;
        const std::int64_t range = std::int64_t(hi) - lo + 1;
        if (range <= 4 * std::int64_t(object.vertices.size()) + 64) {
            mode = Mode::dense;
            table.assign(std::size_t(range), -1);
        } else {
            mode = Mode::scattered;
        }
    }
    // Maps id to the next model index (vertices are mapped in list order).
    void set(std::int32_t id, int index)
    {
        if (mode == Mode::dense)
            table[std::size_t(std::int64_t(id) - first)] = index;
        else if (mode == Mode::scattered)
            sparse[id] = index;
        last = index;
    }
    // The index mapped to id, -1 when there is none.
    int get(std::int32_t id) const
    {
        switch (mode) {
        case Mode::sequential: {
            const std::int64_t at = std::int64_t(id) - first;
            return at >= 0 && base + at <= std::int64_t(last) ? int(base + at) : -1;
        }
        case Mode::dense: {
            const std::int64_t at = std::int64_t(id) - first;
            return at >= 0 && at < std::int64_t(table.size()) ? table[std::size_t(at)] : -1;
        }
        case Mode::scattered:
            break;
        }
        const auto it = sparse.find(id);
        return it == sparse.end() ? -1 : it->second;
    }

private:
    enum class Mode { sequential, dense, scattered };
    Mode mode = Mode::sequential;
    std::int32_t first = 0; // lowest id
    int base = 0;           // model index of the object's first vertex
    int last = -1;          // last model index mapped
    std::vector<int> table;
    std::unordered_map<std::int32_t, int> sparse{100};
};

} // namespace

void SbHeModelVz::build(const SbWingedEdge& mesh)
{
    clear();

    // Size the vectors and the pair map once: a face of k edges gives k - 2 triangles, and every
    // edge that only one face lists gives a boundary half-edge (2 x edges - the faces' edge count).
    std::size_t vertexCount = 0, triangleCount = 0, boundaryCount = 0, faceCount = 0;
    for (const SbWEObject& object : mesh.objects) {
        vertexCount += object.vertices.size();
        faceCount += object.faces.size();
        std::size_t sides = 0;
        for (const SbWEFace& face : object.faces) {
            sides += face.edges.size();
            triangleCount += face.edges.size() > 2 ? face.edges.size() - 2 : 0;
        }
        if (2 * object.edges.size() > sides)
            boundaryCount += 2 * object.edges.size() - sides;
    }
    vertices.reserve(vertexCount);
    triangles.reserve(triangleCount);
    halfEdges.fit(3 * triangleCount + boundaryCount, vertexCount);

    // A step per face: the build of a large model takes seconds.
    ProgressMeter meter("SbHeModelVz::build", int(std::max<std::size_t>(faceCount, 1)),
                        ProgressMeter::QUIET);
    int vertexIndex = 0;   // both run on across objects
    int triangleIndex = 0;
    VertexIndexMap modelIndex; // winged-edge vertex id -> model index
    std::vector<SbWEVertex*> ring;
    std::vector<int> corner;
    for (const SbWEObject& object : mesh.objects) {
        modelIndex.reset(object, vertexIndex); // vertex ids are unique within an object only
        for (const SbWEVertex& v : object.vertices) {
            add(v.position, vertexIndex);
            modelIndex.set(v.id, vertexIndex++);
        }
        // Each face becomes a fan of triangles from its first ring vertex.
        for (const SbWEFace& face : object.faces) {
            face.ringWalk(ring);
            corner.clear();
            for (const SbWEVertex* v : ring)
                corner.push_back(modelIndex.get(v->id));
            for (std::size_t j = 2; j < corner.size(); ++j)
                if (addTriangle(corner[0], corner[j - 1], corner[j], triangleIndex, true))
                    ++triangleIndex; // a skipped triangle takes no index
            meter.step();
        }
    }
    const HalfEdgeHash::FillMark mark = halfEdges.fillMark();
    link(true);
    // Nothing in the pipeline looks half-edges up once they are linked, so the map gives its
    // buckets back until something does.
    halfEdges.releaseBuckets(triangles, mark);
}

HeVertex* SbHeModelVz::add(const SbVec3f& position, int index)
{
    HeVertex* v = vtxPool.alloc();
    v->index = index;
    v->position = position;
    v->normal.setValue(0.0f, 0.0f, 0.0f);
    v->outgoing = nullptr;
    vertices.push_back(v);
    if (lastVertexIndex < 0) {
        bounds.min = position;
        bounds.max = position;
    } else {
        for (int c = 0; c < 3; ++c) {
            if (position[c] < bounds.min[c])
                bounds.min[c] = position[c];
            if (position[c] > bounds.max[c])
                bounds.max[c] = position[c];
        }
    }
    lastVertexIndex = index;
    return v;
}

HeTriangle* SbHeModelVz::add(int i, int j, int k, int index)
{
    return addTriangle(i, j, k, index, false);
}

HeTriangle* SbHeModelVz::addTriangle(int i, int j, int k, int index, bool pairing)
{
    const int n = static_cast<int>(vertices.size());
    if (i < 0 || j < 0 || k < 0 || i >= n || j >= n || k >= n) {
        warn("SbHeModelVz::add", "triangle (%i, %i, %i) skipped: vertex index out of range", i, j,
             k);
        return nullptr;
    }
    if (i == j || j == k || k == i) {
        warn("SbHeModelVz::add", "triangle (%i, %i, %i) skipped: repeated corner", i, j, k);
        return nullptr;
    }
    HeVertex* corner[3] = {vertices[i], vertices[j], vertices[k]};
    const int id[3] = {i, j, k};
    // A directed pair that is already taken would overwrite another triangle's half-edge and leave
    // that triangle's links undefined; the triangle is dropped instead.  The probes also give the
    // buckets the three new half-edges go to.
    halfEdges.makeRoomFor(3, vertices.size());
    HalfEdgeHash::Probe probe[3];
    for (int c = 0; c < 3; ++c) {
        probe[c] = halfEdges.probe(corner[c], corner[(c + 1) % 3]);
        if (probe[c].found) {
            warn("SbHeModelVz::add",
                 "triangle (%i, %i, %i) skipped: edge (%i, %i) already used in this direction", i,
                 j, k, id[c], id[(c + 1) % 3]);
            return nullptr;
        }
    }

    HeTriangle* t = triPool.alloc();
    t->index = index;
    for (int c = 0; c < 3; ++c)
        t->v[c] = corner[c];
    t->normal.setValue(0.0f, 0.0f, 0.0f);
    triangles.push_back(t);
    // The three half-edges as insertEdge makes them, entered where the probes found room.
    HalfEdge* h[3];
    for (int c = 0; c < 3; ++c) {
        h[c] = hePool.alloc();
        h[c]->to = corner[(c + 1) % 3];
        h[c]->face = t;
        h[c]->ringNext = nullptr;
        h[c]->next = nullptr;
        h[c]->partner = nullptr;
        halfEdges.place(probe[c], h[c]);
        if (!corner[c]->outgoing)
            corner[c]->outgoing = h[c];
    }
    t->first = h[0];
    if (pairing) {
        // An earlier triangle running the other way along an edge is the partner finalize would
        // find: every directed pair is entered once, so the one found now is the one there is
        // then.  Its records were made moments ago, when the triangles come strip by strip.
        for (int c = 0; c < 3; ++c) {
            h[c]->next = h[(c + 1) % 3];
            if (HalfEdge* other = halfEdges.get(corner[(c + 1) % 3], corner[c])) {
                h[c]->partner = other;
                other->partner = h[c];
            }
        }
    }
    lastTriangleIndex = index;
    return t;
}

HalfEdge* SbHeModelVz::insertEdge(HeVertex* origin, HeVertex* target, HeTriangle* face)
{
    HalfEdge* h = hePool.alloc();
    h->to = target;
    h->face = face;
    h->ringNext = nullptr;
    h->next = nullptr;
    h->partner = nullptr;
    // add() never repeats a pair; a replaced record stays out of the pool, since a triangle may
    // still point at it.
    halfEdges.assign(origin, target, h);
    if (!origin->outgoing)
        origin->outgoing = h;
    return h;
}

HalfEdge* SbHeModelVz::findEdge(const HeVertex* origin, const HeVertex* target) const
{
    return halfEdges.get(origin, target);
}

void SbHeModelVz::finalize()
{
    link(false);
}

void SbHeModelVz::link(bool paired)
{
    // The flat links are filled while the half-edges are linked, when every index is a position.
    bool positions = true;
    for (std::size_t i = 0; i < vertices.size() && positions; ++i)
        positions = vertices[i]->index == int(i);
    links.resize(positions ? triangles.size() : 0);
    // Link the half-edges, last triangle first, so that a border vertex ends with the border
    // half-edge of its lowest-numbered triangle as its outgoing one.
    for (auto it = triangles.rbegin(); it != triangles.rend(); ++it) {
        HeTriangle* t = *it;
        const std::size_t position = std::size_t(triangles.rend() - it) - 1;
        // H[i] = (v[i], v[i + 1]) and P[i] = (v[i + 1], v[i]).
        HalfEdge* H[3];
        HalfEdge* P[3];
        if (paired) {
            // The triangle's own half-edges, and the partners its add found (boundary half-edges
            // made so far belong to other triangles' border edges, never to these pairs).
            H[0] = t->first;
            H[1] = H[0]->next;
            H[2] = H[1]->next;
            for (int i = 0; i < 3; ++i)
                P[i] = H[i]->partner;
        } else {
            // The pairs leaving one corner, H[i] and P[i - 1], are found together.
            for (int i = 0; i < 3; ++i)
                halfEdges.get2(t->v[i], t->v[(i + 1) % 3], t->v[(i + 2) % 3], H[i], P[(i + 2) % 3]);
        }
        for (int i = 0; i < 3; ++i) {
            const int prev = (i + 2) % 3;
            const int nxt = (i + 1) % 3;
            if (!P[i])
                t->v[i]->outgoing = H[i];
            if (P[prev]) {
                H[i]->ringNext = P[prev];
            } else {
                // The edge of H[prev] lies on a border: close the ring with a boundary half-edge
                // (made as insertEdge makes it; its partner is set before it is entered, so the
                // map finds its origin through the partner).
                HalfEdge* B = hePool.alloc();
                B->to = t->v[prev];
                B->face = nullptr;
                B->ringNext = nullptr;
                B->next = nullptr;
                B->partner = H[prev];
                halfEdges.assign(t->v[i], t->v[prev], B);
                if (!t->v[i]->outgoing)
                    t->v[i]->outgoing = B;
                H[i]->ringNext = B;
                H[prev]->partner = B;
            }
            if (!H[i]->partner)
                H[i]->partner = P[i];
            H[i]->next = H[nxt];
        }
        if (positions) {
            // Every partner of the triangle's half-edges is final now.
            positions = t->index == int(position);
            HeTriangleLinks& l = links[position];
            for (int i = 0; i < 3; ++i) {
                const HeTriangle* across = H[i]->partner ? H[i]->partner->face : nullptr;
                l.neighbour[i] = across ? across->index : -1;
                l.corner[i] = t->v[i]->index;
            }
        }
    }
    if (!positions)
        links.clear();

    // Normals: every triangle weighs the same in its corners' normals.
    for (HeVertex* v : vertices)
        v->normal.setValue(0.0f, 0.0f, 0.0f);
    for (HeTriangle* t : triangles) {
        const SbVec3f& a = t->v[0]->position;
        t->normal = (t->v[1]->position - a).cross(t->v[2]->position - a);
        normalizeOrZero(t->normal);
        for (HeVertex* v : t->v)
            v->normal += t->normal;
    }
    for (HeVertex* v : vertices)
        normalizeOrZero(v->normal);
    built = true;
}
