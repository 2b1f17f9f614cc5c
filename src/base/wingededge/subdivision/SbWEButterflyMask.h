#pragma once
// The geometric rules of the modified Butterfly scheme: the ten-point stencil between two
// regular vertices, otherwise the mean of both ends' stencils (the published scheme takes only
// the extraordinary end's stencil when one end is regular), and the four-point rule along a
// border.  Vertices never move.
#include <Inventor/SbVec3f.h>

#include <vector>

class SbWEEdge;
class SbWEVertex;

class SbWEButterflyMask {
public:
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
    SbVec3f endStencil(const SbWEVertex* v, const std::vector<const SbWEVertex*>& r);

    std::vector<const SbWEVertex*> aRing, bRing;
    std::vector<double> weights;
};
