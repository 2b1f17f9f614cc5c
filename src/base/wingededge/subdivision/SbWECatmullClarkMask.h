#pragma once
// The geometric rules of Catmull-Clark subdivision: where the face, edge and vertex points go.
#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWEFace.h"
#include "base/wingededge/SbWEVertex.h"
#include "base/wingededge/SbWEVertexFlags.h"

#include <Inventor/SbVec3f.h>

#include <vector>

class SbWECatmullClarkMask {
public:
    // The centroid of the face's ring walk (ring is scratch).
    static SbVec3f facePoint(const SbWEFace& f, std::vector<SbWEVertex*>& ring)
    {
        f.ringWalk(ring);
        SbVec3f sum(0, 0, 0);
        for (const SbWEVertex* v : ring)
            sum += v->position;
        return ring.empty() ? sum : sum / float(ring.size());
    }

    // The smooth point of an edge between two faces: (a + b + fp1 + fp2) / 4, computed as the
    // mean of the midpoint and the mean of the two face points.
    static SbVec3f edgePoint(const SbVec3f& mid, const SbVec3f& fp1, const SbVec3f& fp2)
    {
        return (mid + (fp1 + fp2) * 0.5f) * 0.5f;
    }

    // What the vertex rule needs of one incident edge: the sum of its two end positions and the
    // face points of the faces it has (zero where a face is missing).
    struct EdgeTerms {
        SbVec3f ends = SbVec3f(0, 0, 0);
        SbVec3f fp1 = SbVec3f(0, 0, 0);
        SbVec3f fp2 = SbVec3f(0, 0, 0);
    };

    // The terms of an edge read from its records; facePointOf(face) is the face point of an
    // adjacent face.
    template <class FacePointOf>
    static EdgeTerms edgeTerms(const SbWEEdge& e, FacePointOf facePointOf)
    {
        EdgeTerms t;
        t.ends = e.vertex1->position + e.vertex2->position;
        if (e.face1)
            t.fp1 = facePointOf(e.face1);
        if (e.face2)
            t.fp2 = facePointOf(e.face2);
        return t;
    }

    // The new position of an initial vertex.  A border vertex: (4P + sum of its border edges'
    // end sums) / 8.  A vertex on sharp edges: the crease rule (4P + the two sharp edges' end
    // sums) / 8 with exactly two sharp edges, unmoved otherwise.  An interior vertex: the mean
    // face point / n + 2 (mean edge midpoint) / n + (n - 3) P / n.  facePointOf(face) is the
    // face point of an adjacent face.
    template <class FacePointOf>
    static SbVec3f vertexPoint(const SbWEVertex& v, FacePointOf facePointOf)
    {
        return vertexPointFrom(v, [&](const SbWEEdge* e) { return edgeTerms(*e, facePointOf); });
    }

    // The same rule with the incident edges' terms given by termsOf(edge), so that a step can
    // gather them once per edge in flat arrays instead of visiting the neighbours' records.
    template <class TermsOf>
    static SbVec3f vertexPointFrom(const SbWEVertex& v, TermsOf termsOf)
    {
        const SbVec3f& p = v.position;
        SbVec3f q(0, 0, 0), r(0, 0, 0), border(0, 0, 0), sharp(0, 0, 0);
        int nq = 0, ns = 0;
        bool onBorder = false;
        for (const SbWEEdge* e : v.edges) {
            const EdgeTerms t = termsOf(e);
            const SbVec3f& ends = t.ends;
            if (e->face1) {
                q += t.fp1;
                ++nq;
            }
            if (e->face2) {
                q += t.fp2;
                ++nq;
            }
            r += ends * 0.5f;
            if (!e->face1 || !e->face2) {
                border += ends;
                onBorder = true;
            }
            if (e->flags & SbWEEdgeFlags::SHARP) {
                sharp += ends;
                ++ns;
            }
        }
        const int n = int(v.edges.size());
        if (onBorder)
            return (p * 4.0f + border) * 0.125f;
        if (v.flags & SbWEVertexFlags::ON_SHARP_EDGE)
            return ns == 2 ? (p * 4.0f + sharp) * 0.125f : p;
        if (n == 0 || nq == 0)
            return p;
        const float inv = 1.0f / float(n);
        return (q / float(nq)) * inv + (r / float(n)) * 2.0f * inv + p * float(n - 3) * inv;
    }
};
