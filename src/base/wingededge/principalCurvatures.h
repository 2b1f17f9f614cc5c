#pragma once
// Principal curvatures of a winged-edge vertex from a quadratic patch fitted to its ring of
// neighbours.
//
// The ring is charted in a plane: every neighbour keeps its distance, and the angle between
// consecutive neighbours sets its polar angle.  A closed ring (an inner vertex) is stretched to a
// full turn; an open ring (a vertex on a border) keeps its real angles.  The patch
//   d(u, w) = xu u + xw w + xuu u^2/2 + xuw u w + xww w^2/2
// is fitted to the neighbours' offsets: the minimum-norm solution for fewer than five neighbours,
// the exact one for five and least squares for more.  Curvatures are normal curvatures along the
// vertex normal: a surface that bends away from its normal has negative curvatures.
//
// A fit fails on a singular system, a zero leading coefficient of the direction equation (a flat
// region), a neighbour on top of the vertex or values that cannot be represented; it then gives
// k1 = k2 = 0 and two directions perpendicular to the normal and to each other.
#include <Inventor/SbVec3f.h>

#include <vector>

class SbWEVertex;

// How the patch of a fit was solved.
enum class SbWECurvatureSolve {
    NONE,          // no system was solved (no neighbours, a neighbour on the vertex)
    MINIMUM_NORM,  // fewer than five neighbours
    SQUARE,        // five neighbours
    LEAST_SQUARES, // six or more neighbours
};

// The whole result of one fit.
struct SbWECurvatureFit {
    double k1 = 0.0; // k1 >= k2
    double k2 = 0.0;
    SbVec3f d1 = SbVec3f(0, 0, 0); // unit direction of k1
    SbVec3f d2 = SbVec3f(0, 0, 0); // unit direction of k2
    bool failed = true;
    SbWECurvatureSolve solve = SbWECurvatureSolve::NONE;
    int neighbours = 0; // ring size
    bool closedRing = false;
};

// The neighbours of a vertex in fan order, each the other end of one incident edge, at most as
// many as the vertex has edges.  An inner vertex's ring starts after its first listed edge and
// ends with that edge's other end (returns true); a border vertex's ring is its open fan from the
// edge without a face before it to the edge without a face after it (returns false).
bool vertexRing(const SbWEVertex& vertex, std::vector<const SbWEVertex*>& ring);

SbWECurvatureFit fitPrincipalCurvatures(const SbWEVertex& vertex);

// k1 >= k2 with their unit directions d1 and d2.
void principalCurvatures(const SbWEVertex& vertex, double& k1, double& k2, SbVec3f& d1, SbVec3f& d2);
void principalCurvatures(const SbWEVertex& vertex, double& k1, double& k2);
