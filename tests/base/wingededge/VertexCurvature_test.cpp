// Vertex curvature measures of winged-edge objects: the ring and the patch fit, the heuristic
// curvature, the shape measures and the mode dispatch, checked against analytic surfaces.
#include "base/wingededge/SbWEOrientation.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/ShapeIndices.h"
#include "base/wingededge/computeVertexCurvature.h"
#include "base/wingededge/principalCurvatures.h"
#include "base/wingededge/umbrellaCurvature.h"

#include "StripModel.h"
#include "WingedEdgeChecker.h"
#include "WingedEdgeEdit.h"

#include <Inventor/SbViewVolume.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const float pi = 3.14159265f;

// One mesh object built from a strip model; turnedIn turns it around after the construction
// (which turns a closed object that faces in to face out), with its vertex normals.
struct Built {
    explicit Built(const StripModel& model, bool turnedIn = false)
    {
        model.buildInto(mesh);
        if (turnedIn) {
            SbWEOrientation::reverse(object());
            object().computeVertexNormals();
        }
        EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    }
    SbWEObject& object() { return mesh.objects.front(); }
    // The vertex nearest to p.
    SbWEVertex& at(const SbVec3f& p)
    {
        SbWEVertex* best = nullptr;
        for (SbWEVertex& v : object().vertices)
            if (!best || (v.position - p).length() < (best->position - p).length())
                best = &v;
        return *best;
    }
    std::vector<double> measure(int mode, double threshold = 0.01, const SbViewVolume* volume = nullptr,
                                double fill = 0.0)
    {
        std::vector<double> values(std::size_t(object().numVertices), fill);
        computeVertexCurvature(object(), values.data(), mode, threshold, volume);
        return values;
    }
    SbWingedEdge mesh;
};

float paraboloid(float x, float y)
{
    return 0.25f * (x * x + y * y); // curvature 0.5 both ways, bending toward +z
}

bool onBorder(const SbWEVertex& v)
{
    return std::any_of(v.edges.begin(), v.edges.end(), [](const SbWEEdge* e) { return e->isBorder(); });
}

} // namespace

// ----------------------------------------------------------------------------------------------
// Measures on analytic meshes

namespace {

struct MeasureCase {
    std::string name;
    std::function<StripModel()> model;
    std::function<bool(const SbWEVertex&)> take; // the vertices the expectation holds for
    int mode;
    double expected;
    double tolerance;
    bool turnedIn = false; // the model faces in: turned around after it is built
};

std::ostream& operator<<(std::ostream& out, const MeasureCase& c)
{
    return out << c.name;
}

StripModel sphere() { return StripModel::icosphere(2.0f, 3); }
// The sphere facing in (the construction would turn it out; the cases turn it in again).
StripModel innerSphere() { return StripModel::icosphere(2.0f, 3, true); }
StripModel cylinder() { return StripModel::cylinder(1.0f, 48, 13, 3.0f); }
StripModel flat() { return StripModel::heightField(3, 1.0f, [](float, float) { return 0.0f; }); }
StripModel saddle()
{
    return StripModel::heightField(4, 0.125f, [](float x, float y) { return 0.5f * (x * x - y * y); });
}

bool every(const SbWEVertex&) { return true; }
bool cylinderInside(const SbWEVertex& v) { return v.position[2] > 0.2f && v.position[2] < 2.8f; }
bool saddleCentre(const SbWEVertex& v)
{
    return std::fabs(v.position[0]) < 0.2f && std::fabs(v.position[1]) < 0.2f;
}

class Measures : public ::testing::TestWithParam<MeasureCase> {};

} // namespace

