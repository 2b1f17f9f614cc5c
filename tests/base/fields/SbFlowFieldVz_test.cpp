/*
 * Tests the principal-direction flow field by building small half-edge meshes (flat patches, tori,
 * a cylinder, an icosphere), fitting curvatures and resetting the field from them. The tests then
 * drive reset, the energy and its gradient, wrap, rotate, unify, relax, select, tolerance and
 * optimize, and check directions, selection flags, measures and the change stamp. Snapshot copies
 * every vertex's state, so a test can assert that an operation changed nothing. CaptureStdout lets
 * a test check the exact console messages, or that there are none. The order is always build the
 * model, fit the curvature, then reset the field; after a model rebuild the field is expected to
 * ignore every call until it is reset again.
 */
#include "base/fields/SbFlowFieldVz.h"

#include "CaptureStdout.h"
#include "TestSurfaces.h"
#include "base/fields/SbCurvatureVz.h"
#include "base/halfedge/SbHeModelVz.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

using namespace testsurfaces;

namespace {

// A model, its curvature and the field reset from them; the console output of the set-up is
// kept in `setUpOutput`.
struct Field {
    SbHeModelVz model;
    SbCurvatureVz curvature;
    SbFlowFieldVz field;
    std::string setUpOutput;

    // Builds the model with the caller's function, then fits the curvature and resets the field in
    // that order, because reset reads the curvature and declines one fitted to another model.
    // Capturing starts after the build, so setUpOutput holds only the output of curvature fitting
    // and reset.
    explicit Field(const std::function<void(SbHeModelVz&)>& build)
    {
        build(model);
        CaptureStdout out;
        curvature.from(model);
        field.reset(model, curvature);
        setUpOutput = out.stop();
    }
    // Field vertex i is paired with model vertex i throughout the tests, for example when a test
    // reads the normal from model.vertices[i].
    FlowVertex& at(int i) { return *field.vertices[i]; }
    int size() const { return int(field.vertices.size()); }
};

struct Snapshot {
    std::vector<SbVec3f> d0, d1;
    std::vector<bool> selected;
    std::vector<float> measure;
    ChangeStamp stamp;
    // Copies both directions, the selection flag and the measure of every vertex, plus the change
    // stamp. Two equal snapshots mean an operation changed no per-vertex state and took no new
    // stamp.
    explicit Snapshot(const SbFlowFieldVz& f) : stamp(f.changeStamp)
    {
        for (const FlowVertex* v : f.vertices) {
            d0.push_back(v->direction0);
            d1.push_back(v->direction1);
            selected.push_back(v->selected);
            measure.push_back(v->measure);
        }
    }
    // Floats are compared exactly, so an operation that is expected to do nothing must leave every
    // value identical, not merely close.
    bool operator==(const Snapshot& o) const
    {
        return d0 == o.d0 && d1 == o.d1 && selected == o.selected && measure == o.measure &&
               stamp == o.stamp;
    }
};

// Angle in degrees between two lines (directions up to sign).
double lineAngle(const SbVec3f& a, const SbVec3f& b)
{
    // The absolute value makes opposite directions the same line, which puts the result in [0,
    // 90]. For example, (1,0,0) and (-1,0,0) give 0 degrees. Clamping at 1 keeps acos defined when
    // rounding pushes the cosine just above one.
    const double c = std::fabs(a.dot(b)) / (a.length() * b.length());
    return std::acos(std::min(1.0, c)) * 180.0 / pi;
}

// Tangent direction at a vertex of the flat patch at angle theta from the x axis.
SbVec3f planar(double theta)
{
    // Lies in the xy plane, so it is tangent to the flat patches, whose normal is +z.
    return SbVec3f(float(std::cos(theta)), float(std::sin(theta)), 0.0f);
}

// direction1 is direction0 x normal, the same relation the rotate case checks afterwards. For
// example, planar(0) with normal +z gives direction1 = (1,0,0) x (0,0,1) = (0,-1,0).
void setDirection(FlowVertex& v, const SbVec3f& d0, const SbVec3f& normal)
{
    v.direction0 = d0;
    v.direction1 = d0.cross(normal);
}

// Both torus builders use these sizes, and meanAngleToTorusDirections relies on them to recover a
// vertex's grid position from its index.
const int torNu = 48, torNv = 24;
const double torR = 2.0, torr = 0.5;

// Mean angle in degrees of direction0 to the direction around the tube (the larger curvature).
double meanAngleToTorusDirections(const SbFlowFieldVz& field)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < field.vertices.size(); ++i) {
        // Takes vertex i to lie at column i % torNu and row i / torNu, so this must match the
        // builders' vertex order. For example, vertex 50 is at column 2, row 1.
        const double u = torusU(int(i) % torNu, torNu), v = torusV(int(i) / torNu, torNv);
        // This is the unit tangent of the tube's cross-section circle: the derivative with respect
        // to v of ((R + r cos v) cos u, (R + r cos v) sin u, r sin v), divided by r.
        const SbVec3f around(float(-std::sin(v) * std::cos(u)), float(-std::sin(v) * std::sin(u)),
                             float(std::cos(v)));
        sum += lineAngle(field.vertices[i]->direction0, around);
    }
    return sum / double(field.vertices.size());
}

