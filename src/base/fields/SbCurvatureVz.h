#pragma once
// Principal curvatures and directions at every vertex of a half-edge model, from a quadratic patch
// fitted to the vertex's one-ring.  With outward normals a convex surface has positive curvatures.
#include "base/support/ChangeStamp.h"
#include "base/support/MemoryPool.h"
#include "base/fields/VertexCurvature.h"

#include <vector>

class HeVertex;
class SbHeModelVz;

class SbCurvatureVz {
public:
    SbCurvatureVz();
    ~SbCurvatureVz();
    SbCurvatureVz(const SbCurvatureVz&) = delete;
    SbCurvatureVz& operator=(const SbCurvatureVz&) = delete;

    // Fits every vertex of the model, entry i for the vertex with index i, with the progress line
    // "SbCurvatureVz::from"; then remembers the model's stamp and takes a new one.  A vertex where
    // several fans meet (a pinched vertex) is degenerate.
    void from(const SbHeModelVz& model);

    // Returns the records to the pool; takes new stamps unless there was nothing to clear.
    void clear();

    // Fits one vertex into rec and returns rec.
    //
    // The one-ring is charted in the tangent plane by a discrete polar map (distances kept, angles
    // between neighbours rescaled to a full turn; an open border fan keeps its angles as they are),
    // the patch d(u, w) = xu u + xw w + xuu u^2/2 + xuw u w + xww w^2/2 is solved for, and the
    // principal curvatures and directions are the eigenpairs of the shape operator of its
    // fundamental forms.  The directions are unit vectors in the tangent plane of the vertex
    // normal.  The vertex is degenerate without a fit: fewer than five neighbours (the patch has
    // five unknowns), a fan that does not surround the vertex in the tangent plane of its normal
    // (a triangle folded over, or one whose angle at the vertex reaches the fan angle limit, so
    // that the vertex lies on the rim of its own ring), a chart system that is ill-conditioned for
    // its size, a fitted frame more than 60 degrees off the normal, or two curvatures that agree
    // to a small fraction of their size (an umbilic point, such as on a sphere or a plane).  None of this depends on where the walk
    // around the vertex starts, so the result does not depend on the order of the triangles.
    static VertexCurvature* fitVertex(const HeVertex& vertex, VertexCurvature* rec);
    // As above, knowing how many triangles use the vertex (-1: unknown): when the fan that the
    // walk reaches holds fewer, several fans meet at the vertex and it is degenerate.
    static VertexCurvature* fitVertex(const HeVertex& vertex, VertexCurvature* rec, int triangleCount);

    // Relative difference of the principal curvatures below which a vertex counts as umbilic.
    static constexpr double umbilicTolerance = 1e-5;
    // Smallest singular value of the chart system (in units of the farthest neighbour), relative
    // to the root of its Gram matrix's trace, that still counts as a fit.
    static constexpr double conditionLimit = 1e-3;
    // Largest angle, in degrees, that a triangle of a fitted fan may span at the vertex.
    static constexpr double fanAngleLimit = 170.0;

    std::vector<VertexCurvature*> curvatures;
    ChangeStamp changeStamp;
    ChangeStamp modelStamp; // stamp of the model the curvatures were computed from

    static MemoryPool<VertexCurvature> pool;
};
