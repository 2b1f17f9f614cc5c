#pragma once
// The geometric rules of the modified Butterfly scheme: the ten-point stencil between two
// regular vertices, otherwise the mean of both ends' stencils (the published scheme takes only
// the extraordinary end's stencil when one end is regular), and the four-point rule along a
// border.  Vertices never move.
#include <Inventor/SbVec3f.h>

#include <vector>

class SbWEEdge;
class SbWEObject;
class SbWEVertex;

class SbWEButterflyMask {
public:
    // Walks once around every vertex of the object, so that edgePoint finds an end's neighbours
    // by looking its edge up in the end's ring instead of walking around the end again (the
    // result is the same).  Valid until the object's topology changes; forget() drops it.
    void prepare(const SbWEObject& object);
    void forget();

    // The edge point of an interior edge.  Falls back to the midpoint where a walk around an end
    // does not close.
    SbVec3f edgePoint(const SbWEEdge& e);
    // 9/16 (a + b) - 1/16 (p + q), p and q the far ends of the wings on the given side (side 1:
    // prev1 at vertex2 and next1 at vertex1; side 2: next2 at vertex2 and prev2 at vertex1).
    static SbVec3f borderPoint(const SbWEEdge& e, int side);

    // The stencil weights for an end with k edges, s_0 first (the edge's other end); w is the
    // weight of the end itself.
    static void stencil(int k, std::vector<double>& s, double& w);

private:
    // The far ends of v's edges around v, starting with edge e (r_0 = e's other end).
    bool neighbours(const SbWEEdge& e, const SbWEVertex* v, std::vector<const SbWEVertex*>& out) const;
    // The same walk, from a vertex's first edge, into the prepared rings.
    bool walkAround(const SbWEEdge& e, const SbWEVertex* v);
    SbVec3f endStencil(const SbWEVertex* v, const std::vector<const SbWEVertex*>& r);

    std::vector<const SbWEVertex*> aRing, bRing;
    // Stencil weights by end valence, computed on first use.
    std::vector<std::vector<double>> stencilOf;
    std::vector<double> endWeightOf;
    std::vector<bool> haveStencil;
    // The prepared rings, by vertex id: when the walk closed, ringEdges / ringEnds from start
    // on hold the vertex's edges in walk order and their far ends.
    struct Ring {
        const SbWEVertex* vertex = nullptr;
        std::size_t start = 0;
        bool seen = false;
        bool closed = false;
    };
    std::vector<Ring> rings;
    std::vector<const SbWEEdge*> ringEdges;
    std::vector<const SbWEVertex*> ringEnds;
};