void smallTorus(SbHeModelVz& m)
{
    torus(m, torR, torr, torNu, torNv);
}

// The energy weighs every edge alike, so on a grid whose cells are all split along one diagonal
// its optimum twists away from the principal directions (the stencil is lopsided); the
// checkerboard split keeps every stencil symmetric.
void symmetricTorus(SbHeModelVz& m)
{
    checkeredTorus(m, torR, torr, torNu, torNv);
}

} // namespace

TEST(SbFlowFieldVz, ResetTakesDirectionsByMeanCurvatureAndFixesDegenerateVertices)
{
    // A flat patch with hand-made curvatures: positive mean, negative mean, degenerate.
    SbHeModelVz model;
    // A 4 x 4 patch has 16 vertices, one for each hand-made curvature below.
    flatPatch(model, 4);
    SbCurvatureVz curvature;
    const SbVec3f x(1, 0, 0), y(0, 1, 0);
    for (int i = 0; i < 16; ++i) {
        // Curvatures come from the shared pool and are pushed by hand. When i % 3 == 1, kMin is
        // -3, so the mean (1 - 3) / 2 is negative. When i % 3 == 0, the mean is 0.5. When i % 3 ==
        // 2, the vertex is flagged degenerate.
        VertexCurvature* c = SbCurvatureVz::pool.alloc();
        c->maxDirection = x;
        c->minDirection = y;
        c->kMax = 1.0f;
        c->kMin = i % 3 == 1 ? -3.0f : 0.0f;
        c->degenerate = i % 3 == 2;
        curvature.curvatures.push_back(c);
    }
    SbFlowFieldVz field;
    const ChangeStamp before = field.changeStamp;
    // A stamp one past the model's marks this curvature as fitted to some other model. Reset must
    // then leave the field empty and keep its old stamp.
    curvature.modelStamp = model.changeStamp + 1; // not this model's: declined
    field.reset(model, curvature);
    EXPECT_TRUE(field.vertices.empty());
    EXPECT_EQ(field.changeStamp, before);

    curvature.modelStamp = model.changeStamp;
    CaptureStdout out;
    field.reset(model, curvature);
    out.stop();
    ASSERT_EQ(field.vertices.size(), 16u);
    EXPECT_EQ(field.modelStamp, model.changeStamp);
    EXPECT_NE(field.changeStamp, before);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const FlowVertex& v = *field.vertices[i];
        EXPECT_EQ(v.selected, i % 3 == 2); // degenerate vertices fixed, the others free
        EXPECT_EQ(v.measure, 0.0f);
        // A positive mean takes maxDirection (x) and a negative mean takes minDirection (y).
        // Degenerate vertices are only checked for being fixed, not for their direction.
        if (i % 3 == 0) {
            EXPECT_EQ(v.direction0, x);
        } else if (i % 3 == 1) {
            EXPECT_EQ(v.direction0, y);
        }
    }
}

