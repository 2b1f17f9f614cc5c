/*
 * Keeps a pair of directions at each vertex of a half-edge model, seeded by reset from the
 * principal curvature directions and then reshaped by optimize, relax, unify and rotate. Optimize,
 * relax, unify and rotate turn only free (unselected) vertices, while selected ones stay fixed.
 * The selection is set directly or by measuring each vertex (misalignment within a sphere,
 * misalignment around its ring, or anisotropy) and cutting the measure with tolerance. Neighbours
 * are compared by crossing angles taken along each edge, modulo a half turn. Every operation first
 * checks, through usableCount or the stamps, that the field was built from the model's present
 * state, and each change of directions takes a new changeStamp.
 */
#include "base/fields/SbFlowFieldVz.h"

#include "base/fields/SbCurvatureVz.h"
#include "base/halfedge/HalfEdge.h"
#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeVertex.h"
#include "base/halfedge/SbHeModelVz.h"
#include "base/support/ProgressMeter.h"
#include "base/support/Warning.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <utility>

// L-BFGS-B 3.0, the Fortran build: reverse communication through `task`.
extern "C" void setulb_(const int* n, const int* m, double* x, const double* l, const double* u,
                        const int* nbd, double* f, double* g, const double* factr,
                        const double* pgtol, double* wa, int* iwa, char* task, const int* iprint,
                        char* csave, int* lsave, int* isave, double* dsave, std::size_t taskLength,
                        std::size_t csaveLength);

MemoryPool<FlowVertex> SbFlowFieldVz::pool;

namespace {

const float halfPi = 1.57079632679489662f;
const float pi = 3.14159265358979324f;

// Walks the ring of v: its outgoing half-edge, then along ringNext until the link ends or the walk
// is back at the start.  No ring holds more half-edges than are alive, which bounds a walk over
// broken links.
template <class Visit>
void forEachRingEdge(const HeVertex& v, Visit&& visit)
{
    // A vertex without an outgoing half-edge has an empty ring, so visit is never called.
    const HalfEdge* h0 = v.outgoing;
    if (!h0)
        return;
    const int limit = SbHeModelVz::hePool.live();
    const HalfEdge* h = h0;
    int count = 0;
    do {
        visit(*h);
        ++count;
        h = h->ringNext;
    } while (h && h != h0 && count < limit);
}

// The origin is read through the partner, so a half-edge without one has no origin, and its
// callers fall back to angle 0 or skip it.
const HeVertex* originOf(const HalfEdge& h)
{
    return h.partner ? h.partner->to : nullptr;
}

// Where the field turns, modulo a half turn, from h's origin to its target.
float crossingAngle(const HalfEdge& h, const SbVec3f& atOrigin, const SbVec3f& atTarget)
{
    if (!h.partner)
        return 0.0f;
    // Each end is measured in its own tangent frame against the shared edge, so the difference is
    // how far the field turns along the edge. wrap keeps it within [-pi/2, pi/2], where a
    // direction and its reverse count as the same.
    return SbFlowFieldVz::wrap(SbFlowFieldVz::edgeAngle(*h.partner, atTarget) -
                               SbFlowFieldVz::edgeAngle(h, atOrigin));
}

// Fraction of the segment a-b inside the sphere of squared radius r2 about c.
double fractionInSphere(const SbVec3f& a, const SbVec3f& b, const SbVec3f& c, double r2)
{
    const SbVec3f ca = c - a;
    const double da = ca.dot(ca);
    const SbVec3f cb = c - b;
    if (da <= r2 && double(cb.dot(cb)) <= r2)
        return 1.0;
    // Example: a = (0,0,0), b = (2,0,0), c = a, r2 = 1. Here a is inside and b is not, p = 0, q =
    // 0 and s = 1, so the inside part runs from t0 = 0 to t1 = 1 and the fraction is 1/2.
    const SbVec3f ab = b - a;
    const double length = ab.length();
    if (!(length > 0.0))
        return 0.0; // a point outside the sphere
    const SbVec3f u = ab / float(length);
    const double p = ca.dot(u);
    // Starting outside and leading away from the centre, the segment cannot reach the sphere.
    if (p < 0.0 && da > r2)
        return 0.0;
    // q is the squared distance from the centre to the line through a and b; the sphere cuts a
    // chord of half-length s from that line, centred at distance p along it.
    const double q = da - p * p;
    if (q > r2)
        return 0.0;
    const double s = std::sqrt(r2 - q);
    // The chord is clipped to the segment's span [0, length] before its share of the length is
    // taken.
    const double t0 = std::min(std::max(p - s, 0.0), length);
    const double t1 = p + s;
    if (t1 < 0.0)
        return 0.0;
    return (std::min(t1, length) - t0) / length;
}

} // namespace

