#pragma once
// The geometric rules of Loop subdivision: the smooth edge point, the vertex rule with Loop's
// alpha, and the crease rules for border and sharp edges.
#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEVertex.h"

#include <Inventor/SbVec3f.h>

#include <cmath>
#include <cstdint>

class SbWELoopMask {
public:
    // alpha(n) = 5/8 - (3/8 + 1/4 cos(2 pi / n))^2, as (40 - (3 + 2 cos(2 pi / n))^2) / 64.
    static double alpha(int n)
    {
        const double c = 3.0 + 2.0 * std::cos(6.283185307179586 / double(n));
        return (40.0 - c * c) / 64.0;
    }

    // SbWEEdge::otherEnd, inline for the edge-point loop.
    static const SbWEVertex* farEnd(const SbWEEdge& x, std::int32_t vertexId)
    {
        return x.vertex1 && x.vertex1->id == vertexId ? x.vertex2 : x.vertex1;
    }

    // 3/8 (a + b) + 1/8 (c + d), c and d the vertices opposite the edge in its two triangles
    // (the far ends of the wings next1 and prev2 at vertex1).
    static SbVec3f edgePoint(const SbWEEdge& e)
    {
        const SbWEVertex* a = e.vertex1;
        if (!e.next1 || !e.prev2)
            return (a->position + e.vertex2->position) * 0.5f;
        const SbVec3f c = farEnd(*e.next1, a->id)->position;
        const SbVec3f d = farEnd(*e.prev2, a->id)->position;
        return (a->position + e.vertex2->position) * 0.375f + (c + d) * 0.125f;
    }

    // The new position of a vertex.  isCrease(edge) tells the edges that act as creases.  Without
    // creases: (1 - alpha) P + alpha / n * (sum of the far ends); with exactly two crease edges:
    // 3/4 P + 1/8 (their far ends); with one or more than two: P.  alpha6 is alpha(6), given so
    // that the common case needs no cosine.
    template <class IsCrease>
    static SbVec3f vertexPoint(const SbWEVertex& v, double alpha6, IsCrease isCrease)
    {
        const int n = int(v.edges.size());
        if (n == 0)
            return v.position;
        SbVec3f sum(0, 0, 0), creaseSum(0, 0, 0);
        int creases = 0;
        for (const SbWEEdge* e : v.edges) {
            const SbVec3f& q = (e->vertex1 == &v ? e->vertex2 : e->vertex1)->position;
            sum += q;
            if (isCrease(e)) {
                creaseSum += q;
                ++creases;
            }
        }
        if (creases == 2)
            return v.position * 0.75f + creaseSum * 0.125f;
        if (creases > 0)
            return v.position;
        const double a = n == 6 ? alpha6 : alpha(n);
        return v.position * float(1.0 - a) + sum * float(a / double(n));
    }
};
