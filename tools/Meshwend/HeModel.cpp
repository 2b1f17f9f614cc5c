#include "HeModel.h"

#include "MeshwendError.h"
#include "normalizeVector.h"

#include <cmath>
#include <cstdio>

HeModel::HeModel() : halfEdges(100) {}

HeModel::~HeModel()
{
    halfEdges.forEach([](HalfEdge* h) { delete h; });
    for (HeVertex* v : vertices)
        delete v;
    for (HeTriangle* t : triangles)
        delete t;
}

void HeModel::add(const float position[3], int32_t id)
{
    if (finalized)
        throw MeshwendError("Meshwend(409): HeModel::add: model already finalized");
    if (id != lastVertexIndex + 1)
        throw MeshwendError("Meshwend(410): HeModel::add: vertex id not sequential");
    HeVertex* v = new HeVertex{id, {position[0], position[1], position[2]}, {0.0f, 0.0f, 0.0f}, nullptr};
    vertices.push_back(v);
    lastVertexIndex = id;
}

bool HeModel::add(int32_t i, int32_t j, int32_t k, int32_t id)
{
    if (finalized)
        throw MeshwendError("Meshwend(418): HeModel::add: model already finalized");
    for (const int32_t corner : {i, j, k})
        if (corner < 0 || corner > lastVertexIndex)
            throw MeshwendError("Meshwend(419): HeModel::add: vertex undefined");
    if (id != lastTriangleIndex + 1)
        throw MeshwendError("Meshwend(420): HeModel::add: triangle id not sequential");
    if (i == j || j == k || k == i) {
        std::printf("HeModel::add: ignored degenerated triangle\n");
        return false;
    }
    HeTriangle* t = newTriangleRef(vertices[i], vertices[j], vertices[k], id);
    for (HeVertex* corner : t->v)
        for (int c = 0; c < 3; ++c)
            corner->normal[c] += t->normal[c];
    triangles.push_back(t);
    t->first = insertEdge(t->v[0], t->v[1], t);
    insertEdge(t->v[1], t->v[2], t);
    insertEdge(t->v[2], t->v[0], t);
    lastTriangleIndex = id;
    return true;
}

HeTriangle* HeModel::newTriangleRef(HeVertex* a, HeVertex* b, HeVertex* c, int32_t id)
{
    if (!a || !b || !c)
        throw MeshwendError("Meshwend(341): HeModel::newTriangleRef: NULL argument");
    HeTriangle* t = new HeTriangle{id, {a, b, c}, nullptr, {0.0f, 0.0f, 0.0f}};
    // The cross product in double precision and scaled to unit length there: the products of
    // coordinates far beyond the square root of the float range (or far below it) neither
    // overflow nor vanish.
    double e1[3], e2[3];
    for (int n = 0; n < 3; ++n) {
        e1[n] = double(b->position[n]) - double(a->position[n]);
        e2[n] = double(c->position[n]) - double(a->position[n]);
    }
    const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
    if (length > 0.0)
        for (int n = 0; n < 3; ++n)
            t->normal[n] = float(cross[n] / length);
    normalizeVector(t->normal);
    return t;
}

HalfEdge* HeModel::insertEdge(HeVertex* origin, HeVertex* target, HeTriangle* face)
{
    HalfEdge* h = new HalfEdge{target, nullptr, nullptr, nullptr, face};
    if (!halfEdges.insert(origin, target, h)) {
        delete h;
        throw MeshwendError(
            "Meshwend(540): HeModel::insertEdge: not a 2-manifold or inconsistent face orientation");
    }
    if (!origin->outgoing)
        origin->outgoing = h;
    return h;
}

HalfEdge* HeModel::findEdge(const HeVertex* origin, const HeVertex* target) const
{
    return halfEdges.find(origin, target);
}

void HeModel::finalize()
{
    if (finalized)
        throw MeshwendError("Meshwend(435): HeModel::finalize: model already finalized");

    // Visit the triangles from last to first, so a border vertex ends with the border half-edge of
    // its lowest-numbered triangle as outgoing.
    for (auto it = triangles.rbegin(); it != triangles.rend(); ++it) {
        HeTriangle* t = *it;
        HeVertex* const* v = t->v;

        // Look up the triangle's own half-edges and their opposites before linking anything.
        HalfEdge* h[3];
        HalfEdge* opposite[3];
        for (int e = 0; e < 3; ++e) {
            h[e] = findEdge(v[e], v[(e + 1) % 3]);
            if (!h[e])
                throw MeshwendError("Meshwend(452): HeModel::finalize: missing edge");
        }
        for (int e = 0; e < 3; ++e)
            opposite[e] = findEdge(v[(e + 1) % 3], v[e]);

        // Link each half-edge hE, which leaves corner E.
        for (int e = 0; e < 3; ++e) {
            const int next = (e + 1) % 3;
            const int prev = (e + 2) % 3;
            if (!opposite[e])
                v[e]->outgoing = h[e]; // hE leaves corner E along the border
            if (opposite[prev]) {
                h[e]->ringNext = opposite[prev];
            } else {
                // The edge before hE is a border edge: give it its border half-edge.
                HalfEdge* border = insertEdge(v[e], v[prev], nullptr);
                h[e]->ringNext = border;
                h[prev]->partner = border;
                border->partner = h[prev];
            }
            if (!h[e]->partner)
                h[e]->partner = opposite[e];
            h[e]->next = h[next];
        }
    }

    for (auto it = vertices.rbegin(); it != vertices.rend(); ++it)
        normalizeVector((*it)->normal);
    finalized = true;
}
