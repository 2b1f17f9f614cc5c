/*
 * Walks a triangle's split cycle into the shared ring and ends lists. It then cuts corner
 * triangles off the face, each with one new edge. Finally it rebuilds the face's edge list from
 * the ring edges still on it plus the new inner edges; the template split methods drive these in
 * that order.
 */
#include "base/wingededge/subdivision/SbWETriangleSplit.h"

#include "base/wingededge/SbWEObject.h"
#include "base/wingededge/SbWEWings.h"

#include <algorithm>

using namespace SbWEWings;

bool SbWETriangleSplit::walkFace(SbWEFace* g)
{
    // A triangle lists 3 edges, and with each split once its cycle has at most 6. A walk of fewer
    // than 3 edges cannot be a triangle.
    if (g->edges.size() != 3 || !walkCycle(g, ring, ends, 6, true) || ring.size() < 3)
        return false;
    for (const SbWEEdge* x : ring)
        if (x->face1 == x->face2)
            return false;
    return true;
}

void SbWETriangleSplit::rotateByOne()
{
    std::rotate(ring.begin(), ring.begin() + 1, ring.end());
    std::rotate(ends.begin(), ends.begin() + 1, ends.end());
}

SbWEEdge* SbWETriangleSplit::cutEar(SbWEObject& object, SbWEFace* g, SbWEEdge* cur, SbWEEdge* nx,
                                    std::int32_t& nextEdge, std::int32_t& nextFace)
{
    SbWEEdge* before = prevIn(cur, g);
    SbWEEdge* after = nextIn(nx, g);
    SbWEVertex* x = startIn(cur, g);
    SbWEVertex* y = endIn(nx, g);

    SbWEEdge* n = object.edges.push_back(new SbWEEdge);
    n->id = nextEdge++;
    n->objectId = object.objectId;
    SbWEFace* t = object.faces.push_back(new SbWEFace);
    t->id = nextFace++;
    t->objectId = object.objectId;
    t->normal = g->normal;
    t->edges = {cur, n, nx};
    n->vertex1 = x;
    n->vertex2 = y;
    n->face1 = t;
    n->face2 = g;
    replaceFace(cur, g, t);
    replaceFace(nx, g, t);
    link(cur, nx, t);
    link(nx, n, t);
    link(n, cur, t);
    // The new edge takes the place of cur and nx in g's cycle, between the edge before cur and the
    // edge after nx.
    link(before, n, g);
    link(n, after, g);
    x->edges.push_back(n);
    y->edges.push_back(n);
    return n;
}

void SbWETriangleSplit::keepRest(SbWEFace* g, std::size_t from)
{
    g->edges.clear();
    const std::size_t n = ring.size();
    for (std::size_t j = 0; j < n; ++j) {
        SbWEEdge* e = ring[(from + j) % n];
        // Stops at the first ring edge that no longer names g, which is the first edge handed to
        // an ear.
        if (e->face1 != g && e->face2 != g)
            break;
        g->edges.push_back(e);
    }
    for (SbWEEdge* e : inner)
        g->edges.push_back(e);
}