TEST(SbFlowFieldVz, GradientAgreesWithFiniteDifferences)
{
    Field f(smallTorus);
    // Turned directions, every third vertex fixed.
    for (int i = 0; i < f.size(); ++i) {
        const SbVec3f& n = f.model.vertices[i]->normal;
        // Turns every direction about its normal by 0.8 times a jitter value, which moves the
        // field off the curvature directions so the gradient is not trivially small.
        setDirection(f.at(i), SbFlowFieldVz::rotateAbout(f.at(i).direction0, n, float(0.8 * jitter(i, 1))), n);
        // Fixing vertices 0, 3, 6, ... fixes (size + 2) / 3 of them. The energy has one variable
        // per free vertex.
        f.at(i).selected = i % 3 == 0;
    }
    // Weight 0 tests the alignment term alone. Weight 0.7 adds a term that, at x = 0, contributes
    // 2 * weight per ring edge of each free vertex.
    for (double weight : {0.0, 0.7}) {
        SCOPED_TRACE(weight);
        const SbFlowFieldVz::Energy energy(f.model, f.field, weight);
        const int n = energy.size();
        ASSERT_EQ(n, f.size() - (f.size() + 2) / 3);
        std::vector<double> x(n, 0.0), g(n);
        // At x = 0 the energy is the sum over the free rings with the edge angle table's values.
        SbFlowFieldVz::EdgeAngleTable table;
        f.field.edgeAngles(f.model, table);
        double expected = 0.0;
        for (int i = 0; i < f.size(); ++i) {
            if (f.at(i).selected)
                continue;
            const HeVertex& vertex = *f.model.vertices[i];
            const HalfEdge* h = vertex.outgoing;
            do {
                // Each outgoing half-edge of a free vertex adds -(2w + 1 + cos 2a), where a is its
                // table angle. For example, w = 0.7 and a = 0 give -3.4.
                expected -= 2 * weight + 1 + std::cos(2.0 * table.at(h));
                h = h->ringNext;
            } while (h && h != vertex.outgoing);
        }
        // The tolerance is relative because the summed energy grows with the number of vertices.
        EXPECT_NEAR(energy.evaluate(x.data(), nullptr), expected, 1e-9 * std::fabs(expected));
        for (int j = 0; j < n; ++j)
            x[j] = 0.5 * jitter(j, 2);
        energy.evaluate(x.data(), g.data());
        double largest = 0.0, worst = 0.0;
        const double h = 1e-5;
        for (int j = 0; j < n; ++j) {
            std::vector<double> xp = x, xm = x;
            xp[j] += h;
            xm[j] -= h;
            // Central differences have an error of order h squared, far below the 1e-6 bound
            // relative to the largest gradient component.
            const double fd = (energy.evaluate(xp.data(), nullptr) - energy.evaluate(xm.data(), nullptr)) / (2 * h);
            largest = std::max(largest, std::fabs(g[j]));
            worst = std::max(worst, std::fabs(fd - g[j]));
        }
        // Requiring a component above 1 keeps the check from passing on an all-zero gradient.
        EXPECT_GT(largest, 1.0);
        EXPECT_LT(worst / largest, 1e-6);
    }
}

