#pragma once
// Subdivision host step of Loop and Butterfly: the 1-to-4 split of a triangle whose edges have
// all been split, and the partial split of a triangle of which only some edges were split (its
// neighbours were refined, it was not).  Topology only.  One splitter serves a whole step and
// keeps its scratch lists between faces.
#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEFace.h"

#include <cstdint>
#include <vector>

class SbWEObject;
class SbWEVertex;

class SbWETriangleSplit {
public:
    // isEdgePoint(v) tells the vertices inserted on split edges from the initial ones.

    // Three ears, at w0, w1, w2 in walk order, where w0 ends the start edge (g's first listed
    // edge, or the edge after it when g is that edge's face2); g keeps the middle triangle of
    // the three new edges, its ring walk m(w0 w1), m(w1 w2), m(w2 w0).  False, with nothing
    // changed, when the cycle is broken or is not a split triangle.
    template <class IsEdgePoint>
    bool splitFull(SbWEObject& object, SbWEFace* g, IsEdgePoint isEdgePoint, std::int32_t& nextEdge,
                   std::int32_t& nextFace);
    // One ear at the initial vertex after each edge point, the first found by a four-step walk
    // from the start edge (g's first listed edge, or the edge after it when g is that edge's
    // face1); g keeps the rest: its remaining initial half-edges in cycle order, then its new
    // inner edges.  A face without split edges stays as it is.
    template <class IsEdgePoint>
    bool splitPartly(SbWEObject& object, SbWEFace* g, IsEdgePoint isEdgePoint, std::int32_t& nextEdge,
                     std::int32_t& nextFace);

private:
    // The cycle of g from its start edge: the first listed edge, or the edge after it when g is
    // that edge's face1 (advanceOnFace1) or face2 (otherwise).  g must be a triangle whose edges
    // may have been split (3 to 6 ring edges, 3 initial corners).
    template <class IsEdgePoint>
    bool walk(SbWEFace* g, IsEdgePoint isEdgePoint, bool advanceOnFace1);
    bool walkFace(SbWEFace* g);
    void rotateByOne();
    // g's edge list becomes its ring edges that still name it, from ring[from] on, then the
    // inner edges in creation order.
    void keepRest(SbWEFace* g, std::size_t from);
    // Cuts off the triangle (t, y, x) where cur runs x -> t and nx runs t -> y.
    SbWEEdge* cutEar(SbWEObject& object, SbWEFace* g, SbWEEdge* cur, SbWEEdge* nx, std::int32_t& nextEdge,
                     std::int32_t& nextFace);

    std::vector<SbWEEdge*> ring;
    std::vector<SbWEVertex*> ends;
    std::vector<bool> isPoint;
    std::vector<SbWEEdge*> inner;
};

template <class IsEdgePoint>
bool SbWETriangleSplit::walk(SbWEFace* g, IsEdgePoint isEdgePoint, bool advanceOnFace1)
{
    if (!walkFace(g))
        return false;
    if ((ring.front()->face1 == g) == advanceOnFace1)
        rotateByOne();
    isPoint.resize(ends.size());
    int corners = 0;
    for (std::size_t j = 0; j < ends.size(); ++j) {
        isPoint[j] = bool(isEdgePoint(ends[j]));
        corners += !isPoint[j];
    }
    return corners == 3;
}

template <class IsEdgePoint>
bool SbWETriangleSplit::splitFull(SbWEObject& object, SbWEFace* g, IsEdgePoint isEdgePoint,
                                  std::int32_t& nextEdge, std::int32_t& nextFace)
{
    if (!walk(g, isEdgePoint, false) || ring.size() != 6)
        return false;
    for (std::size_t j = 0; j < 6; ++j)
        if (isPoint[j] != (j % 2 == 1))
            return false;
    inner.clear();
    for (std::size_t j = 0; j < 6; j += 2)
        inner.push_back(cutEar(object, g, ring[j], ring[j + 1], nextEdge, nextFace));
    keepRest(g, 0);
    return true;
}

template <class IsEdgePoint>
bool SbWETriangleSplit::splitPartly(SbWEObject& object, SbWEFace* g, IsEdgePoint isEdgePoint,
                                    std::int32_t& nextEdge, std::int32_t& nextFace)
{
    if (!walk(g, isEdgePoint, true))
        return false;
    const std::size_t n = ring.size();
    const std::size_t k = n - 3;
    if (k == 0)
        return true;
    // Find the first ear: walking from the start edge, the edge after an edge point that is met
    // once an initial vertex has been landed on.
    std::size_t at = 0, first = n;
    bool landed = false;
    for (int step = 0; step < 4; ++step) {
        if (isPoint[at]) {
            if (landed && first == n)
                first = (at + 1) % n;
            at = (at + 2) % n;
        } else {
            landed = true;
            at = (at + 1) % n;
        }
    }
    if (first == n)
        first = (at + 1) % n;
    // The ears, each starting at the edge after the previous ear's second edge; each must run
    // from an edge point to its initial tip.
    for (std::size_t ear = 0, cur = first; ear < k; ++ear, cur = (cur + 2) % n)
        if (isPoint[cur] || !isPoint[(cur + n - 1) % n])
            return false;
    inner.clear();
    std::size_t cur = first;
    for (std::size_t ear = 0; ear < k; ++ear) {
        inner.push_back(cutEar(object, g, ring[cur], ring[(cur + 1) % n], nextEdge, nextFace));
        cur = (cur + 2) % n;
    }
    keepRest(g, cur);
    return true;
}