SbFlowFieldVz::SbFlowFieldVz() : changeStamp(0), modelStamp(0)
{
    nextChangeStamp(changeStamp);
    nextChangeStamp(modelStamp);
}

SbFlowFieldVz::~SbFlowFieldVz()
{
    clear();
}

void SbFlowFieldVz::clear()
{
    // An empty field keeps its stamps, so clearing twice does not look like a change.
    if (vertices.empty())
        return;
    for (auto it = vertices.rbegin(); it != vertices.rend(); ++it)
        pool.release(*it);
    vertices.clear();
    nextChangeStamp(modelStamp);
    nextChangeStamp(changeStamp);
}

int SbFlowFieldVz::usableCount(const SbHeModelVz& model) const
{
    // Example: lastVertexIndex 9, 12 model vertices and 8 field records give 8. A model with
    // another stamp gives 0, and every operation that starts from this count then does nothing.
    if (model.changeStamp != modelStamp)
        return 0;
    const std::size_t n = std::min<std::size_t>(std::max(model.lastVertexIndex + 1, 0),
                                                model.vertices.size());
    return static_cast<int>(std::min(n, vertices.size()));
}

float SbFlowFieldVz::edgeAngle(const HalfEdge& h, const SbVec3f& v)
{
    const HeVertex* o = originOf(h);
    const HeVertex* p = h.to;
    if (!o || !p)
        return 0.0f;
    // The edge is oriented from the lower to the higher vertex index, so both half-edges of an
    // edge measure against the same direction and their angles can be compared.
    const SbVec3f e = o->index < p->index ? p->position - o->position : o->position - p->position;
    const SbVec3f& n = o->normal;
    // Removing the part along the origin's normal puts the reference direction into that vertex's
    // tangent plane; an edge along the normal has no such direction and gives angle 0.
    SbVec3f t = e - n * e.dot(n);
    const float length = t.length();
    if (!(length > 0.0f))
        return 0.0f;
    t /= length;
    const SbVec3f b = t.cross(n);
    // The angle of v in the frame (t, t x n), as atan2 returns it.
    return std::atan2(v.dot(b), v.dot(t));
}

// Example: 2.0 becomes 2.0 - pi = -1.14 and -3.5 becomes -3.5 + pi = -0.36; four steps each way
// cover inputs up to about 4.5 pi in size.
float SbFlowFieldVz::wrap(float angle)
{
    // Differences of two angles lie within a full turn either way: two half turns at most.
    for (int k = 0; k < 4 && angle < -halfPi; ++k)
        angle += pi;
    for (int k = 0; k < 4 && angle > halfPi; ++k)
        angle -= pi;
    return angle;
}

SbVec3f SbFlowFieldVz::rotateAbout(const SbVec3f& v, const SbVec3f& n, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // Rotates v by angle about the unit axis n (Rodrigues' formula), keeping v's length and its
    // part along n.
    return v * c + n.cross(v) * s + n * ((1.0f - c) * n.dot(v));
}

