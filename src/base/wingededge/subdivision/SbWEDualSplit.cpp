#include "base/wingededge/subdivision/SbWEDualSplit.h"

#include "base/wingededge/SbWEObject.h"
#include "base/wingededge/SbWEWings.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace SbWEWings;

namespace {

// The new records while they are built, numbered in creation order.
struct NewRecords {
    SbWEList<SbWEVertex> vertices;
    SbWEList<SbWEEdge> edges;
    SbWEList<SbWEFace> faces;
    std::int32_t objectId = 0;

    SbWEVertex* vertex(const SbVec3f& position)
    {
        SbWEVertex* v = new SbWEVertex;
        v->id = std::int32_t(vertices.size());
        v->objectId = objectId;
        v->position = position;
        return vertices.push_back(v);
    }
    SbWEEdge* edge()
    {
        SbWEEdge* e = new SbWEEdge;
        e->id = std::int32_t(edges.size());
        e->objectId = objectId;
        return edges.push_back(e);
    }
    SbWEFace* face(const SbVec3f& normal)
    {
        SbWEFace* f = new SbWEFace;
        f->id = std::int32_t(faces.size());
        f->objectId = objectId;
        f->normal = normal;
        return faces.push_back(f);
    }
};

template <class T>
std::size_t idRange(const SbWEList<T>& list)
{
    std::int32_t largest = -1;
    for (const T& r : list)
        largest = std::max(largest, r.id);
    return std::size_t(largest + 1);
}

SbVec3f midpoint(const SbWEEdge* e)
{
    return (e->vertex1->position + e->vertex2->position) * 0.5f;
}

} // namespace