TEST_P(Measures, MatchTheSurface)
{
    const MeasureCase& c = GetParam();
    Built built(c.model(), c.turnedIn);
    const std::vector<double> values = built.measure(c.mode, 0.01);
    int checked = 0;
    for (const SbWEVertex& v : built.object().vertices) {
        if (!c.take(v))
            continue;
        ++checked;
        EXPECT_NEAR(values[v.id], c.expected, c.tolerance) << "vertex " << v.id << " at "
                                                           << v.position[0] << " " << v.position[1]
                                                           << " " << v.position[2];
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    AnalyticMeshes, Measures,
    ::testing::Values(
        // A sphere of radius 2 bends away from its outward normals: k = -1/2, a cap.
        MeasureCase{"SphereMin", sphere, every, 2, -0.5, 0.05},
        MeasureCase{"SphereMax", sphere, every, 3, -0.5, 0.05},
        MeasureCase{"SphereMean", sphere, every, 4, -0.5, 0.05},
        MeasureCase{"SphereGauss", sphere, every, 5, 0.25, 0.05},
        MeasureCase{"SphereShapeIndex", sphere, every, 9, 1.0, 0.05},
        MeasureCase{"InwardSphereMin", innerSphere, every, 2, 0.5, 0.05, true},
        MeasureCase{"InwardSphereMax", innerSphere, every, 3, 0.5, 0.05, true},
        MeasureCase{"InwardSphereShapeIndex", innerSphere, every, 9, -1.0, 0.05, true},
        MeasureCase{"InwardSphereMaxAbsolute", innerSphere, every, 6, 0.5, 0.05, true},
        // A cylinder of radius 1: k1 = 0 along the axis, k2 = -1 around it.
        MeasureCase{"CylinderShapeIndex", cylinder, cylinderInside, 9, 0.5, 0.02},
        MeasureCase{"CylinderGauss", cylinder, cylinderInside, 5, 0.0, 0.02},
        MeasureCase{"CylinderMax", cylinder, cylinderInside, 3, 0.0, 0.02},
        MeasureCase{"CylinderMin", cylinder, cylinderInside, 2, -1.0, 0.05},
        MeasureCase{"CylinderMaxAbsolute", cylinder, cylinderInside, 6, 1.0, 0.05},
        MeasureCase{"CylinderMinAbsolute", cylinder, cylinderInside, 7, 0.0, 0.02},
        // A flat region fails the fit: every measure of it is 0.
        MeasureCase{"FlatMin", flat, every, 2, 0.0, 0.0},
        MeasureCase{"FlatMax", flat, every, 3, 0.0, 0.0},
        MeasureCase{"FlatShapeIndex", flat, every, 9, 0.0, 0.0},
        MeasureCase{"FlatFoldIndex", flat, every, 12, 0.0, 0.0},
        MeasureCase{"FlatModifiedShapeIndex", flat, every, 10, 0.0, 0.0},
        // The saddle z = (x^2 - y^2) / 2 at the origin: k1 = 1, k2 = -1.
        MeasureCase{"SaddleMean", saddle, saddleCentre, 4, 0.0, 0.05},
        MeasureCase{"SaddleShapeIndex", saddle, saddleCentre, 9, 0.0, 0.05},
        MeasureCase{"SaddleModifiedShapeIndex", saddle, saddleCentre, 10, 0.0, 0.05},
        MeasureCase{"SaddleMax", saddle, saddleCentre, 3, 1.0, 0.1},
        MeasureCase{"SaddleMin", saddle, saddleCentre, 2, -1.0, 0.1}),
    [](const ::testing::TestParamInfo<MeasureCase>& info) { return info.param.name; });

TEST(VertexCurvature, SphereDirectionsAreTangentAndPerpendicular)
{
    Built built(StripModel::icosphere(2.0f, 2));
    for (const SbWEVertex& v : built.object().vertices) {
        const SbWECurvatureFit fit = fitPrincipalCurvatures(v);
        ASSERT_FALSE(fit.failed);
        EXPECT_GE(fit.k1, fit.k2);
        EXPECT_NEAR(fit.d1.length(), 1.0f, 1e-5f);
        EXPECT_NEAR(fit.d2.length(), 1.0f, 1e-5f);
        SbVec3f n = v.normal;
        n.normalize();
        EXPECT_NEAR(fit.d1.dot(n), 0.0f, 0.05f);
        EXPECT_NEAR(fit.d2.dot(n), 0.0f, 0.05f);
    }
}

TEST(VertexCurvature, CylinderDirectionsFollowTheAxisAndTheRing)
{
    Built built(cylinder());
    for (const SbWEVertex& v : built.object().vertices) {
        if (!cylinderInside(v))
            continue;
        const SbWECurvatureFit fit = fitPrincipalCurvatures(v);
        // k1 = 0 along the axis, k2 = -1 around the ring.
        EXPECT_NEAR(std::fabs(fit.d1[2]), 1.0f, 0.02f);
        EXPECT_NEAR(fit.d2[2], 0.0f, 0.02f);
    }
}

// ----------------------------------------------------------------------------------------------
// The ring and the solves

TEST(VertexCurvature, SolveFollowsTheNeighbourCount)
{
    struct Case {
        int rim;
        float openAngle;
        SbWECurvatureSolve solve;
        bool closed;
    } cases[] = {
        {5, 2 * pi, SbWECurvatureSolve::SQUARE, true},
        {6, 2 * pi, SbWECurvatureSolve::LEAST_SQUARES, true},
        {9, 2 * pi, SbWECurvatureSolve::LEAST_SQUARES, true},
        {4, 2 * pi, SbWECurvatureSolve::MINIMUM_NORM, true},
        {4, pi, SbWECurvatureSolve::MINIMUM_NORM, false}, // a corner of four neighbours
        {2, 0.5f * pi, SbWECurvatureSolve::MINIMUM_NORM, false},
    };
    for (const Case& c : cases) {
        Built built(StripModel::fan(c.rim, 1.0f, c.openAngle, paraboloid));
        const SbWECurvatureFit fit = fitPrincipalCurvatures(built.at(SbVec3f(0, 0, 0)));
        EXPECT_EQ(fit.neighbours, c.rim) << c.rim;
        EXPECT_EQ(fit.closedRing, c.closed) << c.rim;
        EXPECT_EQ(fit.solve, c.solve) << c.rim;
        if (c.rim >= 5) {
            EXPECT_FALSE(fit.failed) << c.rim;
            EXPECT_NEAR(fit.k1, 0.5, 0.1) << c.rim;
            EXPECT_NEAR(fit.k2, 0.5, 0.1) << c.rim;
        }
    }
    // A rim corner of a closed fan: the centre and its two rim neighbours.
    Built built(StripModel::fan(6, 1.0f, 2 * pi, paraboloid));
    const SbWECurvatureFit corner = fitPrincipalCurvatures(built.at(SbVec3f(1, 0, 0.25f)));
    EXPECT_EQ(corner.neighbours, 3);
    EXPECT_FALSE(corner.closedRing);
    EXPECT_EQ(corner.solve, SbWECurvatureSolve::MINIMUM_NORM);
}

TEST(VertexCurvature, OpenFanKeepsItsRealAngles)
{
    // A half fan at the border of the paraboloid (k = 0.5 both ways) and of the cylinder-like
    // z = x^2 / 2 (k = 1 along x, 0 along y).  Spread over a full turn its neighbours would give
    // curvatures several times too large.
    struct Case {
        std::function<float(float, float)> height;
        double k1, k2;
    } cases[] = {
        {paraboloid, 0.5, 0.5},
        {[](float x, float) { return 0.5f * x * x; }, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        Built built(StripModel::fan(9, 0.5f, pi, c.height));
        const SbWECurvatureFit fit = fitPrincipalCurvatures(built.at(SbVec3f(0, 0, 0)));
        EXPECT_FALSE(fit.closedRing);
        EXPECT_EQ(fit.neighbours, 9);
        EXPECT_NEAR(fit.k1, c.k1, 0.1 * std::max(1.0, c.k1));
        EXPECT_NEAR(fit.k2, c.k2, 0.1 * std::max(1.0, c.k1));
    }
}

TEST(VertexCurvature, RingHoldsTheTrueNeighboursInFanOrder)
{
    // Inner vertices of a triangle mesh, border vertices of a cylinder, and the vertices of a
    // quad grid (its diagonals removed), whose quads' far corners are no neighbours.
    Built triangles(StripModel::heightField(3, 1.0f, paraboloid));
    Built tube(StripModel::cylinder(1.0f, 12, 4, 2.0f));
    Built quads(StripModel::heightField(3, 1.0f, paraboloid));
    const int merged = mergeFacesAcross(quads.object(), [](const SbWEEdge& e) {
        const SbVec3f d = e.vertex2->position - e.vertex1->position;
        return std::fabs(d[0]) > 0.5f && std::fabs(d[1]) > 0.5f;
    });
    EXPECT_EQ(merged, 36);
    EXPECT_TRUE(WingedEdgeChecker::check(quads.mesh));
    for (Built* built : {&triangles, &tube, &quads}) {
        for (const SbWEVertex& v : built->object().vertices) {
            std::vector<const SbWEVertex*> ring;
            const bool closed = vertexRing(v, ring);
            EXPECT_EQ(closed, !onBorder(v));
            std::set<const SbWEVertex*> ends, seen(ring.begin(), ring.end());
            for (const SbWEEdge* e : v.edges)
                ends.insert(e->otherEnd(v.id));
            EXPECT_EQ(ring.size(), v.edges.size());
            EXPECT_EQ(seen, ends);
            // Consecutive neighbours share a face with the vertex.
            auto shareFace = [&](const SbWEVertex* a, const SbWEVertex* b) {
                for (const SbWEEdge* e : v.edges)
                    for (const SbWEFace* f : {e->face1, e->face2}) {
                        if (!f)
                            continue;
                        const std::vector<SbWEVertex*> cycle = f->ringWalk();
                        if (std::count(cycle.begin(), cycle.end(), a) && std::count(cycle.begin(), cycle.end(), b))
                            return true;
                    }
                return false;
            };
            for (std::size_t j = 0; j + 1 < ring.size(); ++j)
                EXPECT_TRUE(shareFace(ring[j], ring[j + 1]));
            if (closed) {
                EXPECT_EQ(ring.back(), v.edges.front()->otherEnd(v.id));
            }
        }
    }
    // The quad grid's inner vertices: four neighbours, the minimum-norm solve.
    const SbWECurvatureFit fit = fitPrincipalCurvatures(quads.at(SbVec3f(0, 0, 0)));
    EXPECT_EQ(fit.neighbours, 4);
    EXPECT_EQ(fit.solve, SbWECurvatureSolve::MINIMUM_NORM);
}

TEST(VertexCurvature, FailedFitsGiveTheFallback)
{
    // A vertex without edges, a flat vertex, and a five-neighbour fan made singular by moving a
    // rim vertex onto its neighbour.
    SbWEVertex lonely;
    lonely.normal.setValue(0, 0, 2);
    Built flatFan(StripModel::fan(6, 1.0f, 2 * pi, [](float, float) { return 0.0f; }));
    // (The first two neighbours of the ring: the last one closes the chart at a full turn,
    // where rounding would separate the two rows again.)
    Built singular(StripModel::fan(5, 1.0f, 2 * pi, paraboloid));
    std::vector<const SbWEVertex*> ring;
    ASSERT_TRUE(vertexRing(singular.at(SbVec3f(0, 0, 0)), ring));
    const_cast<SbWEVertex*>(ring[1])->position = ring[0]->position;
    const SbWEVertex* vertices[] = {&lonely, &flatFan.at(SbVec3f(0, 0, 0)), &singular.at(SbVec3f(0, 0, 0))};
    for (const SbWEVertex* v : vertices) {
        const SbWECurvatureFit fit = fitPrincipalCurvatures(*v);
        EXPECT_TRUE(fit.failed);
        EXPECT_EQ(fit.k1, 0.0);
        EXPECT_EQ(fit.k2, 0.0);
        SbVec3f n = v->normal;
        n.normalize();
        EXPECT_NEAR(fit.d1.length(), 1.0f, 1e-6f);
        EXPECT_NEAR(fit.d2.length(), 1.0f, 1e-6f);
        EXPECT_NEAR(fit.d1.dot(n), 0.0f, 1e-6f);
        EXPECT_NEAR(fit.d2.dot(n), 0.0f, 1e-6f);
        EXPECT_NEAR(fit.d1.dot(fit.d2), 0.0f, 1e-6f);
    }
    EXPECT_EQ(fitPrincipalCurvatures(singular.at(SbVec3f(0, 0, 0))).solve, SbWECurvatureSolve::SQUARE);

    // The fallback directions along the axes, the x axis either way included.
    struct Case {
        SbVec3f normal, d1, d2;
    } cases[] = {
        {SbVec3f(0, 0, 1), SbVec3f(0, 1, 0), SbVec3f(-1, 0, 0)},
        {SbVec3f(1, 0, 0), SbVec3f(0, 0, 1), SbVec3f(0, -1, 0)},
        {SbVec3f(-1, 0, 0), SbVec3f(0, 0, -1), SbVec3f(0, -1, 0)},
    };
    for (const Case& c : cases) {
        lonely.normal = c.normal;
        double k1 = 1, k2 = 1;
        SbVec3f d1, d2;
        principalCurvatures(lonely, k1, k2, d1, d2);
        EXPECT_EQ(k1, 0.0);
        EXPECT_EQ(k2, 0.0);
        EXPECT_TRUE(d1.equals(c.d1, 1e-6f));
        EXPECT_TRUE(d2.equals(c.d2, 1e-6f));
    }
}

// ----------------------------------------------------------------------------------------------
// Heuristic curvature, shape measures, singularity index and view angle

TEST(VertexCurvature, UmbrellaIsTheSignedDistanceToTheCentroids)
{
    // A closed fan of eight, its centre lifted by h: every face centroid lies at height h/3 on
    // the axis on average, so the centroids' mean is 2h/3 below the centre.
    const float h = 0.6f;
    Built built(StripModel::fan(8, 1.0f, 2 * pi, [=](float x, float y) { return x == 0 && y == 0 ? h : 0.0f; }));
    SbWEVertex& tip = built.at(SbVec3f(0, 0, h));
    struct Case {
        SbVec3f normal;
        double expected;
    } cases[] = {
        {SbVec3f(0, 0, 1), 2 * h / 3},  {SbVec3f(0, 0, -1), -2 * h / 3},
        {SbVec3f(0, 0, 2), 4 * h / 3},  // the stored normal's length scales the value
        {SbVec3f(0, 0, 0), 2 * h / 3},  // without a normal: the distance, unsigned
    };
    for (const Case& c : cases) {
        tip.normal = c.normal;
        const std::unique_ptr<SbVec3f[]> centroids(built.object().faceCentroidArray());
        EXPECT_NEAR(umbrellaCurvature(tip, centroids.get()), c.expected, 1e-5);
        EXPECT_NEAR(umbrellaCurvature(tip, nullptr), c.expected, 1e-5);
        EXPECT_NEAR(built.measure(1)[tip.id], c.expected, 1e-5);
    }
    tip.normal.setValue(0, 0, 1);
    // A flat rim vertex away from the tip's faces, and one without faces at all.
    SbWEVertex lonely;
    EXPECT_EQ(umbrellaCurvature(lonely, nullptr), 0.0);
}

TEST(VertexCurvature, ShapeMeasuresAndTheirThresholds)
{
    const double nan = std::nan("");
    struct Case {
        double k1, k2;
        double shape, modified, scaled, fold; // nan: not checked
    } cases[] = {
        {0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
        {0.00005, -0.00005, 0.0, 0.0, 0.0, nan}, // below the shape index's threshold
        {0.000005, 0.000001, 0.0, nan, nan, 0.0}, // below the fold index's threshold
        {2.0, 2.0, -1.0, 0.0, 0.0, 0.0},         // umbilic, bending toward the normal
        {-2.0, -2.0, 1.0, 0.0, 0.0, 0.0},        // umbilic, bending away
        {0.0, -1.0, 0.5, 1.0, 1.0, 1.0},         // cylinder: x = 1
        {1.0, -1.0, 0.0, 0.0, 0.0, 0.0},         // saddle: x = 0
        {-1.0, -3.0, 0.6366197723675814 * std::atan(2.0), 0.8, 1.6, 4.0 * std::exp(-1.0)}, // x = 2
    };
    for (const Case& c : cases) {
        auto check = [&](double got, double expected, const char* what) {
            if (!std::isnan(expected)) {
                EXPECT_NEAR(got, expected, 1e-9) << what << " of " << c.k1 << ", " << c.k2;
            }
        };
        check(shapeIndex(c.k1, c.k2), c.shape, "shape index");
        check(modifiedShapeIndex(c.k1, c.k2), c.modified, "modified shape index");
        check(scaledModifiedShapeIndex(c.k1, c.k2), c.scaled, "scaled modified shape index");
        check(foldIndex(c.k1, c.k2), c.fold, "fold index");
    }
}

TEST(VertexCurvature, SingularityIndexThresholds)
{
    Built built(StripModel::icosphere(2.0f, 2));
    struct Case {
        double threshold;
        double expected;
    } cases[] = {{0.0, 0.0}, {1e30, 2.0}};
    for (const Case& c : cases)
        for (double v : built.measure(13, c.threshold))
            EXPECT_EQ(v, c.expected) << c.threshold;
    // A negative threshold gives the largest difference: small on a sphere, never negative.
    for (double v : built.measure(13, -1.0)) {
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 0.1);
    }
    // Between the two, the flat middle of a bump differs least.
    Built bump(StripModel::heightField(3, 1.0f, [](float x, float y) { return std::exp(-(x * x + y * y)); }));
    const std::vector<double> largest = bump.measure(13, -1.0);
    const double t = *std::max_element(largest.begin(), largest.end()) * 0.5;
    const std::vector<double> levels = bump.measure(13, t);
    std::set<double> seen(levels.begin(), levels.end());
    for (double v : seen)
        EXPECT_TRUE(v == 0.0 || v == 1.0 || v == 2.0) << v;
    EXPECT_GT(seen.size(), 1u);
}

TEST(VertexCurvature, ViewAngle)
{
    Built plane(StripModel::heightField(2, 1.0f, [](float, float) { return 0.0f; }));
    Built tube(cylinder());
    SbViewVolume ortho, persp;
    ortho.ortho(-3, 3, -3, 3, 1, 20);
    persp.perspective(0.8f, 1.0f, 1.0f, 20.0f);
    persp.translateCamera(SbVec3f(0, 0, 10));
    // Normals as built are unit on the plane and horizontal on the tube.
    const std::vector<double> flatOrtho = plane.measure(22, 0, &ortho);
    const std::vector<double> flatPersp = plane.measure(22, 0, &persp);
    for (const SbWEVertex& v : plane.object().vertices) {
        EXPECT_NEAR(flatOrtho[v.id], 0.0, 1e-3);
        const double expected = std::atan(std::hypot(v.position[0], v.position[1]) / 10.0);
        EXPECT_NEAR(flatPersp[v.id], expected, 1e-3);
    }
    const std::vector<double> side = tube.measure(22, 0, &ortho);
    for (const SbWEVertex& v : tube.object().vertices)
        if (cylinderInside(v)) {
            EXPECT_NEAR(side[v.id], pi / 2, 1e-3);
        }
}

TEST(VertexCurvature, ModesWithoutAMeasureLeaveTheArray)
{
    Built built(StripModel::icosphere(1.0f, 1));
    for (int mode : {8, 0, 14, 17, 21, 23, -1, 100, 22}) // 22 without a view volume
        for (double v : built.measure(mode, 0.01, nullptr, 42.0))
            EXPECT_EQ(v, 42.0) << mode;
    // Entries of ids no vertex has stay as they were too.
    std::vector<double> values(std::size_t(built.object().numVertices) + 3, -7.0);
    computeVertexCurvature(built.object(), values.data(), 3, 0.01);
    EXPECT_EQ(values.back(), -7.0);
    EXPECT_NE(values.front(), -7.0);
}
