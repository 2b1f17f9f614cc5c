#include "base/streamlines/TriangleFrame.h"

#include "base/halfedge/HalfEdge.h"
#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeVertex.h"
#include "base/support/Vec3Inline.h"

void TriangleFrame::set(HeTriangle* t)
{
    if (t == triangle)
        return;
    triangle = t;
    if (!t)
        return;
    // The origin of the i-th half-edge is corner i (its partner's target), read from the
    // triangle rather than through the partner, whose record lies with another triangle's.
    const HalfEdge* h = t->first;
    for (int i = 0; i < 3; ++i, h = h ? h->next : nullptr) {
        SbVec3f n(0.0f, 0.0f, 0.0f);
        if (h && h->partner)
            n = vec3::normalized(vec3::cross(t->normal, h->to->position - t->v[i]->position));
        edgeNormals[i] = n;
    }
}

void TriangleFrame::exit(const SbVec3f& P, const SbVec3f& D, float limit, float& t,
                         HalfEdge*& edge) const
{
    t = limit;
    edge = nullptr;
    if (!triangle)
        return;
    HalfEdge* h = triangle->first;
    for (int i = 0; i < 3 && h; ++i, h = h->next) {
        const float c = edgeNormals[i].dot(D);
        if (!(c < -1e-6f))
            continue;
        const float ti = edgeNormals[i].dot(h->to->position - P) / c;
        if (ti <= t) {
            t = ti;
            edge = h;
        }
    }
}
