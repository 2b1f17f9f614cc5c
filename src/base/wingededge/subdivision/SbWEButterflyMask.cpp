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
    ringEdges.reserve(2 * object.edges.size());
    ringEnds.reserve(2 * object.edges.size());
    for (const SbWEVertex& v : object.vertices) {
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
        ring.start = ringEdges.size();
        ring.closed = !v.edges.empty() && walkAround(*v.edges.front(), &v);
        if (!ring.closed) {
            ringEdges.resize(ring.start);
            ringEnds.resize(ring.start);
        }
    }
}

void SbWEButterflyMask::forget()
{
    rings.clear();
    ringEdges.clear();
    ringEnds.clear();
}

bool SbWEButterflyMask::walkAround(const SbWEEdge& e, const SbWEVertex* v)
{
    const std::size_t k = v->edges.size();
    const SbWEEdge* x = &e;
    for (std::size_t step = 0; step < k; ++step) {
        ringEdges.push_back(x);
        ringEnds.push_back(x->vertex1 == v ? x->vertex2 : x->vertex1);
        x = x->vertex1 == v ? x->next1 : x->next2;
        if (!x || (x->vertex1 != v && x->vertex2 != v))
            return false;
        if (x == &e)
            return step + 1 == k;
    }
    return false;
}

bool SbWEButterflyMask::neighbours(const SbWEEdge& e, const SbWEVertex* v, std::vector<const SbWEVertex*>& out) const
{
    // A prepared ring that holds e gives the walk from e: the ring rotated to start at e.
    if (v->id >= 0 && std::size_t(v->id) < rings.size() && rings[v->id].closed &&
        rings[v->id].vertex == v) {
        const std::size_t start = rings[v->id].start;
        const std::size_t k = v->edges.size();
        for (std::size_t j = 0; j < k; ++j)
            if (ringEdges[start + j] == &e) {
                out.assign(ringEnds.begin() + std::ptrdiff_t(start + j), ringEnds.begin() + std::ptrdiff_t(start + k));
                out.insert(out.end(), ringEnds.begin() + std::ptrdiff_t(start),
                           ringEnds.begin() + std::ptrdiff_t(start + j));
                return true;
            }
    }

    // Turn around v: from an edge to the edge after it in the face (or border loop) where it
    // ends at v.
    out.clear();
    const std::size_t k = v->edges.size();
    const SbWEEdge* x = &e;
    for (std::size_t step = 0; step < k; ++step) {
        out.push_back(x->vertex1 == v ? x->vertex2 : x->vertex1);
        x = x->vertex1 == v ? x->next1 : x->next2;
        if (!x || (x->vertex1 != v && x->vertex2 != v))
            return false;
        if (x == &e)
            return out.size() == k;
    }
    return false;
}

SbVec3f SbWEButterflyMask::endStencil(const SbWEVertex* v, const std::vector<const SbWEVertex*>& r)
{
    const std::size_t k = r.size();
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
    for (std::size_t j = 0; j < r.size(); ++j)
        sum += r[j]->position * float(weights[j]);
    return sum;
}

SbVec3f SbWEButterflyMask::edgePoint(const SbWEEdge& e)
{
    const SbWEVertex* a = e.vertex1;
    const SbWEVertex* b = e.vertex2;
    const SbVec3f mid = (a->position + b->position) * 0.5f;
    if (!neighbours(e, a, aRing) || !neighbours(e, b, bRing))
        return mid;
    if (aRing.size() == 6 && bRing.size() == 6) {
        // The ten-point stencil: a's five other neighbours 1/8, -1/16, 0, -1/16, 1/8 (the two
        // opposite vertices and the two beyond a's wings), b's three middle ones -1/16, 0, -1/16.
        SbVec3f p = mid + (aRing[1]->position + aRing[5]->position) * 0.125f;
        p -= (aRing[2]->position + aRing[4]->position + bRing[2]->position + bRing[4]->position) * 0.0625f;
        return p;
    }
    return (endStencil(a, aRing) + endStencil(b, bRing)) * 0.5f;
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
