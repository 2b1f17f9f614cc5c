#include "base/wingededge/subdivision/SbWEButterflyMask.h"

#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEObject.h"
#include "base/wingededge/SbWEVertex.h"

#include <cmath>

void SbWEButterflyMask::stencil(int k, std::vector<double>& s, double& w)
{
    s.assign(std::size_t(k), 0.0);
    w = 0.75;
    if (k == 3) {
        s = {5.0 / 12.0, -1.0 / 12.0, -1.0 / 12.0};
        return;
    }
    if (k == 4) {
        s = {3.0 / 8.0, 0.0, -1.0 / 8.0, 0.0};
        return;
    }
    const double twoPi = 6.283185307179586;
    double sum = 0.0;
    for (int j = 0; j < k; ++j) {
        s[j] = (0.25 + std::cos(twoPi * j / k) + 0.5 * std::cos(2.0 * twoPi * j / k)) / k;
        sum += s[j];
    }
    w = 1.0 - sum;
}

void SbWEButterflyMask::prepare(const SbWEObject& object)
{
    forget();
    // Every edge is in the rings of its two ends; ids are list positions in a pass.
    rings.resize(object.vertices.size());
    ringEnds.reserve(2 * object.edges.size());
    atVertex1.assign(object.edges.size(), unplaced);
    atVertex2.assign(object.edges.size(), unplaced);
    // Each walk is a chain of loads, edge after edge, each waiting for the last; asking the
    // cache for the edges of the vertex some places ahead lets those loads overlap.
    constexpr int lead = 8;
    auto ahead = object.vertices.begin();
    const auto end = object.vertices.end();
    for (int i = 0; i < lead && ahead != end; ++i)
        ++ahead;
    for (const SbWEVertex& v : object.vertices) {
        if (ahead != end) {
            for (const SbWEEdge* x : ahead->edges)
                __builtin_prefetch(x, 0, 3);
            ++ahead;
        }
        if (v.id < 0)
            continue;
        const std::size_t id = std::size_t(v.id);
        if (id >= rings.size())
            rings.resize(id + 1);
        Ring& ring = rings[id];
        if (ring.seen) {
            ring.closed = false; // an id met twice: leave its ends to the plain walk
            continue;
        }
        ring.seen = true;
        ring.vertex = &v;
        ring.start = std::uint32_t(ringEnds.size());
        ring.closed = !v.edges.empty() && walkAround(*v.edges.front(), &v);
        if (!ring.closed) {
            ringEnds.resize(ring.start);
            continue;
        }
        // Each edge learns its place in the ring; past the recordable valences the ends walk.
        if (walkedEdges.size() >= ambiguous)
            continue;
        for (std::size_t j = 0; j < walkedEdges.size(); ++j) {
            const SbWEEdge* x = walkedEdges[j];
            if (x->id < 0 || std::size_t(x->id) >= atVertex1.size())
                continue;
            std::uint8_t& at = x->vertex1 == &v ? atVertex1[x->id] : atVertex2[x->id];
            at = at == unplaced ? std::uint8_t(j) : ambiguous;
        }
    }
}

void SbWEButterflyMask::forget()
{
    rings.clear();
    ringEnds.clear();
    atVertex1.clear();
    atVertex2.clear();
}

bool SbWEButterflyMask::walkAround(const SbWEEdge& e, const SbWEVertex* v)
{
    walkedEdges.clear();
    const std::size_t k = v->edges.size();
    const SbWEEdge* x = &e;
    for (std::size_t step = 0; step < k; ++step) {
        walkedEdges.push_back(x);
        ringEnds.push_back(x->vertex1 == v ? x->vertex2 : x->vertex1);
        x = x->vertex1 == v ? x->next1 : x->next2;
        if (!x || (x->vertex1 != v && x->vertex2 != v))
            return false;
        if (x == &e)
            return step + 1 == k;
    }
    return false;
}

