/*
 * Read-only test queries on winged-edge records: record counts, vertex lookup by position within a
 * per-coordinate tolerance, a face's ring as ids or positions, comparison of cycles regardless of
 * starting point, and a flattened structural fingerprint that two objects can be compared with.
 */
#include "WingedEdgeQuery.h"

#include "base/wingededge/SbWingedEdge.h"

#include <algorithm>
#include <cmath>

std::ostream& operator<<(std::ostream& out, const MeshCounts& c)
{
    return out << c.vertices << " vertices, " << c.edges << " edges, " << c.faces << " faces";
}

// The mesh totals come from its getters, while an object's come from its list lengths rather than
// its counters.
MeshCounts counts(const SbWingedEdge& mesh)
{
    return {mesh.getNumVertices(), mesh.getNumEdges(), mesh.getNumFaces()};
}

MeshCounts counts(const SbWEObject& object)
{
    return {int(object.vertices.size()), int(object.edges.size()), int(object.faces.size())};
}

bool near(const SbVec3f& a, const SbVec3f& b, float eps)
{
    // Written as !(difference <= eps) so that a NaN difference counts as not near.
    for (int c = 0; c < 3; ++c)
        if (!(std::fabs(a[c] - b[c]) <= eps))
            return false;
    return true;
}

const SbWEVertex* vertexAt(const SbWEObject& object, const SbVec3f& p, float eps)
{
    // The first match in list order wins when several vertices lie within eps.
    for (const SbWEVertex& v : object.vertices)
        if (near(v.position, p, eps))
            return &v;
    return nullptr;
}

std::vector<int> ringIds(const SbWEFace& face)
{
    std::vector<int> out;
    for (const SbWEVertex* v : face.ringWalk())
        out.push_back(v->id);
    return out;
}

std::vector<SbVec3f> ringPositions(const SbWEFace& face)
{
    std::vector<SbVec3f> out;
    for (const SbWEVertex* v : face.ringWalk())
        out.push_back(v->position);
    return out;
}

std::vector<std::vector<int>> fingerprint(const SbWEObject& o)
{
    // A null pointer becomes -1, so missing faces and wings show in the fingerprint instead of
    // being dereferenced.
    auto id = [](const auto* r) { return r ? r->id : -1; };
    std::vector<std::vector<int>> out;
    for (const SbWEEdge& e : o.edges)
        out.push_back({e.id, id(e.vertex1), id(e.vertex2), id(e.face1), id(e.face2), id(e.prev1),
                       id(e.next1), id(e.prev2), id(e.next2), int(e.flags)});
    for (const SbWEVertex& v : o.vertices) {
        std::vector<int> row = {v.id, int(v.flags)};
        for (const SbWEEdge* e : v.edges)
            row.push_back(e->id);
        out.push_back(row);
    }
    for (const SbWEFace& f : o.faces) {
        std::vector<int> row = {f.id, int(f.flags)};
        for (const SbWEEdge* e : f.edges)
            row.push_back(e->id);
        out.push_back(row);
    }
    out.push_back({o.numVertices, o.numEdges, o.numFaces, o.objectId});
    return out;
}

bool sameCycle(const std::vector<int>& a, const std::vector<int>& b)
{
    if (a.size() != b.size())
        return false;
    // Tests b against a rotated left by each shift. For a = {1,2,3} and b = {2,3,1}, shift 1
    // matches: {2,3} then {1}.
    for (std::size_t shift = 0; shift < a.size(); ++shift)
        if (std::equal(a.begin() + shift, a.end(), b.begin()) &&
            std::equal(a.begin(), a.begin() + shift, b.begin() + (a.size() - shift)))
            return true;
    // The loop never runs for two empty vectors, which count as the same cycle.
    return a.empty();
}
