#include "base/halfedge/SbHeModelVz.h"

#include "base/support/Warning.h"
#include "base/wingededge/SbWingedEdge.h"

#include <cmath>
#include <cstdint>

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
    for (auto& entry : halfEdges)
        hePool.release(entry.second);
    for (HeVertex* v : vertices)
        vtxPool.release(v);
    for (HeTriangle* t : triangles)
        triPool.release(t);
    halfEdges.clear();
    vertices.clear();
    triangles.clear();
    built = false;
    lastTriangleIndex = -1;
    lastVertexIndex = -1;
    nextChangeStamp(changeStamp);
}

void SbHeModelVz::build(const SbWingedEdge& mesh)
{
    clear();
    int vertexIndex = 0;   // both run on across objects
    int triangleIndex = 0;
    std::unordered_map<std::int32_t, int> modelIndex(100); // winged-edge vertex id -> model index
    std::vector<SbWEVertex*> ring;
    std::vector<int> corner;
    for (const SbWEObject& object : mesh.objects) {
        for (const SbWEVertex& v : object.vertices) {
            add(v.position, vertexIndex);
            modelIndex[v.id] = vertexIndex++;
        }
        // Each face becomes a fan of triangles from its first ring vertex.
        for (const SbWEFace& face : object.faces) {
            face.ringWalk(ring);
            corner.clear();
            for (const SbWEVertex* v : ring) {
                const auto it = modelIndex.find(v->id);
                corner.push_back(it == modelIndex.end() ? -1 : it->second);
            }
            for (std::size_t j = 2; j < corner.size(); ++j)
                if (add(corner[0], corner[j - 1], corner[j], triangleIndex))
                    ++triangleIndex; // a skipped triangle takes no index
        }
        modelIndex.clear(); // vertex ids are unique within an object only
    }
    finalize();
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
    // that triangle's links undefined; the triangle is dropped instead.
    for (int c = 0; c < 3; ++c) {
        if (findEdge(corner[c], corner[(c + 1) % 3])) {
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
    t->first = insertEdge(corner[0], corner[1], t);
    insertEdge(corner[1], corner[2], t);
    insertEdge(corner[2], corner[0], t);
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
    halfEdges[VertexPair(origin, target)] = h;
    if (!origin->outgoing)
        origin->outgoing = h;
    return h;
}

HalfEdge* SbHeModelVz::findEdge(const HeVertex* origin, const HeVertex* target) const
{
    const auto it = halfEdges.find(VertexPair(origin, target));
    return it == halfEdges.end() ? nullptr : it->second;
}

void SbHeModelVz::finalize()
{
    // Link the half-edges, last triangle first, so that a border vertex ends with the border
    // half-edge of its lowest-numbered triangle as its outgoing one.
    for (auto it = triangles.rbegin(); it != triangles.rend(); ++it) {
        HeTriangle* t = *it;
        HalfEdge* H[3];
        HalfEdge* P[3];
        for (int i = 0; i < 3; ++i) {
            H[i] = findEdge(t->v[i], t->v[(i + 1) % 3]);
            P[i] = findEdge(t->v[(i + 1) % 3], t->v[i]);
        }
        for (int i = 0; i < 3; ++i) {
            const int prev = (i + 2) % 3;
            const int nxt = (i + 1) % 3;
            if (!P[i])
                t->v[i]->outgoing = H[i];
            if (P[prev]) {
                H[i]->ringNext = P[prev];
            } else {
                // The edge of H[prev] lies on a border: close the ring with a boundary half-edge.
                HalfEdge* B = insertEdge(t->v[i], t->v[prev], nullptr);
                H[i]->ringNext = B;
                H[prev]->partner = B;
                B->partner = H[prev];
            }
            if (!H[i]->partner)
                H[i]->partner = P[i];
            H[i]->next = H[nxt];
        }
    }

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