TEST(SbFlowFieldVz, EdgeCases)
{
    const float quarter = float(pi / 2);
    // wrap keeps both ends of its range and maps the rest by half turns.
    const std::pair<float, float> wraps[] = {{quarter, quarter},   {-quarter, -quarter},
                                             {0.0f, 0.0f},         {float(3 * pi / 4), float(-pi / 4)},
                                             {float(-3 * pi / 4), float(pi / 4)}, {float(pi), 0.0f}};
    for (const auto& w : wraps)
        EXPECT_NEAR(SbFlowFieldVz::wrap(w.first), w.second, 1e-6f) << w.first;
    EXPECT_EQ(SbFlowFieldVz::wrap(quarter), quarter);
    EXPECT_EQ(SbFlowFieldVz::wrap(-quarter), -quarter);

    struct Case {
        const char* name;
        std::function<void(Field&)> check;
    };
    // Each case runs on a freshly built and reset small torus, so no case sees another's changes.
    const Case cases[] = {
        {"all selected: no solver, no message, rotate takes no stamp",
         [](Field& f) {
             for (FlowVertex* v : f.field.vertices)
                 v->selected = true;
             // With every vertex fixed there is nothing to solve: the snapshot must survive
             // optimize, rotate, relax and unify, and none of them may print.
             const Snapshot before(f.field);
             CaptureStdout out;
             const SbFlowFieldVz::OptimizeResult r = f.field.optimize(f.model, 1.0f);
             f.field.rotate(f.model, 30.0f);
             f.field.relax(f.model);
             f.field.unify(f.model);
             EXPECT_EQ(out.stop(), "");
             EXPECT_EQ(r.evaluations, 0);
             EXPECT_TRUE(Snapshot(f.field) == before);
         }},
        {"rotate 90 turns free vertices right-handed, leaves selected ones",
         [](Field& f) {
             for (int i = 0; i < f.size(); ++i)
                 f.at(i).selected = i % 2 == 0;
             const Snapshot before(f.field);
             f.field.rotate(f.model, 90.0f);
             EXPECT_NE(f.field.changeStamp, before.stamp);
             for (int i = 0; i < f.size(); ++i) {
                 const SbVec3f& n = f.model.vertices[i]->normal;
                 if (i % 2 == 0) {
                     EXPECT_EQ(f.at(i).direction0, before.d0[i]);
                     continue;
                 }
                 // The fitted directions need not be exactly tangent: the normal part stays.
                 const SbVec3f expected = n.cross(before.d0[i]) + n * n.dot(before.d0[i]);
                 EXPECT_LT((f.at(i).direction0 - expected).length(), 1e-5f) << i;
                 EXPECT_LT((f.at(i).direction1 - f.at(i).direction0.cross(n)).length(), 1e-6f);
             }
             const ChangeStamp stamp = f.field.changeStamp;
             // A turn of 1e-7 degrees falls under the threshold, so rotate changes nothing and
             // takes no stamp.
             f.field.rotate(f.model, 1e-7f); // below the threshold
             EXPECT_EQ(f.field.changeStamp, stamp);
         }},
        {"unify on an agreeing field swaps nothing and takes no stamp",
         [](Field& f) {
             for (FlowVertex* v : f.field.vertices)
                 v->selected = false;
             // The field as reset on this torus is expected to agree already, so unify must find
             // nothing to swap.
             const Snapshot before(f.field);
             f.field.unify(f.model);
             EXPECT_TRUE(Snapshot(f.field) == before);
         }},
        {"select mode 1 twice restores, mode 0 frees all, mode 5 changes nothing, no stamps",
         [](Field& f) {
             for (int i = 0; i < f.size(); ++i)
                 f.at(i).selected = i % 3 == 0;
             const Snapshot before(f.field);
             // Mode 1 inverts every flag, so applying it twice restores the start. Modes 5 and -1
             // are out of range and must change nothing. Mode 0 clears every flag. No mode takes a
             // stamp.
             f.field.select(f.model, f.curvature, 1, 0.5f, 0.1f);
             for (int i = 0; i < f.size(); ++i)
                 EXPECT_EQ(f.at(i).selected, i % 3 != 0);
             f.field.select(f.model, f.curvature, 1, 0.5f, 0.1f);
             EXPECT_TRUE(Snapshot(f.field) == before);
             f.field.select(f.model, f.curvature, 5, 0.5f, 0.1f);
             f.field.select(f.model, f.curvature, -1, 0.5f, 0.1f);
             EXPECT_TRUE(Snapshot(f.field) == before);
             f.field.select(f.model, f.curvature, 0, 0.5f, 0.1f);
             for (const FlowVertex* v : f.field.vertices)
                 EXPECT_FALSE(v->selected);
             EXPECT_EQ(f.field.changeStamp, before.stamp);
         }},
        {"tolerance 1.0 fixes all but the largest measure; before any measuring everything is free",
         [](Field& f) {
             for (FlowVertex* v : f.field.vertices)
                 v->selected = true;
             // Reset leaves every measure at 0, and at tolerance 0.5 no vertex has a measure below
             // the threshold, so every vertex is freed.
             f.field.tolerance(0.5f); // measures still 0
             for (const FlowVertex* v : f.field.vertices)
                 EXPECT_FALSE(v->selected);
             for (int i = 0; i < f.size(); ++i)
                 f.at(i).measure = float(i % 7);
             f.at(11).measure = 9.0f;
             f.field.tolerance(1.0f);
             for (int i = 0; i < f.size(); ++i)
                 EXPECT_EQ(f.at(i).selected, i != 11) << i;
             f.field.tolerance(0.5f); // threshold 4.5
             for (int i = 0; i < f.size(); ++i)
                 EXPECT_EQ(f.at(i).selected, i != 11 && i % 7 < 5) << i;
         }},
        {"after a model rebuild every operation is a no-op until reset",
         [](Field& f) {
             f.field.select(f.model, f.curvature, 0, 0.0f, 0.0f);
             // The test expects the rebuild to leave the field's modelStamp stale, so every call
             // below must be silent and leave the snapshot intact.
             f.model.clear();
             smallTorus(f.model);
             const Snapshot before(f.field);
             CaptureStdout out;
             f.field.optimize(f.model, 0.0f);
             f.field.relax(f.model);
             f.field.unify(f.model);
             f.field.rotate(f.model, 45.0f);
             for (int mode = 0; mode <= 4; ++mode)
                 f.field.select(f.model, f.curvature, mode, 0.5f, 0.1f);
             EXPECT_EQ(out.stop(), "");
             EXPECT_TRUE(Snapshot(f.field) == before);
             // The curvature is refitted to the new model: reset takes it again.
             CaptureStdout refit;
             // The curvature must be refitted before reset. A stale one would be declined, as the
             // reset test shows for a mismatched stamp.
             f.curvature.from(f.model);
             f.field.reset(f.model, f.curvature);
             refit.stop();
             EXPECT_EQ(f.field.modelStamp, f.model.changeStamp);
             EXPECT_NE(f.field.changeStamp, before.stamp);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(smallTorus);
        c.check(f);
    }
}

TEST(SbFlowFieldVz, UnifySwapsAVertexTurnedAQuarterAgainstItsNeighbours)
{
    Field f([](SbHeModelVz& m) { flatPatch(m, 6); });
    const SbVec3f n(0, 0, 1);
    for (int i = 0; i < f.size(); ++i) {
        // Every vertex starts free and along the same line, 0.3 rad from the x axis.
        setDirection(f.at(i), planar(0.3), n);
        f.at(i).selected = false;
    }
    // Row 2, column 3 of the 6 x 6 patch is vertex 15. It is turned a quarter turn, and unify must
    // bring it back onto the common line and take a new stamp.
    const int odd = 2 * 6 + 3;
    setDirection(f.at(odd), planar(0.3 + pi / 2), n);
    const ChangeStamp stamp = f.field.changeStamp;
    f.field.unify(f.model);
    EXPECT_NE(f.field.changeStamp, stamp);
    for (int i = 0; i < f.size(); ++i)
        EXPECT_LT(lineAngle(f.at(i).direction0, planar(0.3)), 1e-3) << i;
}

TEST(SbFlowFieldVz, RelaxTurnsAFreeVertexTowardsItsFixedNeighbours)
{
    Field f([](SbHeModelVz& m) { flatPatch(m, 5); });
    const SbVec3f n(0, 0, 1);
    for (int i = 0; i < f.size(); ++i) {
        setDirection(f.at(i), planar(0.2), n);
        f.at(i).selected = true;
    }
    // Row 2, column 2 of the 5 x 5 patch is vertex 12, the only free vertex. It starts 0.5 rad
    // off, and relax must turn it onto the line its fixed neighbours share.
    const int centre = 2 * 5 + 2;
    setDirection(f.at(centre), planar(0.2 + 0.5), n);
    f.at(centre).selected = false;
    const ChangeStamp stamp = f.field.changeStamp;
    f.field.relax(f.model);
    EXPECT_NE(f.field.changeStamp, stamp);
    EXPECT_LT(lineAngle(f.at(centre).direction0, planar(0.2)), 1e-3);
    const ChangeStamp relaxed = f.field.changeStamp;
    // After the first relax the vertex already agrees with its neighbours, so a second call must
    // keep the stamp.
    f.field.relax(f.model); // nothing left to turn
    EXPECT_EQ(f.field.changeStamp, relaxed);
}

TEST(SbFlowFieldVz, MeasuringSelections)
{
    // A flat 9 x 9 patch whose field turns by k radians per unit of x, plus a vertex of no
    // triangle.  Across an edge the field turns by -k dx in the edge frames (b = t x n points to
    // -y for an edge along x).
    const double k = 0.1;
    SbHeModelVz model;
    const int side = 9;
    // Vertex j * 9 + i sits at (i, j, 0). Vertex 81 lies far away and belongs to no triangle.
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            model.add(SbVec3f(float(i), float(j), 0.0f), j * side + i);
    const int lone = side * side;
    model.add(SbVec3f(20.0f, 20.0f, 0.0f), lone);
    int t = 0;
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            const int a = j * side + i;
            // Each cell is split along the diagonal a to a + side + 1, so an inner vertex has six
            // neighbours, at offsets (plus or minus 1, 0), (0, plus or minus 1), (1, 1) and (-1,
            // -1).
            model.add(a, a + 1, a + side + 1, t++);
            model.add(a, a + side + 1, a + side, t++);
        }
    model.finalize();
    SbCurvatureVz curvature;
    SbFlowFieldVz field;
    {
        CaptureStdout quiet;
        curvature.from(model);
        field.reset(model, curvature);
    }
    const SbVec3f n(0, 0, 1);
    for (int i = 0; i < lone; ++i)
        setDirection(*field.vertices[i], planar(k * (i % side)), n);

    // Mode 3: the summed misalignment of an inner ring is 4k (dx = 1, -1, 0, 0, 1, -1).
    field.select(model, curvature, 3, 0.0f, 0.0f);
    // Index 4 * 9 + 4 = 40 is the patch centre. The lone vertex has no ring, so its measure stays
    // 0.
    EXPECT_NEAR(field.vertices[4 * side + 4]->measure, 4 * k, 1e-5);
    EXPECT_EQ(field.vertices[lone]->measure, 0.0f);

    // Mode 2 against a brute-force oracle: the mean |a| over every edge, weighted by the length
    // fraction inside the sphere (sampled).  The lone vertex has no edges: the largest float.
    const float radiusFactor = 0.3f; // extent 20: radius 6
    const double r = 20.0 * radiusFactor;
    const ChangeStamp stamp = field.changeStamp;
    CaptureStdout progress;
    field.select(model, curvature, 2, 0.0f, radiusFactor);
    const std::string out = progress.stop();
    // Mode 2 reports progress in quarters, then the elapsed time with two decimals.
    EXPECT_TRUE(std::regex_match(out, std::regex("SbFlowFieldVz::select: 0\\.\\.\\.25\\.\\.\\.50\\.\\.\\.75"
                                                 "\\.\\.\\.100, [0-9]+\\.[0-9]{2}ms\n")))
        << out;
    // Writing measures does not count as a change: the stamp stays.
    EXPECT_EQ(field.changeStamp, stamp);
    EXPECT_EQ(field.vertices[lone]->measure, 3.4028235e38f);
    for (int centre : {0, 4 * side + 4, 2 * side + 7}) {
        const SbVec3f c = model.vertices[centre]->position;
        double s1 = 0, s2 = 0;
        for (const auto& e : model.halfEdges) {
            const HeVertex* o = e.first.first;
            const HeVertex* p = e.first.second;
            if (o->index > p->index)
                continue; // each edge once
            // Each edge's weight is the sampled fraction of its length within r of the centre.
            // Because the field depends only on x, the edge's misalignment is k |dx|, so s2 / s1
            // is the length-weighted mean. The tolerance of 2e-3 k covers the sampling error.
            const int samples = 2000;
            int inside = 0;
            for (int s = 0; s < samples; ++s) {
                const SbVec3f q = o->position + (p->position - o->position) * ((s + 0.5f) / samples);
                inside += (q - c).length() <= r ? 1 : 0;
            }
            const double w = double(inside) / samples;
            s1 += w;
            s2 += w * k * std::fabs(o->position[0] - p->position[0]);
        }
        EXPECT_NEAR(field.vertices[centre]->measure, s2 / s1, 2e-3 * k) << centre;
    }

    // Mode 4 from hand-made curvatures: cylinder-like 0, umbilic and symmetric saddle 1.
    struct Anisotropy {
        float kMax, kMin;
        bool degenerate;
        float expected;
    };
    // The expected values fit 2 |0.5 - (2/pi) atan2(kMax + kMin, kMax - kMin)|. For example, kMax
    // 2 and kMin 0 give atan2(2, 2) = pi/4 and therefore 0. The last row gives about 0.59. A
    // degenerate vertex gets 1.
    const Anisotropy table[] = {{2.0f, 0.0f, false, 0.0f}, {1.0f, 1.0f, false, 1.0f},
                                {1.0f, -1.0f, false, 1.0f}, {0.0f, 0.0f, true, 1.0f},
                                {2.0f, 1.0f, false, float(2 * std::fabs(0.5 - 2 / pi * std::atan2(3.0, 1.0)))}};
    // The five rows cycle over all 82 vertices, including the lone one.
    for (int i = 0; i <= lone; ++i) {
        const Anisotropy& a = table[i % 5];
        curvature.curvatures[i]->kMax = a.kMax;
        curvature.curvatures[i]->kMin = a.kMin;
        curvature.curvatures[i]->degenerate = a.degenerate;
    }
    field.select(model, curvature, 4, 0.5f, 0.0f);
    for (int i = 0; i <= lone; ++i) {
        EXPECT_NEAR(field.vertices[i]->measure, table[i % 5].expected, 1e-6) << i;
        // With tolerance 0.5, only vertices whose measure is below 0.5 are fixed, so here only the
        // cylinder-like row is selected.
        EXPECT_EQ(field.vertices[i]->selected, table[i % 5].expected < 0.5f) << i;
    }
}

TEST(SbFlowFieldVz, AnisotropyOnACylinderAndASphere)
{
    Field cyl([](SbHeModelVz& m) { cylinder(m, 1.0, 32, 8, 2.0); });
    cyl.field.select(cyl.model, cyl.curvature, 4, 0.5f, 0.0f);
    int inner = 0;
    for (int i = 0; i < cyl.size(); ++i) {
        // Degenerate vertices are expected to take measure 1. Counting the others makes sure that
        // at least one vertex is tested against 0.
        if (cyl.curvature.curvatures[i]->degenerate) {
            EXPECT_EQ(cyl.at(i).measure, 1.0f);
            continue;
        }
        ++inner;
        EXPECT_NEAR(cyl.at(i).measure, 0.0f, 0.01f) << i;
    }
    EXPECT_GT(inner, 0);
    Field sphere([](SbHeModelVz& m) { icosphere(m, 1.0, 2); });
    sphere.field.select(sphere.model, sphere.curvature, 4, 0.5f, 0.0f);
    for (int i = 0; i < sphere.size(); ++i)
        EXPECT_GT(sphere.at(i).measure, 0.99f) << i; // umbilic everywhere
}

TEST(SbFlowFieldVz, OptimizeOnATorusKeepsOrImprovesThePrincipalDirections)
{
    Field f(symmetricTorus);
    // Reset on this torus must print none of the field's own messages.
    EXPECT_EQ(f.setUpOutput.find("SbFlowFieldVz::"), std::string::npos) << f.setUpOutput;
    for (const FlowVertex* v : f.field.vertices)
        ASSERT_FALSE(v->selected); // no degenerate vertex on a torus
    const double start = meanAngleToTorusDirections(f.field);
    ChangeStamp stamp = f.field.changeStamp;
    CaptureStdout out;
    const SbFlowFieldVz::OptimizeResult r = f.field.optimize(f.model, 0.0f);
    const std::string text = out.stop();
    const double optimized = meanAngleToTorusDirections(f.field);
    // Optimize must not move the directions further than 1e-3 degrees on average from the tube
    // directions that reset took.
    EXPECT_LE(optimized, start + 1e-3);
    EXPECT_FALSE(r.failed);
    EXPECT_LE(r.finalEnergy, r.initialEnergy);
    // A stamp and a message are expected only when the solver actually rotated some vertex.
    if (r.rotated > 0) {
        EXPECT_NE(f.field.changeStamp, stamp);
        EXPECT_NE(text.find("SbFlowFieldVz::optimize: "), std::string::npos);
    }

    // From directions turned by up to +-30 degrees the solver brings them back.
    for (int i = 0; i < f.size(); ++i) {
        const SbVec3f& n = f.model.vertices[i]->normal;
        setDirection(f.at(i), SbFlowFieldVz::rotateAbout(f.at(i).direction0, n, float(pi / 6 * jitter(i, 3))), n);
    }
    const double turned = meanAngleToTorusDirections(f.field);
    // The perturbation must be large enough that bringing the field back is a real test.
    EXPECT_GT(turned, 10.0);
    stamp = f.field.changeStamp;
    CaptureStdout again;
    const SbFlowFieldVz::OptimizeResult back = f.field.optimize(f.model, 0.0f);
    const std::string line = again.stop();
    EXPECT_LT(meanAngleToTorusDirections(f.field), start + 1.0);
    EXPECT_NE(f.field.changeStamp, stamp);
    EXPECT_GT(back.iterations, 1);
    // The solver is expected to evaluate at least once per iteration after the first.
    EXPECT_GT(back.evaluations, back.iterations - 1);
    // Our line comes after the solver's own report, in the exact format.
    std::smatch m;
    // The pattern is anchored at the end of the output, so the field's line must be the last one,
    // after the solver's report.
    ASSERT_TRUE(std::regex_search(line, m, std::regex("SbFlowFieldVz::optimize: ([0-9]+) iterations, "
                                                      "(-?[0-9]+\\.[0-9]) -> (-?[0-9]+\\.[0-9])\n$")))
        << line;
    EXPECT_EQ(std::stoi(m[1]), back.iterations);
    char expected[128];
    // The energies in the message are printed with one decimal, so the captured text must match
    // the returned values formatted the same way.
    std::snprintf(expected, sizeof expected, "%.1f -> %.1f", back.initialEnergy, back.finalEnergy);
    EXPECT_EQ(m[2].str() + " -> " + m[3].str(), expected);
    EXPECT_LT(back.finalEnergy, back.initialEnergy);
}

TEST(SbFlowFieldVz, AConstantFieldOnAFlatGridGivesNoneOfOurMessages)
{
    Field f([](SbHeModelVz& m) { flatPatch(m, 12); });
    EXPECT_EQ(f.setUpOutput.find("SbFlowFieldVz::"), std::string::npos) << f.setUpOutput;
    // On a flat grid, reset is expected to give every vertex the same direction.
    const SbVec3f d0 = f.at(0).direction0;
    for (const FlowVertex* v : f.field.vertices)
        EXPECT_EQ(v->direction0, d0);
    // Mode 0 frees every vertex, so optimize, relax and unify all have work they could do. They
    // must still change nothing and print nothing.
    f.field.select(f.model, f.curvature, 0, 0.0f, 0.0f);
    const Snapshot before(f.field);
    CaptureStdout out;
    const SbFlowFieldVz::OptimizeResult r = f.field.optimize(f.model, 0.5f);
    f.field.relax(f.model);
    f.field.unify(f.model);
    const std::string text = out.stop();
    EXPECT_EQ(text.find("SbFlowFieldVz::"), std::string::npos) << text;
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.rotated, 0);
    EXPECT_TRUE(Snapshot(f.field) == before);
}
