#pragma once
// The geometric rules of the modified Butterfly scheme: the ten-point stencil between two
// regular vertices, otherwise the mean of both ends' stencils (the published scheme takes only
// the extraordinary end's stencil when one end is regular), and the four-point rule along a
// border.  Vertices never move.
#include <Inventor/SbVec3f.h>

#include <cstddef>
#include <cstdint>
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
    // The far ends of v's edges around v in walk order, starting at position `at` (r_j is
    // ends[(at + j) % k]): into a prepared ring when one holds e, otherwise walked into `walked`.
    struct RingView {
        const SbWEVertex* const* ends = nullptr;
        std::size_t k = 0;
        std::size_t at = 0;
        const SbWEVertex* operator[](std::size_t j) const
        {
            const std::size_t i = at + j;
            return ends[i < k ? i : i - k];
        }
    };
    // The far ends of v's edges around v, starting with edge e (r_0 = e's other end).
    bool neighbours(const SbWEEdge& e, const SbWEVertex* v, std::vector<const SbWEVertex*>& walked,
                    RingView& out) const;
    // The same walk, from a vertex's first edge, into the prepared rings.
    bool walkAround(const SbWEEdge& e, const SbWEVertex* v);
    SbVec3f endStencil(const SbWEVertex* v, const RingView& r);

    std::vector<const SbWEVertex*> aRing, bRing;
    // Stencil weights by end valence, computed on first use.
    std::vector<std::vector<double>> stencilOf;
    std::vector<double> endWeightOf;
    std::vector<bool> haveStencil;
    // The prepared rings, by vertex id: when the walk closed, ringEnds from start on hold the
    // far ends of the vertex's edges in walk order.
    struct Ring {
        const SbWEVertex* vertex = nullptr;
        std::uint32_t start = 0;
        bool seen = false;
        bool closed = false;
    };
    std::vector<Ring> rings;
    std::vector<const SbWEVertex*> ringEnds;
    // Where each edge stands in the prepared ring of its vertex1 (atVertex1) and of its vertex2
    // (atVertex2), by edge id: `unplaced` when it is in none, `ambiguous` when two edges carry
    // the id (their ends take the plain walk).
    static constexpr std::uint8_t unplaced = 0xff;
    static constexpr std::uint8_t ambiguous = 0xfe;
    std::vector<std::uint8_t> atVertex1, atVertex2;
    std::vector<const SbWEEdge*> walkedEdges; // the edges of the ring being walked
};