bool SbWEButterflyMask::neighbours(const SbWEEdge& e, const SbWEVertex* v, std::vector<const SbWEVertex*>& walked,
                                   RingView& out) const
{
    // A prepared ring that holds e gives the walk from e: the ring read from e's place on.
    if (e.id >= 0 && std::size_t(e.id) < atVertex1.size() && v->id >= 0 && std::size_t(v->id) < rings.size()) {
        const Ring& ring = rings[v->id];
        const std::uint8_t at = e.vertex1 == v ? atVertex1[e.id] : atVertex2[e.id];
        if (ring.closed && ring.vertex == v && at < ambiguous) {
            out.ends = ringEnds.data() + ring.start;
            out.k = v->edges.size();
            out.at = at;
            return true;
        }
    }

    // Turn around v: from an edge to the edge after it in the face (or border loop) where it
    // ends at v.
    walked.clear();
    out.ends = nullptr;
    out.k = 0;
    out.at = 0;
    const std::size_t k = v->edges.size();
    const SbWEEdge* x = &e;
    for (std::size_t step = 0; step < k; ++step) {
        walked.push_back(x->vertex1 == v ? x->vertex2 : x->vertex1);
        x = x->vertex1 == v ? x->next1 : x->next2;
        if (!x || (x->vertex1 != v && x->vertex2 != v))
            return false;
        if (x == &e) {
            out.ends = walked.data();
            out.k = walked.size();
            return walked.size() == k;
        }
    }
    return false;
}

SbVec3f SbWEButterflyMask::endStencil(const SbWEVertex* v, const RingView& r)
{
    const std::size_t k = r.k;
    if (k >= haveStencil.size()) {
        haveStencil.resize(k + 1, false);
        stencilOf.resize(k + 1);
        endWeightOf.resize(k + 1, 0.0);
    }
    if (!haveStencil[k]) {
        stencil(int(k), stencilOf[k], endWeightOf[k]);
        haveStencil[k] = true;
    }
    const std::vector<double>& weights = stencilOf[k];
    SbVec3f sum = v->position * float(endWeightOf[k]);
    for (std::size_t j = 0; j < k; ++j)
        sum += r[j]->position * float(weights[j]);
    return sum;
}

SbVec3f SbWEButterflyMask::edgePoint(const SbWEEdge& e)
{
    const SbWEVertex* a = e.vertex1;
    const SbWEVertex* b = e.vertex2;
    const SbVec3f mid = (a->position + b->position) * 0.5f;
    RingView ra, rb;
    if (!neighbours(e, a, aRing, ra) || !neighbours(e, b, bRing, rb))
        return mid;
    if (ra.k == 6 && rb.k == 6) {
        // The ten-point stencil: a's five other neighbours 1/8, -1/16, 0, -1/16, 1/8 (the two
        // opposite vertices and the two beyond a's wings), b's three middle ones -1/16, 0, -1/16.
        SbVec3f p = mid + (ra[1]->position + ra[5]->position) * 0.125f;
        p -= (ra[2]->position + ra[4]->position + rb[2]->position + rb[4]->position) * 0.0625f;
        return p;
    }
    return (endStencil(a, ra) + endStencil(b, rb)) * 0.5f;
}

SbVec3f SbWEButterflyMask::borderPoint(const SbWEEdge& e, int side)
{
    const SbWEVertex* a = e.vertex1;
    const SbWEVertex* b = e.vertex2;
    const SbWEEdge* atA = side == 1 ? e.next1 : e.prev2;
    const SbWEEdge* atB = side == 1 ? e.prev1 : e.next2;
    const SbVec3f sum = a->position + b->position;
    if (!atA || !atB)
        return sum * 0.5f;
    const SbVec3f p = atA->otherEnd(a->id)->position;
    const SbVec3f q = atB->otherEnd(b->id)->position;
    return sum * 0.5625f - (p + q) * 0.0625f;
}