void SbFlowFieldVz::edgeAngles(const SbHeModelVz& model, EdgeAngleTable& table) const
{
    table.clear();
    table.reserve(model.triangles.size() * 3 + 16);
    const std::size_t n = vertices.size();
    auto direction = [&](const HeVertex* v) {
        return v && std::size_t(v->index) < n ? vertices[v->index]->direction0 : SbVec3f(0, 0, 0);
    };
    for (const HeTriangle* triangle : model.triangles) {
        const HalfEdge* h = triangle->first;
        for (int k = 0; k < 3 && h; ++k, h = h->next) {
            // Each edge is computed once: the first triangle that reaches it also fills the
            // partner with the negated angle, and later visits are skipped.
            if (table.count(h))
                continue;
            const float a = crossingAngle(*h, direction(originOf(*h)), direction(h->to));
            table[h] = a;
            if (h->partner)
                table[h->partner] = -a;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Energy

SbFlowFieldVz::Energy::Energy(const SbHeModelVz& model, const SbFlowFieldVz& field, double weight)
    : weight(weight)
{
    // Only free vertices become unknowns. toFree maps a vertex index to its slot, or to -1 for a
    // fixed vertex, and freeVertex maps a slot back to its vertex.
    const int n = field.usableCount(model);
    std::vector<int> toFree(n, -1);
    for (int i = 0; i < n; ++i)
        if (!field.vertices[i]->selected) {
            toFree[i] = static_cast<int>(freeVertex.size());
            freeVertex.push_back(i);
        }
    // The edge angles straight from the directions: the same values as the edge angle table
    // holds (a half-edge's angle is exactly minus its partner's, as wrap is odd), without
    // building the table's hash map for the whole model.
    auto direction = [&](const HeVertex* v) {
        return v && v->index >= 0 && v->index < n ? field.vertices[v->index]->direction0 : SbVec3f(0, 0, 0);
    };
    std::size_t entries = 0;
    for (int i : freeVertex)
        entries += std::size_t(std::max(model.vertices[i]->valence(), 0));
    // The rings are stored back to back: slot j's edges run from ringStart[j] to ringStart[j + 1].
    // Each entry holds the target's slot (-1 for a fixed or unknown target) and the cos and sin of
    // twice the crossing angle before any rotation.
    ringStart.reserve(freeVertex.size() + 1);
    ringTarget.reserve(entries);
    cos2a.reserve(entries);
    sin2a.reserve(entries);
    ringStart.push_back(0);
    for (int i : freeVertex) {
        forEachRingEdge(*model.vertices[i], [&](const HalfEdge& h) {
            const double a = crossingAngle(h, field.vertices[i]->direction0, direction(h.to));
            const int target = h.to ? h.to->index : -1;
            ringTarget.push_back(target >= 0 && target < n ? toFree[target] : -1);
            cos2a.push_back(std::cos(2.0 * a));
            sin2a.push_back(std::sin(2.0 * a));
        });
        ringStart.push_back(static_cast<int>(ringTarget.size()));
    }
}

// x holds one rotation angle per free slot, and a fixed neighbour counts as 0. Each ring edge adds
// -(weight (1 + cos 2D) + 1 + cos(2a - 2D)), with D = x[t] - x[j]. For weight >= 0 each term lies
// between -(2 weight + 2) and 0, which keeps f bounded. An edge between two free vertices counts
// once from each end.
double SbFlowFieldVz::Energy::evaluate(const double* x, double* g) const
{
    const int nf = size();
    if (g)
        std::fill(g, g + nf, 0.0);
    double f = 0.0;
    for (int j = 0; j < nf; ++j) {
        for (int e = ringStart[j]; e < ringStart[j + 1]; ++e) {
            const int t = ringTarget[e];
            const double d2 = 2.0 * ((t >= 0 ? x[t] : 0.0) - x[j]);
            const double c = std::cos(d2), s = std::sin(d2);
            // cos and sin of 2a - 2D from those of 2a and 2D.
            const double cd = cos2a[e] * c + sin2a[e] * s;
            const double sd = sin2a[e] * c - cos2a[e] * s;
            // Example with weight 0: a = 0.3 and D = 0.3 give cos 0 = 1 and a term of -2, the
            // lowest possible; D = 0.3 + pi/2 gives cos(-pi) = -1 and a term of 0.
            f -= weight * (1.0 + c) + (1.0 + cd);
            if (g) {
                // d(term)/dD, with D = x(t) - x(j): the term lowers f, so it adds to g(j) and
                // takes from g(t).
                const double slope = 2.0 * sd - 2.0 * weight * s;
                g[j] += slope;
                if (t >= 0)
                    g[t] -= slope;
            }
        }
    }
    return f;
}

// ---------------------------------------------------------------------------------------------
// Operations

void SbFlowFieldVz::reset(const SbHeModelVz& model, const SbCurvatureVz& curvature)
{
    // The curvature must have been fitted from this very state of the model; otherwise the field
    // is left unchanged.
    if (model.changeStamp != curvature.modelStamp)
        return;
    const std::size_t n = std::min({std::size_t(std::max(model.lastVertexIndex + 1, 0)),
                                    model.vertices.size(), curvature.curvatures.size()});
    // A step per vertex; the fill of the free vertices and the selection follow under the same
    // stage.
    ProgressMeter meter("SbFlowFieldVz::reset", int(std::max<std::size_t>(n, 1)),
                        ProgressMeter::QUIET);
    clear();
    vertices.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        meter.step();
        const VertexCurvature& c = *curvature.curvatures[i];
        FlowVertex* f = pool.alloc();
        // Example: kMin = -0.2 and kMax = 0.5 give a mean of 0.15, so direction0 takes
        // maxDirection.
        if ((c.kMin + c.kMax) * 0.5f >= 0.0f) {
            f->direction0 = c.maxDirection;
            f->direction1 = c.minDirection;
        } else {
            f->direction0 = c.minDirection;
            f->direction1 = c.maxDirection;
        }
        // Fitted vertices start fixed and degenerate ones free, so the optimize below turns only
        // the degenerate ones toward their fitted neighbours.
        f->selected = !c.degenerate;
        f->measure = 0.0f; // tolerance may read the measures before any measuring selection
        vertices.push_back(f);
    }
    // This must come before optimize and select, which both compare it with the model's stamp and
    // would otherwise return at once.
    modelStamp = model.changeStamp;
    // Fill the degenerate (free) vertices from their neighbours, then fix them and free the rest.
    optimize(model, 0.0f);
    select(model, curvature, 1, 0.0f, 0.0f);
    nextChangeStamp(changeStamp);
}

SbFlowFieldVz::OptimizeResult SbFlowFieldVz::optimize(const SbHeModelVz& model, float weight)
{
    OptimizeResult result;
    const int n = usableCount(model);
    if (n < 1)
        return result;
    // With no free vertex there is nothing to solve, and the result keeps its defaults.
    if (std::none_of(vertices.begin(), vertices.begin() + n,
                     [](const FlowVertex* v) { return !v->selected; }))
        return result;

    const Energy energy(model, *this, weight);
    const int nf = energy.size();
    const int m = 8;
    // The unknowns start at 0, that is, at the present directions.
    std::vector<double> x(nf, 0.0), g(nf, 0.0), lower(nf, 0.0), upper(nf, 0.0);
    std::vector<int> bounded(nf, 0); // no bounds
    // The 3.0 solver's work array; older versions needed less.
    std::vector<double> wa(std::size_t(2 * m + 5) * nf + 11 * m * m + 8 * m, 0.0);
    std::vector<int> iwa(std::size_t(3) * nf, 0);
    char task[60], csave[60];
    // The Fortran routine reads task and csave as fixed-length, blank-padded strings; their
    // lengths are passed as the two trailing hidden arguments.
    std::memset(task, ' ', sizeof task);
    std::memcpy(task, "START", 5);
    std::memset(csave, ' ', sizeof csave);
    int lsave[4] = {0, 0, 0, 0};
    int isave[44] = {0};
    double dsave[29] = {0.0};
    const double factr = 1.0e7, pgtol = 0.0;
    const int iprint = 0;

    double f = energy.evaluate(x.data(), g.data());
    result.initialEnergy = result.finalEnergy = f;
    // A run that never converges still ends: the energy is bounded, so this is never reached
    // by a working solver.
    const int maxEvaluations = 20000;
    for (;;) {
        std::fflush(stdout); // the solver prints through Fortran's own stream
        setulb_(&nf, &m, x.data(), lower.data(), upper.data(), bounded.data(), &f, g.data(),
                &factr, &pgtol, wa.data(), iwa.data(), task, &iprint, csave, lsave, isave, dsave,
                sizeof task, sizeof csave);
        // 'F' asks for f and g at the new x, 'N' reports a finished iteration and 'C' convergence.
        // Any other task, such as an error or an abnormal stop, ends the loop as a failure.
        if (task[0] == 'F') {
            // At the evaluation cap the loop stops as a failure, but the x reached so far is still
            // applied below.
            if (result.evaluations >= maxEvaluations) {
                result.failed = true;
                break;
            }
            f = energy.evaluate(x.data(), g.data());
            result.finalEnergy = f;
            ++result.evaluations;
        } else if (task[0] == 'N') {
            continue;
        } else if (task[0] == 'C') {
            break;
        } else {
            result.failed = true;
            break;
        }
    }
    if (result.failed)
        warn("SbFlowFieldVz::optimize", "l-bfgs-b failed!\n");
    result.iterations = isave[29]; // the current iteration number

    // Apply the rotations reached, also after a failure.
    for (int j = 0; j < nf; ++j) {
        const float angle = float(x[j]);
        // Near-zero angles are skipped, so untouched vertices keep their exact directions.
        if (!(std::fabs(angle) > 1e-6f))
            continue;
        const int i = energy.vertexOf(j);
        FlowVertex& v = *vertices[i];
        const SbVec3f& normal = model.vertices[i]->normal;
        v.direction0 = rotateAbout(v.direction0, normal, angle);
        // direction1 is rebuilt from direction0 and the normal, so the pair ends up perpendicular
        // to each other and to the normal, whatever it was before.
        v.direction1 = v.direction0.cross(normal);
        ++result.rotated;
    }
    // Only a field that actually turned takes a new stamp and prints its energies.
    if (result.rotated > 0) {
        nextChangeStamp(changeStamp);
        std::printf("SbFlowFieldVz::optimize: %i iterations, %.1f -> %.1f\n", result.iterations,
                    result.initialEnergy, result.finalEnergy);
        std::fflush(stdout);
    }
    return result;
}

void SbFlowFieldVz::relax(const SbHeModelVz& model)
{
    const int n = usableCount(model);
    if (n < 1)
        return;
    auto direction = [&](const HeVertex* v) {
        return v && v->index >= 0 && v->index < n ? vertices[v->index]->direction0 : SbVec3f(0, 0, 0);
    };
    // Jacobi: every turn from the directions before the step.
    std::vector<float> turn(n, 0.0f);
    // Each free vertex turns by minus the mean crossing angle over its ring, which moves its
    // direction toward its neighbours' on average; a vertex with an empty ring does not turn.
    for (int i = 0; i < n; ++i) {
        if (vertices[i]->selected)
            continue;
        const HeVertex& v = *model.vertices[i];
        float sum = 0.0f;
        int count = 0;
        forEachRingEdge(v, [&](const HalfEdge& h) {
            sum += crossingAngle(h, vertices[i]->direction0, direction(h.to));
            ++count;
        });
        if (count > 0)
            turn[i] = sum / float(count);
    }
    bool turned = false;
    for (int i = 0; i < n; ++i) {
        if (!(std::fabs(turn[i]) > 1e-6f))
            continue;
        FlowVertex& f = *vertices[i];
        const SbVec3f& normal = model.vertices[i]->normal;
        f.direction0 = rotateAbout(f.direction0, normal, -turn[i]);
        f.direction1 = f.direction0.cross(normal);
        turned = true;
    }
    if (turned)
        nextChangeStamp(changeStamp);
}

void SbFlowFieldVz::unify(const SbHeModelVz& model)
{
    const int n = usableCount(model);
    if (n < 1)
        return;
    EdgeAngleTable table;
    edgeAngles(model, table);
    std::vector<double> q(n, 0.0);
    // The ring's share of the energy with weight 0, after applying the quarter-turn choices in q
    // to the table's angles.
    auto ringEnergy = [&](int i) {
        double e = 0.0;
        forEachRingEdge(*model.vertices[i], [&](const HalfEdge& h) {
            const auto it = table.find(&h);
            const double a = it != table.end() ? it->second : 0.0;
            const int t = h.to ? h.to->index : -1;
            const double qt = t >= 0 && t < n ? q[t] : 0.0;
            e -= 1.0 + std::cos(2.0 * (a - (qt - q[i])));
        });
        return e;
    };
    const double quarterTurn = 1.5707963267948966;
    // Vertices are decided in index order, and each sees the choices already made, so the outcome
    // can depend on that order. A quarter turn shifts 2(a - D) by a half turn and flips the sign
    // of every cosine, and a tie keeps the present order. Example: a ring whose angles are all 0
    // against unswapped neighbours has e0 = -2 per edge and e1 = 0, so it stays.
    for (int i = 0; i < n; ++i) {
        if (vertices[i]->selected)
            continue;
        const double e0 = ringEnergy(i);
        q[i] = quarterTurn;
        const double e1 = ringEnergy(i);
        if (e0 <= e1)
            q[i] = 0.0;
    }
    bool swapped = false;
    for (int i = 0; i < n; ++i)
        if (q[i] > 1e-6) {
            std::swap(vertices[i]->direction0, vertices[i]->direction1);
            swapped = true;
        }
    if (swapped)
        nextChangeStamp(changeStamp);
}

void SbFlowFieldVz::rotate(const SbHeModelVz& model, float angle)
{
    const int n = usableCount(model);
    if (n < 1 || std::fabs(angle) < 1e-6f)
        return;
    // The angle comes in degrees: 90 becomes 1.5708 radians.
    const float radians = float(angle * 0.017453292519943295);
    bool anyFree = false;
    for (int i = 0; i < n; ++i) {
        FlowVertex& f = *vertices[i];
        if (f.selected)
            continue;
        const SbVec3f& normal = model.vertices[i]->normal;
        f.direction0 = rotateAbout(f.direction0, normal, radians);
        f.direction1 = f.direction0.cross(normal);
        anyFree = true;
    }
    if (anyFree)
        nextChangeStamp(changeStamp);
}

void SbFlowFieldVz::select(const SbHeModelVz& model, const SbCurvatureVz& curvature, int mode,
                           float tolerance, float radiusFactor)
{
    // Every mode needs the field, the model and the curvature to share one model stamp. Mode 0
    // frees every vertex and 1 inverts the selection. Modes 2 to 4 measure each vertex, then
    // select those below the tolerance fraction of the largest measure. Any other mode does
    // nothing.
    if (model.changeStamp != modelStamp || curvature.modelStamp != modelStamp)
        return;
    const int n = usableCount(model);
    switch (mode) {
    case 0:
        for (int i = 0; i < n; ++i)
            vertices[i]->selected = false;
        break;
    case 1:
        for (int i = 0; i < n; ++i)
            vertices[i]->selected = !vertices[i]->selected;
        break;
    case 2:
        measureMisalignmentInSphere(model, radiusFactor);
        this->tolerance(tolerance);
        break;
    case 3:
        measureMisalignmentOfRings(model);
        this->tolerance(tolerance);
        break;
    case 4:
        measureAnisotropy(curvature);
        this->tolerance(tolerance);
        break;
    default:
        break;
    }
}

void SbFlowFieldVz::measureMisalignmentInSphere(const SbHeModelVz& model, float radiusFactor)
{
    const int n = usableCount(model);
    if (n < 1)
        return;
    ProgressMeter meter("SbFlowFieldVz::select", n, 4, 4);
    const SbVec3f extent = model.bounds.max - model.bounds.min;
    // Example: a bounding box of 10 by 4 by 2 with radiusFactor 0.1 gives a sphere of radius 1
    // about each vertex.
    const double r = double(std::max({extent[0], extent[1], extent[2]})) * radiusFactor;
    const double r2 = r * r;
    EdgeAngleTable table;
    edgeAngles(model, table);
    std::vector<const HeTriangle*> stack;
    // An edge is known by the lower address of its two half-edges: keying it by its two
    // triangles would merge the two border edges of a corner triangle.
    std::unordered_set<const HalfEdge*> visited;
    for (int i = 0; i < n; ++i) {
        const HeVertex& v = *model.vertices[i];
        stack.clear();
        visited.clear();
        forEachRingEdge(v, [&](const HalfEdge& h) {
            if (h.face)
                stack.push_back(h.face);
        });
        // Starting from the triangles around v, the search spreads across edges that reach into
        // the sphere. Each edge counts once, weighted by the fraction of its length inside, so the
        // measure is the length-weighted mean of |edge angle| within the sphere.
        double s1 = 0.0, s2 = 0.0;
        while (!stack.empty()) {
            const HeTriangle* triangle = stack.back();
            stack.pop_back();
            const HalfEdge* h = triangle->first;
            for (int k = 0; k < 3 && h; ++k, h = h->next) {
                const HeTriangle* other = h->partner ? h->partner->face : nullptr;
                if (!visited.insert(std::min<const HalfEdge*>(h, h->partner ? h->partner : h)).second)
                    continue;
                const HeVertex* origin = originOf(*h);
                if (!origin)
                    continue;
                const double w = fractionInSphere(origin->position, h->to->position, v.position, r2);
                if (w > 1e-6) {
                    // Only an edge that reaches the sphere leads on to the triangle beyond it; a
                    // border edge still counts but leads nowhere.
                    if (other)
                        stack.push_back(other);
                    const auto it = table.find(h);
                    s1 += w;
                    s2 += std::fabs(it != table.end() ? it->second : 0.0f) * w;
                }
            }
        }
        // An empty sum, which radiusFactor 0 leads to, gives FLT_MAX, and tolerance then leaves
        // the vertex unselected for any fraction of 1 or less.
        vertices[i]->measure = s1 <= 1e-6 ? FLT_MAX : float(s2 / s1);
        meter.step();
    }
}

void SbFlowFieldVz::measureMisalignmentOfRings(const SbHeModelVz& model)
{
    const int n = usableCount(model);
    EdgeAngleTable table;
    edgeAngles(model, table);
    for (int i = 0; i < n; ++i) {
        float sum = 0.0f;
        // A plain sum rather than a mean, so at equal misalignment a vertex with more neighbours
        // scores higher.
        forEachRingEdge(*model.vertices[i], [&](const HalfEdge& h) {
            const auto it = table.find(&h);
            if (it != table.end())
                sum += std::fabs(it->second);
        });
        vertices[i]->measure = sum;
    }
}

void SbFlowFieldVz::measureAnisotropy(const SbCurvatureVz& curvature)
{
    const std::size_t n = std::min(vertices.size(), curvature.curvatures.size());
    for (std::size_t i = 0; i < n; ++i) {
        const VertexCurvature& c = *curvature.curvatures[i];
        if (c.degenerate) {
            vertices[i]->measure = 1.0f;
            continue;
        }
        // Example: kMax = 1 and kMin = 0 give theta = pi/4 and measure 0. kMax = 1 and kMin = -1
        // give theta = 0 and measure 1, as do kMax = kMin = 1 with theta = pi/2. Degenerate
        // vertices also get 1, so tolerance selects the vertices that curve mainly one way.
        const double theta = std::atan2(double(c.kMax) + c.kMin, double(c.kMax) - c.kMin);
        vertices[i]->measure = float(2.0 * std::fabs(0.5 - 0.6366197723675814 * std::fabs(theta)));
    }
}

void SbFlowFieldVz::tolerance(float fraction)
{
    if (vertices.empty())
        return;
    float largest = vertices[0]->measure;
    for (const FlowVertex* v : vertices)
        largest = std::max(largest, v->measure);
    // In single precision like the measures, unless the product leaves the float range.
    double threshold = double(largest) * fraction;
    if (std::fabs(threshold) <= FLT_MAX)
        threshold = float(threshold);
    // Example: measures 0.2, 0.8 and 1.0 with fraction 0.5 give a threshold of 0.5, so only the
    // first is selected. The test is strict, so fraction 0 selects no vertex with a measure of 0
    // or more.
    for (FlowVertex* v : vertices)
        v->selected = double(v->measure) < threshold;
}
