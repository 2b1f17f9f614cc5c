#pragma once
// A pair of orthogonal tangent directions at every vertex of a half-edge model, along which strokes
// are traced.  It is a line field: a direction and its opposite mean the same, and the two
// directions of a vertex are interchangeable up to a quarter turn.  The field starts from the
// principal curvature directions; selected vertices stay fixed while the free ones are smoothed
// (globally by L-BFGS-B, locally by relaxation), unified by quarter turns or rotated.
//
// Every operation that takes a model works only on the model the field was reset for (its
// `modelStamp`); given any other model it does nothing.  Operations that change directions take a
// new `changeStamp`; `select` and `tolerance` change only flags and measures.
#include "base/fields/FlowVertex.h"
#include "base/support/ChangeStamp.h"
#include "base/support/MemoryPool.h"

#include <unordered_map>
#include <vector>

class HalfEdge;
class HeVertex;
class SbCurvatureVz;
class SbHeModelVz;

class SbFlowFieldVz {
public:
    SbFlowFieldVz();
    ~SbFlowFieldVz();
    SbFlowFieldVz(const SbFlowFieldVz&) = delete;
    SbFlowFieldVz& operator=(const SbFlowFieldVz&) = delete;

    // What one run of optimize did.
    struct OptimizeResult {
        int iterations = 0;          // the solver's iteration count
        int evaluations = 0;         // energy and gradient evaluations requested by the solver
        double initialEnergy = 0.0;  // at the start (all rotations 0)
        double finalEnergy = 0.0;    // at the last evaluation
        int rotated = 0;             // vertices turned
        bool failed = false;         // the solver ended abnormally
    };

    // Returns the records to the pool; takes new stamps unless the field was empty.
    void clear();

    // Rebuilds the field from the curvature of the model: direction0 is the direction of larger
    // curvature where the mean curvature is >= 0, else of smaller; the directions of degenerate
    // vertices are filled from their neighbours; then the degenerate vertices are fixed and all
    // others free.  Nothing happens when the curvature was not computed from this model.
    void reset(const SbHeModelVz& model, const SbCurvatureVz& curvature);

    // Turns the free vertices to minimise the field energy (see Energy) with weight w on the
    // agreement of neighbouring rotations.  Prints the solver's report, and ours when a vertex
    // turned.
    OptimizeResult optimize(const SbHeModelVz& model, float weight);

    // One Jacobi step: every free vertex turns by the mean misalignment across its ring.
    void relax(const SbHeModelVz& model);

    // Swaps the two directions of free vertices where a quarter turn lowers the ring energy,
    // deciding vertex after vertex in index order.
    void unify(const SbHeModelVz& model);

    // Turns every free vertex right-handed about its normal by the angle in degrees.
    void rotate(const SbHeModelVz& model, float angle);

    // Sets the flags: mode 0 frees every vertex, mode 1 inverts every flag; modes 2 (misalignment
    // in a sphere of radiusFactor times the model's extent), 3 (summed misalignment over the ring)
    // and 4 (curvature anisotropy) measure every vertex and then apply tolerance.  Other modes do
    // nothing.  Also requires the curvature to belong to the field's model.
    void select(const SbHeModelVz& model, const SbCurvatureVz& curvature, int mode, float tolerance,
                float radiusFactor);

    // Fixes every vertex whose measure lies below fraction times the largest measure.
    void tolerance(float fraction);

    // Angle of the tangent vector v at h's origin in h's edge frame: t along the edge, from its
    // lower-index end to its higher-index end, made tangent at the origin; b = t x n.  0 when the
    // edge runs along the normal.
    static float edgeAngle(const HalfEdge& h, const SbVec3f& v);
    // Maps an angle into [-pi/2, pi/2] by half turns.
    static float wrap(float angle);
    // Turns v right-handed about the unit normal n by angle radians.
    static SbVec3f rotateAbout(const SbVec3f& v, const SbVec3f& n, float angle);

    // How far the field turns, modulo a half turn, when crossing each half-edge from its origin to
    // its target: filled over the triangles in index order, each half-edge and its partner once.
    using EdgeAngleTable = std::unordered_map<const HalfEdge*, float>;
    void edgeAngles(const SbHeModelVz& model, EdgeAngleTable& table) const;

    // The energy of the free vertices' rotations x (radians, one per free vertex in vertex
    // order; a fixed vertex counts as rotation 0):
    //   f = - sum over free j, over the half-edges h of j's ring, of
    //       w (1 + cos 2D) + (1 + cos(2 a(h) - 2D)),  D = x(target of h) - x(j),
    // and its exact gradient (an edge between two free vertices appears in both rings).
    class Energy {
    public:
        Energy(const SbHeModelVz& model, const SbFlowFieldVz& field, double weight);
        int size() const { return static_cast<int>(freeVertex.size()); }
        // The vertex index of free variable j.
        int vertexOf(int j) const { return freeVertex[j]; }
        // f at x; fills g when it is not null.
        double evaluate(const double* x, double* g) const;

    private:
        std::vector<int> freeVertex; // free variable -> vertex index
        std::vector<int> ringStart;  // free variable -> first of its ring entries, size() + 1 entries
        std::vector<int> ringTarget; // the target's free variable, or -1 for a fixed target
        std::vector<double> cos2a;   // cos 2 a(h)
        std::vector<double> sin2a;   // sin 2 a(h)
        double weight;
    };

    std::vector<FlowVertex*> vertices; // entry i belongs to the model vertex with index i
    ChangeStamp changeStamp;
    ChangeStamp modelStamp; // stamp of the model the field was reset for

    static MemoryPool<FlowVertex> pool;

private:
    // Number of records usable with the model: 0 unless the model is the field's.
    int usableCount(const SbHeModelVz& model) const;
    void measureMisalignmentInSphere(const SbHeModelVz& model, float radiusFactor);
    void measureMisalignmentOfRings(const SbHeModelVz& model);
    void measureAnisotropy(const SbCurvatureVz& curvature);
};