void SbWEDualSplit::split(SbWEObject& object, CornerRule cornerPoint)
{
    NewRecords out;
    out.objectId = object.objectId;
    // Per initial edge the new edges along it (one per side); per initial vertex the edge its
    // V-face starts with.
    std::vector<std::array<SbWEEdge*, 2>> along(idRange(object.edges), {{nullptr, nullptr}});
    std::vector<SbWEEdge*> start(idRange(object.vertices), nullptr);
    auto known = [](std::int32_t id, std::size_t range) { return id >= 0 && std::size_t(id) < range; };

    // F-faces: each face shrinks to its corner points, its new edges running along the old ones
    // in the same direction and on the same side.
    std::vector<SbWEEdge*> ring, fEdges;
    std::vector<SbWEVertex*> ends;
    for (SbWEFace& g : object.faces) {
        if (!walkCycle(&g, ring, ends))
            continue;
        const std::size_t k = ring.size();
        SbVec3f centroid(0, 0, 0);
        for (const SbWEVertex* v : ends)
            centroid += v->position;
        centroid /= float(k);
        SbWEFace* f = out.face(g.normal);
        fEdges.clear();
        SbWEVertex* previous = nullptr;
        for (std::size_t i = 0; i < k; ++i) {
            SbWEEdge* cur = ring[i];
            SbWEEdge* next = ring[(i + 1) % k];
            SbWEVertex* w = out.vertex(cornerPoint(ends[i]->position, centroid, midpoint(cur), midpoint(next)));
            SbWEEdge* n = out.edge();
            if (cur->face1 == &g) {
                n->face1 = f;
                n->vertex1 = w;
                n->vertex2 = previous;
            } else {
                n->face2 = f;
                n->vertex2 = w;
                n->vertex1 = previous;
            }
            if (known(cur->id, along.size()))
                (along[cur->id][0] ? along[cur->id][1] : along[cur->id][0]) = n;
            fEdges.push_back(n);
            previous = w;
        }
        // The first new edge's open end is the last corner point.
        SbWEEdge* first = fEdges.front();
        (first->face1 ? first->vertex2 : first->vertex1) = previous;
        f->edges.reserve(k);
        for (std::size_t i = 0; i < k; ++i) {
            SbWEEdge* n = fEdges[i];
            f->edges.push_back(n);
            link(n, fEdges[(i + 1) % k], f);
            n->vertex1->edges.push_back(n);
            n->vertex2->edges.push_back(n);
        }
    }

    // E-faces: a quad across every edge between two F-faces.  Its two new edges X (at the old
    // edge's vertex1) and Y (at vertex2) join the corner points of one old vertex.  They are
    // the new edges from here on.
    SbWEEdge* lastFEdge = out.edges.empty() ? nullptr : &out.edges.back();
    for (SbWEEdge& e : object.edges) {
        if (!known(e.id, along.size()) || !along[e.id][0] || !along[e.id][1])
            continue;
        SbWEEdge* na = along[e.id][0]->face1 ? along[e.id][0] : along[e.id][1];
        SbWEEdge* nb = na == along[e.id][0] ? along[e.id][1] : along[e.id][0];
        if (!na->face1 || nb->face1 || !nb->face2)
            continue; // both sides run the same way: the faces are not consistently oriented
        SbWEVertex* a1 = na->vertex1;
        SbWEVertex* a2 = na->vertex2;
        SbWEVertex* b1 = nb->vertex1;
        SbWEVertex* b2 = nb->vertex2;
        SbWEFace* h = out.face(na->face1->normal + nb->face2->normal);
        nb->face1 = h;
        na->face2 = h;
        SbWEEdge* x = out.edge();
        x->vertex1 = a1;
        x->vertex2 = b1;
        x->face1 = h;
        SbWEEdge* y = out.edge();
        y->vertex1 = a2;
        y->vertex2 = b2;
        y->face2 = h;
        h->edges = {nb, y, na, x};
        link(nb, x, h);
        link(x, na, h);
        link(na, y, h);
        link(y, nb, h);
        a1->edges.push_back(x);
        b1->edges.push_back(x);
        a2->edges.push_back(y);
        b2->edges.push_back(y);
        if (known(e.vertex1->id, start.size()) && !start[e.vertex1->id])
            start[e.vertex1->id] = x;
        if (known(e.vertex2->id, start.size()) && !start[e.vertex2->id])
            start[e.vertex2->id] = y;
    }

    // The free side of every E-face edge continues, at each of its corner points, with the other
    // E-face edge there: the cycle of the V-face around the old vertex, or the new border.
    // A corner point lists its two F-face edges first, then the (at most two) E-face edges.
    auto otherAt = [](const SbWEVertex* w, const SbWEEdge* x) {
        SbWEEdge* first = w->edges.size() > 2 ? w->edges[2] : nullptr;
        SbWEEdge* second = w->edges.size() > 3 ? w->edges[3] : nullptr;
        return first == x ? second : first;
    };
    SbWEEdge* firstCross = lastFEdge ? out.edges.next(lastFEdge) : out.edges.empty() ? nullptr : &out.edges.front();
    for (SbWEEdge* x = firstCross; x; x = out.edges.next(x)) {
        if (!x->face2) {
            x->next2 = otherAt(x->vertex2, x);
            x->prev2 = otherAt(x->vertex1, x);
        } else {
            x->next1 = otherAt(x->vertex1, x);
            x->prev1 = otherAt(x->vertex2, x);
        }
    }

    // V-faces around the interior vertices.
    std::vector<SbWEEdge*> cycle;
    for (const SbWEVertex& v : object.vertices) {
        if (!known(v.id, start.size()) || !start[v.id])
            continue;
        bool border = false;
        for (const SbWEEdge* e : v.edges)
            border |= !e->face1 || !e->face2;
        if (border)
            continue;
        SbWEEdge* first = start[v.id];
        cycle.clear();
        bool closed = false;
        for (SbWEEdge* x = first; x && cycle.size() <= v.edges.size() && (!x->face1 || !x->face2);) {
            cycle.push_back(x);
            x = x->face1 ? x->next2 : x->next1;
            if (x == first) {
                closed = true;
                break;
            }
        }
        if (!closed)
            continue;
        SbWEFace* k = out.face(v.normal);
        k->edges.reserve(cycle.size());
        for (SbWEEdge* x : cycle) {
            (x->face1 ? x->face2 : x->face1) = k;
            k->edges.push_back(x);
        }
    }

    // The new records replace the old ones.
    bool open = false;
    for (const SbWEEdge& e : out.edges)
        open |= !e.face1 || !e.face2;
    object.vertices = std::move(out.vertices);
    object.edges = std::move(out.edges);
    object.faces = std::move(out.faces);
    object.numVertices = std::int32_t(object.vertices.size());
    object.numEdges = std::int32_t(object.edges.size());
    object.numFaces = std::int32_t(object.faces.size());
    // Every new record was created with the object's id, so there is nothing to stamp.
    // Link the new border into loops, as construction does.
    if (open)
        object.finishObject();
}
