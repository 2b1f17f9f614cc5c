/*
 * Cuts a face whose edges were all split into quads around a centre vertex. The walk first records
 * g's cycle from its start edge in ring, with ends holding where each ring edge ends. The template
 * split then checks that the ends alternate between edge point and initial vertex. Only after that
 * does cut add the spokes and quads. The scratch lists are members, so each face overwrites the
 * previous face's lists.
 */
#include "base/wingededge/subdivision/SbWEQuadSplit.h"

#include "base/wingededge/SbWEObject.h"
#include "base/wingededge/SbWEWings.h"

#include <algorithm>

using namespace SbWEWings;

bool SbWEQuadSplit::walk(SbWEFace* g)
{
    std::vector<SbWEEdge*>& r = ring;
    std::vector<SbWEVertex*>& e = ends;
    // 2 * edges.size() is the length of a cycle whose k listed edges were each split once. Fewer
    // than two edges cannot form a polygon.
    if (g->edges.size() < 2 || !walkCycle(g, r, e, 2 * g->edges.size()))
        return false;
    // A face that lies on both sides of one of its edges is refused here, while nothing has
    // changed yet.
    for (const SbWEEdge* x : r)
        if (x->face1 == x->face2)
            return false;
    // Start at the edge after the first listed one when g is its face1.
    if (r.front()->face1 == g) {
        std::rotate(r.begin(), r.begin() + 1, r.end());
        std::rotate(e.begin(), e.begin() + 1, e.end());
    }
    return true;
}

void SbWEQuadSplit::cut(SbWEObject& object, SbWEFace* g, SbWEVertex* c, std::int32_t& nextEdge,
                        std::int32_t& nextFace)
{
    const std::vector<SbWEEdge*>& r = ring;
    const std::vector<SbWEVertex*>& e = ends;
    // k is the number of split edges. For example, a quad's 8-edge ring gives k = 4 spokes and 4
    // new quads.
    const std::size_t k = r.size() / 2;

    // Spokes from every edge point to the centre.
    std::vector<SbWEEdge*>& spoke = spokes;
    spoke.resize(k);
    for (std::size_t j = 0; j < k; ++j) {
        SbWEVertex* m = e[2 * j];
        SbWEEdge* s = object.edges.push_back(new SbWEEdge);
        s->id = nextEdge++;
        s->objectId = object.objectId;
        s->vertex1 = m;
        s->vertex2 = c;
        c->edges.push_back(s);
        m->edges.push_back(s);
        spoke[j] = s;
    }

    // One quad per spoke: S_j (c -> m_j), m_j -> v_j, v_j -> m_(j+1), S_(j+1) (m_(j+1) -> c).
    for (std::size_t j = 0; j < k; ++j) {
        SbWEEdge* sj = spoke[j];
        SbWEEdge* sn = spoke[(j + 1) % k];
        SbWEEdge* out = r[2 * j + 1];
        // The modulo wraps the last quad back to the start edge. With k = 3, j = 2 takes r[6 % 6]
        // = r[0].
        SbWEEdge* back = r[(2 * j + 2) % (2 * k)];
        SbWEFace* q = object.faces.push_back(new SbWEFace);
        q->id = nextFace++;
        q->objectId = object.objectId;
        q->normal = g->normal;
        q->edges = {sj, sn, out, back};
        // Each spoke is face1 of its own quad and face2 of the quad before it, so both sides are
        // set once the loop ends.
        sj->face1 = q;
        sn->face2 = q;
        replaceFace(out, g, q);
        replaceFace(back, g, q);
        link(sj, out, q);
        link(out, back, q);
        link(back, sn, q);
        link(sn, sj, q);
    }
    // g is only emptied here, not removed from the object.
    g->edges.clear();
}
