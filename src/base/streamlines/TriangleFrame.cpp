/*
 * Builds and caches the inward edge normals of one triangle, either from its corners or along its
 * half-edge chain, and intersects a ray with them. exit and exitSide each answer for their own
 * mode and pass the other mode to each other, so either may be called on any frame.
 */
#include "base/streamlines/TriangleFrame.h"

#include "base/halfedge/HalfEdge.h"
#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeVertex.h"
#include "base/support/Vec3Inline.h"

void TriangleFrame::set(HeTriangle* t, bool corners)
{
    if (t == triangle && corners == fromCorners)
        return;
    triangle = t;
    fromCorners = corners;
    if (!t)
        return;
    if (corners) {
        for (int i = 0; i < 3; ++i) {
            const SbVec3f& to = t->v[i == 2 ? 0 : i + 1]->position;
            // Edge i runs from corner i to corner i+1, and corner 2 wraps back to corner 0.
            edgeNormals[i] = vec3::normalized(vec3::cross(t->normal, to - t->v[i]->position));
        }
        return;
    }
    // The origin of the i-th half-edge is corner i (its partner's target), read from the
    // triangle rather than through the partner, whose record lies with another triangle's.
    const HalfEdge* h = t->first;
    for (int i = 0; i < 3; ++i, h = h ? h->next : nullptr) {
        SbVec3f n(0.0f, 0.0f, 0.0f);
        // An edge without a partner, or one past the end of a short chain, keeps a zero normal.
        // Its dot with any D fails the exit test, so the ray never leaves through it.
        if (h && h->partner)
            n = vec3::normalized(vec3::cross(t->normal, h->to->position - t->v[i]->position));
        edgeNormals[i] = n;
    }
}

void TriangleFrame::exit(const SbVec3f& P, const SbVec3f& D, float limit, float& t,
                         HalfEdge*& edge) const
{
    int side;
    exit(P, D, limit, t, edge, side);
}

void TriangleFrame::exit(const SbVec3f& P, const SbVec3f& D, float limit, float& t,
                         HalfEdge*& edge, int& side) const
{
    if (fromCorners) {
        exitSide(P, D, limit, t, side);
        edge = side >= 0 ? edgeAt(side) : nullptr;
        return;
    }
    t = limit;
    edge = nullptr;
    side = -1;
    if (!triangle)
        return;
    HalfEdge* h = triangle->first;
    for (int i = 0; i < 3 && h; ++i, h = h->next) {
        const float c = edgeNormals[i].dot(D);
        if (!(c < -1e-6f))
            continue;
        // With inward unit normal n and c = n·D < 0, ti is the distance along D to the edge's
        // line. For example, P lying 0.5 from the edge and heading straight out gives -0.5 / -1 =
        // 0.5.
        const float ti = edgeNormals[i].dot(h->to->position - P) / c;
        if (ti <= t) {
            t = ti;
            edge = h;
            side = i;
        }
    }
}

void TriangleFrame::exitSide(const SbVec3f& P, const SbVec3f& D, float limit, float& t, int& side) const
{
    if (!fromCorners) {
        HalfEdge* edge;
        exit(P, D, limit, t, edge, side);
        return;
    }
    t = limit;
    side = -1;
    if (!triangle)
        return;
    for (int i = 0; i < 3; ++i) {
        const float c = edgeNormals[i].dot(D);
        if (!(c < -1e-6f))
            continue;
        const float ti = edgeNormals[i].dot(triangle->v[i == 2 ? 0 : i + 1]->position - P) / c;
        if (ti <= t) {
            t = ti;
            side = i;
        }
    }
}

HalfEdge* TriangleFrame::edgeOf(const HeTriangle* t, int i)
{
    if (!t || i < 0)
        return nullptr;
    HalfEdge* h = t->first;
    for (; h && i > 0; --i)
        h = h->next;
    return h;
}
