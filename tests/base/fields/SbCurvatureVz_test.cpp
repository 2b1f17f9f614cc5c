#include "base/fields/SbCurvatureVz.h"

#include "CaptureStdout.h"
#include "SampleModel.h"
#include "TestSurfaces.h"
#include "base/halfedge/SbHeModelVz.h"

#include <CGAL/Monge_via_jet_fitting.h>
#include <CGAL/Simple_cartesian.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace testsurfaces;

namespace {

VertexCurvature fit(const HeVertex& v)
{
    VertexCurvature c;
    SbCurvatureVz::fitVertex(v, &c);
    return c;
}

// Angle in degrees between two lines (directions up to sign).
double lineAngle(const SbVec3f& a, const SbVec3f& b)
{
    // From the cross and dot products in double precision: exact also for tiny angles.
    const double ax = a[0], ay = a[1], az = a[2], bx = b[0], by = b[1], bz = b[2];
    const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    const double sine = std::sqrt(cx * cx + cy * cy + cz * cz);
    const double cosine = std::fabs(ax * bx + ay * by + az * bz);
    return std::atan2(sine, cosine) * 180.0 / pi;
}

SbVec3f unit(double x, double y, double z)
{
    const double l = std::sqrt(x * x + y * y + z * z);
    return SbVec3f(float(x / l), float(y / l), float(z / l));
}

// What the fit should find at a vertex of an analytic surface.
struct Expected {
    double kMax;
    double kMin;
    SbVec3f maxDirection; // (0, 0, 0): not checked
};

struct Surface {
    const char* name;
    std::function<void(SbHeModelVz&)> build;
    std::function<Expected(const HeVertex&)> expected;
    double kMaxTolerance;
    double kMinTolerance;
    double angleTolerance; // degrees
    bool umbilic;          // every direction principal: the fit must call each vertex degenerate
};

const double cylR = 1.5;
const double torR = 2.0, torr = 0.5;
const int torNu = 96, torNv = 48;
const int catN = 64, catM = 33;

std::vector<Surface> surfaces()
{
    return {
        {"cylinder R = 1.5, 64 around",
         [](SbHeModelVz& m) { cylinder(m, cylR, 64, 20, 3.0); },
         [](const HeVertex& v) {
             const SbVec3f& p = v.position;
             return Expected{1 / cylR, 0.0, unit(-p[1], p[0], 0)}; // around the axis
         },
         0.005 / cylR, 1e-5, 0.05, false},
        {"torus R = 2, r = 0.5, 96 x 48",
         [](SbHeModelVz& m) { torus(m, torR, torr, torNu, torNv); },
         [](const HeVertex& v) {
             const double u = torusU(v.index % torNu, torNu), t = torusV(v.index / torNu, torNv);
             // kMax around the tube, kMin along it.
             return Expected{1 / torr, std::cos(t) / (torR + torr * std::cos(t)),
                             unit(-std::sin(t) * std::cos(u), -std::sin(t) * std::sin(u), std::cos(t))};
         },
         0.011, 0.001, 0.5, false},
        {"catenoid c = 1, a minimal saddle",
         [](SbHeModelVz& m) { catenoid(m, 1.0, 1.0, catN, catM); },
         [](const HeVertex& v) {
             const double z = catenoidZ(v.index / catN, catM, 1.0);
             const double k = 1 / (std::cosh(z) * std::cosh(z));
             return Expected{k, -k, SbVec3f(0, 0, 0)};
         },
         0.005, 0.01, 0.0, false},
        {"flat patch", [](SbHeModelVz& m) { flatPatch(m, 8); },
         [](const HeVertex&) { return Expected{0, 0, SbVec3f(0, 0, 0)}; }, 0, 0, 0, true},
    };
}

} // namespace

TEST(SbCurvatureVz, AnalyticSurfaces)
{
    for (const Surface& s : surfaces()) {
        SCOPED_TRACE(s.name);
        SbHeModelVz model;
        s.build(model);
        int inner = 0;
        double meanCurvature = 0;
        for (const HeVertex* v : model.vertices) {
            if (onBorder(*v))
                continue;
            ++inner;
            const VertexCurvature c = fit(*v);
            const Expected e = s.expected(*v);
            EXPECT_LE(c.kMin, c.kMax);
            if (s.umbilic) {
                EXPECT_TRUE(c.degenerate) << "vertex " << v->index;
                EXPECT_EQ(c.kMax, 0.0f);
                EXPECT_EQ(c.kMin, 0.0f);
                continue;
            }
            ASSERT_FALSE(c.degenerate) << "vertex " << v->index;
            EXPECT_NEAR(c.kMax, e.kMax, s.kMaxTolerance) << "vertex " << v->index;
            EXPECT_NEAR(c.kMin, e.kMin, s.kMinTolerance) << "vertex " << v->index;
            EXPECT_NEAR(c.maxDirection.length(), 1.0f, 1e-5f);
            EXPECT_NEAR(c.minDirection.length(), 1.0f, 1e-5f);
            EXPECT_NEAR(c.maxDirection.dot(c.minDirection), 0.0f, 1e-5f);
            EXPECT_NEAR(c.maxDirection.dot(v->normal), 0.0f, 1e-4f);
            EXPECT_NEAR(c.minDirection.dot(v->normal), 0.0f, 1e-4f);
            if (e.maxDirection.length() > 0) {
                EXPECT_LT(lineAngle(c.maxDirection, e.maxDirection), s.angleTolerance)
                    << "vertex " << v->index;
            }
            meanCurvature = std::max(meanCurvature, std::fabs(0.5 * (c.kMax + c.kMin)));
        }
        EXPECT_GT(inner, 0);
        if (std::string(s.name).find("catenoid") == 0) {
            EXPECT_LT(meanCurvature, 0.005);
        }
    }
}

TEST(SbCurvatureVz, UmbilicVerticesDoNotDependOnTheScale)
{
    std::vector<bool> degenerateAt[2];
    const double radius[2] = {1.0, 100.0};
    for (int r = 0; r < 2; ++r) {
        SbHeModelVz model;
        icosphere(model, radius[r], 3);
        for (const HeVertex* v : model.vertices) {
            const VertexCurvature c = fit(*v);
            degenerateAt[r].push_back(c.degenerate);
            if (c.degenerate)
                continue;
            EXPECT_NEAR(c.kMax * radius[r], 1.0, 0.01) << "vertex " << v->index << " radius " << radius[r];
            EXPECT_NEAR(c.kMin * radius[r], 1.0, 0.01) << "vertex " << v->index << " radius " << radius[r];
        }
    }
    EXPECT_EQ(degenerateAt[0], degenerateAt[1]);
    const auto umbilics = std::count(degenerateAt[0].begin(), degenerateAt[0].end(), true);
    // The twelve five-fold vertices of the icosahedron are umbilic by symmetry; most others are not.
    EXPECT_GE(umbilics, 12);
    EXPECT_LT(umbilics, long(degenerateAt[0].size()) / 2);
    EXPECT_TRUE(degenerateAt[0][0]);
}

TEST(SbCurvatureVz, OpenBorderFansAreChartedAsTheyAre)
{
    // A spherical cap: its border vertices have open fans of three to five neighbours.
    SbHeModelVz sphere;
    icosphere(sphere, 1.0, 3);
    SbHeModelVz cap;
    for (const HeVertex* v : sphere.vertices)
        cap.add(v->position, v->index);
    int t = 0;
    for (const HeTriangle* tri : sphere.triangles)
        if (tri->v[0]->position[2] > -0.3f && tri->v[1]->position[2] > -0.3f &&
            tri->v[2]->position[2] > -0.3f)
            cap.add(tri->v[0]->index, tri->v[1]->index, tri->v[2]->index, t++);
    cap.finalize();
    int fitted = 0, dropped = 0;
    for (const HeVertex* v : cap.vertices) {
        if (!v->outgoing || !onBorder(*v))
            continue;
        const VertexCurvature c = fit(*v);
        const int neighbours = v->valence(); // an open fan: triangles + 1
        if (neighbours < 5) {
            EXPECT_TRUE(c.degenerate) << "vertex " << v->index;
            ++dropped;
            continue;
        }
        ++fitted;
        ASSERT_FALSE(c.degenerate) << "vertex " << v->index;
        EXPECT_NEAR(c.kMax, 1.0, 0.02) << "vertex " << v->index;
        EXPECT_NEAR(c.kMin, 1.0, 0.02) << "vertex " << v->index;
    }
    EXPECT_GT(fitted, 5);
    EXPECT_GT(dropped, 5);

    // The border rows of an open cylinder: the whole open fan (three triangles) is charted over
    // half a turn; it is too small for a fit and comes out degenerate rather than stretched.
    SbHeModelVz cyl;
    cylinder(cyl, cylR, 64, 4, 1.0);
    for (const HeVertex* v : cyl.vertices) {
        if (onBorder(*v)) {
            EXPECT_TRUE(fit(*v).degenerate) << "vertex " << v->index;
        }
    }
}

TEST(SbCurvatureVz, DegenerateVerticesGetAnOrthonormalFallbackFrame)
{
    // Regular icosahedron: five neighbours (the exact 5 x 5 solve), umbilic by symmetry.
    SbHeModelVz ico;
    icosphere(ico, 1.0, 0);
    for (const HeVertex* v : ico.vertices) {
        ASSERT_EQ(v->valence(), 5);
        const VertexCurvature c = fit(*v);
        EXPECT_TRUE(c.degenerate);
        EXPECT_EQ(c.kMax, 0.0f);
        EXPECT_NEAR(c.maxDirection.dot(v->normal), 0.0f, 1e-6f);
        EXPECT_NEAR(c.minDirection.dot(v->normal), 0.0f, 1e-6f);
        EXPECT_NEAR(c.minDirection.dot(c.maxDirection), 0.0f, 1e-6f);
        EXPECT_NEAR(c.minDirection.length(), 1.0f, 1e-6f);
    }

    // A flat patch facing +x: the fallback axis is y, so maxDirection = x cross y = z.
    SbHeModelVz wall;
    addGrid(wall, 3, 3, false, false, [](int i, int j) { return SbVec3f(0, float(i), float(j)); });
    const HeVertex& centre = *wall.vertices[4];
    ASSERT_EQ(centre.normal, SbVec3f(1, 0, 0));
    const VertexCurvature c = fit(centre);
    EXPECT_TRUE(c.degenerate);
    EXPECT_EQ(c.maxDirection, SbVec3f(0, 0, 1));
    EXPECT_EQ(c.minDirection, SbVec3f(0, -1, 0));

    // A vertex without triangles: no normal, so no directions either; a lone triangle's corner
    // has one neighbour beside its border.
    SbHeModelVz loose;
    loose.add(SbVec3f(0, 0, 0), 0);
    loose.add(SbVec3f(1, 0, 0), 1);
    loose.add(SbVec3f(0, 1, 0), 2);
    loose.add(SbVec3f(5, 5, 5), 3);
    loose.add(0, 1, 2, 0);
    loose.finalize();
    const VertexCurvature lone = fit(*loose.vertices[3]);
    EXPECT_TRUE(lone.degenerate);
    EXPECT_EQ(lone.maxDirection, SbVec3f(0, 0, 0));
    EXPECT_EQ(lone.minDirection, SbVec3f(0, 0, 0));
    EXPECT_TRUE(fit(*loose.vertices[0]).degenerate);
}

TEST(SbCurvatureVz, FromFitsEveryVertexWithAProgressLine)
{
    const int live = SbCurvatureVz::pool.live();
    {
        SbHeModelVz model;
        torus(model, torR, torr, 24, 12);
        SbCurvatureVz curvature;
        const ChangeStamp before = curvature.changeStamp;
        EXPECT_NE(curvature.modelStamp, model.changeStamp);

        CaptureStdout capture;
        curvature.from(model);
        const std::string out = capture.stop();
        EXPECT_TRUE(std::regex_match(out, std::regex(R"(SbCurvatureVz::from: 0\.\.\.25\.\.\.50\.\.\.75\.\.\.100, \d+\.\d\dms\n)")))
            << out;
        ASSERT_EQ(curvature.curvatures.size(), model.vertices.size());
        EXPECT_EQ(SbCurvatureVz::pool.live(), live + int(model.vertices.size()));
        EXPECT_EQ(curvature.modelStamp, model.changeStamp);
        EXPECT_NE(curvature.changeStamp, before);
        for (std::size_t i = 0; i < model.vertices.size(); ++i) {
            const VertexCurvature c = fit(*model.vertices[i]);
            EXPECT_EQ(curvature.curvatures[i]->kMax, c.kMax);
            EXPECT_EQ(curvature.curvatures[i]->minDirection, c.minDirection);
        }

        // Clearing takes new stamps, then clearing again changes nothing.
        curvature.clear();
        EXPECT_TRUE(curvature.curvatures.empty());
        EXPECT_EQ(SbCurvatureVz::pool.live(), live);
        EXPECT_NE(curvature.modelStamp, model.changeStamp);
        const ChangeStamp cleared = curvature.changeStamp;
        curvature.clear();
        EXPECT_EQ(curvature.changeStamp, cleared);

        // An empty model: no records, no ticks, and still a new stamp.
        SbHeModelVz empty;
        CaptureStdout again;
        curvature.from(empty);
        const std::string none = again.stop();
        EXPECT_TRUE(std::regex_match(none, std::regex(R"(SbCurvatureVz::from: 0, \d+\.\d\dms\n)"))) << none;
        EXPECT_TRUE(curvature.curvatures.empty());
        EXPECT_NE(curvature.changeStamp, cleared);
        EXPECT_EQ(curvature.modelStamp, empty.changeStamp);

        CaptureStdout refill;
        curvature.from(model);
        refill.stop();
    }
    EXPECT_EQ(SbCurvatureVz::pool.live(), live);
}

namespace {

using Triangle = std::array<std::int32_t, 3>;

void buildFrom(SbHeModelVz& model, const StripModel& points, const std::vector<Triangle>& triangles)
{
    for (std::size_t i = 0; i < points.coordinates.size(); ++i)
        model.add(points.coordinates[i], int(i));
    int t = 0;
    for (const Triangle& f : triangles)
        model.add(f[0], f[1], f[2], t++);
    model.finalize();
}

// The triangles shuffled (a fixed linear congruential sequence) and each started at another corner.
std::vector<Triangle> reordered(std::vector<Triangle> triangles)
{
    std::uint32_t state = 12345;
    for (std::size_t i = triangles.size(); i > 1; --i) {
        state = state * 1664525u + 1013904223u;
        std::swap(triangles[i - 1], triangles[state % i]);
    }
    for (std::size_t i = 0; i < triangles.size(); ++i)
        std::rotate(triangles[i].begin(), triangles[i].begin() + i % 3, triangles[i].end());
    return triangles;
}

} // namespace

TEST(SbCurvatureVz, SampleModelDoesNotDependOnTheTriangleOrder)
{
    StripModel cow;
    std::string error;
    ASSERT_TRUE(SampleModel::load("cow", cow, error)) << error;
    const std::vector<Triangle> given = SampleModel::triangles(cow);
    SbHeModelVz model[2];
    buildFrom(model[0], cow, given);
    buildFrom(model[1], cow, reordered(given));
    ASSERT_EQ(model[0].triangles.size(), given.size());
    ASSERT_EQ(model[1].triangles.size(), given.size());
    SbCurvatureVz curvature[2];
    {
        CaptureStdout quiet;
        curvature[0].from(model[0]);
        curvature[1].from(model[1]);
    }
    std::vector<int> triangleCount(model[0].vertices.size(), 0);
    for (const Triangle& t : given)
        for (const std::int32_t v : t)
            ++triangleCount[std::size_t(v)];

    int fitted = 0, small = 0, pinched = 0;
    double worstCurvature = 0, worstAngle = 0;
    for (std::size_t i = 0; i < model[0].vertices.size(); ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        const HeVertex& v = *model[0].vertices[i];
        const VertexCurvature& a = *curvature[0].curvatures[i];
        const VertexCurvature& b = *curvature[1].curvatures[i];
        // Directions are unit and tangent, fitted or not.
        for (const VertexCurvature* c : {&a, &b}) {
            EXPECT_NEAR(c->maxDirection.length(), 1.0f, 1e-5f);
            EXPECT_NEAR(c->minDirection.length(), 1.0f, 1e-5f);
            EXPECT_NEAR(c->maxDirection.dot(v.normal), 0.0f, 1e-4f);
            EXPECT_NEAR(c->minDirection.dot(v.normal), 0.0f, 1e-4f);
            EXPECT_NEAR(c->maxDirection.dot(c->minDirection), 0.0f, 1e-5f);
        }
        // Closed fans of three or four neighbours, and the vertex where two fans meet, have no fit.
        const int fan = v.valence(); // every fan of this closed model is closed
        if (fan < 5) {
            ++small;
            EXPECT_TRUE(a.degenerate);
        }
        if (fan != triangleCount[i]) {
            ++pinched;
            EXPECT_TRUE(a.degenerate);
        }
        ASSERT_EQ(a.degenerate, b.degenerate);
        if (a.degenerate)
            continue;
        ++fitted;
        const double size = std::max(std::fabs(a.kMax), std::fabs(a.kMin));
        worstCurvature = std::max({worstCurvature, std::fabs(a.kMax - b.kMax) / size,
                                   std::fabs(a.kMin - b.kMin) / size});
        // A change of the shape operator by a fraction e of its size turns the principal
        // directions by up to about e over the gap between the curvatures, relative to the size.
        const double gap = (a.kMax - a.kMin) / size;
        worstAngle = std::max(worstAngle, lineAngle(a.maxDirection, b.maxDirection) * pi / 180 * gap);
    }
    EXPECT_LT(worstCurvature, 1e-5);
    EXPECT_LT(worstAngle, 1e-5);
    EXPECT_EQ(small, 118);
    EXPECT_EQ(pinched, 1);
    EXPECT_GT(fitted, 2500);
}

namespace {

// A point of a surface near its vertex at the origin of a chart: x and y are arc lengths along
// the two principal directions.
using SurfaceChart = std::function<SbVec3f(double x, double y)>;

// The outer equator of the torus R = 2, r = 0.5: kMax = 1/r = 2 around the tube (along z),
// kMin = 1/(R + r) = 0.4 around the axis (along y); the outward normal is +x.
SbVec3f torusEquator(double x, double y)
{
    const double u = x / (torR + torr), v = y / torr;
    return SbVec3f(float((torR + torr * std::cos(v)) * std::cos(u)),
                   float((torR + torr * std::cos(v)) * std::sin(u)), float(torr * std::sin(v)));
}

// The cylinder of radius 1 about the z axis at (1, 0, 0): kMax = 1 around it (along y), kMin = 0.
SbVec3f unitCylinder(double x, double y)
{
    return SbVec3f(float(std::cos(x)), float(std::sin(x)), float(y));
}

struct Fan {
    const char* name;
    SurfaceChart surface;
    std::vector<std::array<double, 2>> neighbours; // chart points, counter-clockwise about the normal
    bool closed;                                   // else open from the first to the last neighbour
    bool degenerate;
    double kMax, kMin, tolerance;
    SbVec3f maxDirection;
};

// Neighbours at distance rho and the given angles in degrees.
std::vector<std::array<double, 2>> ring(double rho, const std::vector<double>& degrees)
{
    std::vector<std::array<double, 2>> points;
    for (double a : degrees)
        points.push_back({rho * std::cos(a * pi / 180), rho * std::sin(a * pi / 180)});
    return points;
}

std::vector<double> regular(int k)
{
    std::vector<double> degrees;
    for (int j = 0; j < k; ++j)
        degrees.push_back(360.0 * j / k);
    return degrees;
}

// The fan's vertex (index 0) and its neighbours, the triangles listed from the given one on, so
// that the walk around the vertex starts elsewhere each time.
void buildFan(SbHeModelVz& model, const Fan& fan, std::size_t first)
{
    model.add(fan.surface(0, 0), 0);
    for (std::size_t j = 0; j < fan.neighbours.size(); ++j)
        model.add(fan.surface(fan.neighbours[j][0], fan.neighbours[j][1]), int(j + 1));
    const int k = int(fan.neighbours.size());
    const int count = fan.closed ? k : k - 1;
    for (int t = 0; t < count; ++t) {
        const int j = int((std::size_t(t) + first) % std::size_t(count));
        model.add(0, j + 1, (j + 1) % k + 1, t);
    }
    model.finalize();
}

} // namespace

// Fans of every kind the fit must refuse, and some it must fit; none raises a floating-point fault.
TEST(SbCurvatureVz, FansTooSmallOrIllConditionedHaveNoFit)
{
    const SbVec3f around(0, 0, 1); // the torus' tube and the cylinder's circle at the vertex
    const SbVec3f alongY(0, 1, 0);
    const Fan fans[] = {
        {"closed fan of three on the torus", torusEquator, ring(0.05, regular(3)), true, true, 0, 0, 0, around},
        {"closed fan of four on the torus", torusEquator, ring(0.05, regular(4)), true, true, 0, 0, 0, around},
        {"closed fan of four, turned", torusEquator, ring(0.05, {30, 120, 210, 300}), true, true, 0, 0, 0, around},
        {"closed fan of five with a sliver", torusEquator, ring(0.05, {0, 90, 180, 270, 270.01}), true, true, 0, 0, 0,
         around},
        {"open rim fan of five in two rows", unitCylinder,
         {{0.1, 0}, {0.1, 0.1}, {0, 0.1}, {-0.1, 0.1}, {-0.1, 0}}, false, true, 0, 0, 0, alongY},
        {"closed fan of five", torusEquator, ring(0.05, regular(5)), true, false, 2.0, 0.4, 0.02, around},
        {"closed fan of six", torusEquator, ring(0.05, regular(6)), true, false, 2.0, 0.4, 0.02, around},
        {"closed fan of seven, uneven", torusEquator, ring(0.05, {0, 40, 100, 150, 200, 250, 310}), true, false,
         2.0, 0.4, 0.03, around},
        {"open fan of seven on the cylinder", unitCylinder, ring(0.1, {0, 30, 60, 90, 120, 150, 180}), false, false,
         1.0, 0.0, 0.02, alongY},
        {"closed fan of five, the vertex on its rim", torusEquator, ring(0.05, {0, 45, 90, 135, 180}), true, true, 0, 0,
         0, around},
        {"closed fan of six, one triangle folded over", torusEquator, ring(0.05, {0, 70, 140, 120, 220, 290}), true,
         true, 0, 0, 0, around},
        {"closed fan of five, one triangle of 165 degrees", torusEquator, ring(0.05, {0, 165, 220, 270, 320}), true,
         false, 2.0, 0.4, 0.05, around},
        {"closed fan of six, one neighbour on the vertex", torusEquator,
         {{0, 0}, {0.05, 0}, {0.025, 0.04}, {-0.025, 0.04}, {-0.05, 0}, {0, -0.05}}, true, true, 0, 0, 0, around},
    };
    for (const Fan& fan : fans) {
        SCOPED_TRACE(fan.name);
        std::vector<VertexCurvature> results;
        const std::size_t starts = fan.closed ? fan.neighbours.size() : 1;
        for (std::size_t first = 0; first < starts; ++first) {
            SbHeModelVz model;
            buildFan(model, fan, first);
            const HeVertex& v = *model.vertices[0];
            ASSERT_EQ(v.valence(), int(fan.neighbours.size()));
            std::feclearexcept(FE_ALL_EXCEPT);
            const VertexCurvature c = fit(v);
            EXPECT_EQ(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO), 0) << "a floating-point fault";
            EXPECT_EQ(c.degenerate, fan.degenerate) << "walk from triangle " << first;
            EXPECT_NEAR(c.maxDirection.length(), 1.0f, 1e-5f);
            EXPECT_NEAR(c.minDirection.length(), 1.0f, 1e-5f);
            EXPECT_NEAR(c.maxDirection.dot(v.normal), 0.0f, 1e-4f);
            EXPECT_NEAR(c.minDirection.dot(v.normal), 0.0f, 1e-4f);
            EXPECT_NEAR(c.maxDirection.dot(c.minDirection), 0.0f, 1e-5f);
            if (!fan.degenerate) {
                EXPECT_NEAR(c.kMax, fan.kMax, fan.tolerance);
                EXPECT_NEAR(c.kMin, fan.kMin, fan.tolerance);
                EXPECT_LT(lineAngle(c.maxDirection, fan.maxDirection), 2.0);
            }
            results.push_back(c);
        }
        // Wherever the walk starts, the same answer.
        for (const VertexCurvature& c : results) {
            const double size = std::max({std::fabs(results[0].kMax), std::fabs(results[0].kMin), 1e-30f});
            EXPECT_LE(std::fabs(c.kMax - results[0].kMax), 1e-5 * size);
            EXPECT_LE(std::fabs(c.kMin - results[0].kMin), 1e-5 * size);
        }
    }
}

TEST(SbCurvatureVz, PinchedVertexIsDegenerateWhicheverFanComesFirst)
{
    // Two closed fans of six meet at the origin: one over the torus equator (normal +x), one of
    // the same shape turned to face +y.  Each alone has a good fit.
    const Fan torusFan{"", torusEquator, ring(0.05, regular(6)), true, false, 2.0, 0.4, 0.02, SbVec3f(0, 0, 1)};
    auto turned = [](const SbVec3f& p) { return SbVec3f(-p[1], p[0] - float(torR + torr), p[2]); };
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order == 0 ? "facing +x first" : "facing +y first");
        SbHeModelVz model;
        const SbVec3f centre = torusFan.surface(0, 0);
        model.add(centre - centre, 0);
        for (int side = 0; side < 2; ++side)
            for (std::size_t j = 0; j < 6; ++j) {
                const SbVec3f p = torusFan.surface(torusFan.neighbours[j][0], torusFan.neighbours[j][1]) - centre;
                model.add(side == 0 ? p : turned(p + centre), int(1 + 6 * side + j));
            }
        int t = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const int side = order == 0 ? pass : 1 - pass;
            for (int j = 0; j < 6; ++j)
                model.add(0, 1 + 6 * side + j, 1 + 6 * side + (j + 1) % 6, t++);
        }
        model.finalize();
        ASSERT_EQ(model.triangles.size(), 12u);
        ASSERT_EQ(model.vertices[0]->valence(), 6); // the walk sees one fan only

        SbCurvatureVz curvature;
        {
            CaptureStdout quiet;
            curvature.from(model);
        }
        const VertexCurvature& c = *curvature.curvatures[0];
        EXPECT_TRUE(c.degenerate);
        EXPECT_EQ(c.kMax, 0.0f);
        EXPECT_NEAR(c.maxDirection.dot(model.vertices[0]->normal), 0.0f, 1e-6f);
        // Told the vertex has twelve triangles, the fit itself refuses; told six, it fits the fan.
        VertexCurvature direct;
        EXPECT_TRUE(SbCurvatureVz::fitVertex(*model.vertices[0], &direct, 12)->degenerate);
        EXPECT_FALSE(SbCurvatureVz::fitVertex(*model.vertices[0], &direct, 6)->degenerate);
    }
}

TEST(SbCurvatureVz, VerticesOfManyTrianglesAreCountedExactly)
{
    // A vertex on the paraboloid z = (x^2 + 2 y^2) / 2 with closed fans of the given sizes around
    // it; a second fan lies on the same patch turned to face +y.  The curvature of the vertex must
    // be what the fit gives when told its exact number of triangles, around and above 255.
    const std::vector<std::vector<int>> cases = {{254}, {255}, {256}, {600}, {254, 1}, {200, 100}};
    for (const std::vector<int>& fans : cases) {
        std::string name;
        for (int k : fans)
            name += std::to_string(k) + " ";
        SCOPED_TRACE("fans of " + name);
        SbHeModelVz model;
        model.add(SbVec3f(0, 0, 0), 0);
        int v = 1, t = 0, total = 0;
        for (std::size_t side = 0; side < fans.size(); ++side) {
            const int k = std::max(fans[side], 3);
            const int first = v;
            for (int j = 0; j < k; ++j) {
                const double a = 2 * pi * j / k;
                const double x = 0.05 * std::cos(a), y = 0.05 * std::sin(a), z = (x * x + 2 * y * y) / 2;
                model.add(side == 0 ? SbVec3f(float(x), float(y), float(z))
                                    : SbVec3f(float(x), float(-z), float(y)),
                          v++);
            }
            for (int j = 0; j < fans[side]; ++j)
                model.add(0, first + j, first + (j + 1) % k, t++);
            total += fans[side];
        }
        model.finalize();
        ASSERT_EQ(int(model.triangles.size()), total);

        SbCurvatureVz curvature;
        {
            CaptureStdout quiet;
            curvature.from(model);
        }
        VertexCurvature exact;
        SbCurvatureVz::fitVertex(*model.vertices[0], &exact, total);
        const VertexCurvature& c = *curvature.curvatures[0];
        EXPECT_EQ(c.degenerate, fans.size() > 1); // several fans: pinched
        EXPECT_EQ(c.degenerate, exact.degenerate);
        EXPECT_EQ(c.kMax, exact.kMax);
        EXPECT_EQ(c.kMin, exact.kMin);
        EXPECT_EQ(c.maxDirection, exact.maxDirection);
    }
}

namespace {

// The 96 x 48 torus with a tenth of its edges flipped: a fixed pseudo-random choice, each flip
// done when both triangles still share the edge and the new diagonal is no edge yet.
void flippedTorus(SbHeModelVz& model, double share)
{
    const int nu = torNu, nv = torNv;
    auto id = [&](int i, int j) { return ((j + nv) % nv) * nu + (i + nu) % nu; };
    std::vector<std::array<int, 3>> tris;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    using Edge = std::pair<int, int>;
    auto key = [](int a, int b) { return a < b ? Edge(a, b) : Edge(b, a); };
    std::map<Edge, std::vector<int>> faces;
    for (std::size_t t = 0; t < tris.size(); ++t)
        for (int k = 0; k < 3; ++k)
            faces[key(tris[t][k], tris[t][(k + 1) % 3])].push_back(int(t));
    std::vector<Edge> edges;
    for (const auto& e : faces)
        edges.push_back(e.first);
    std::mt19937 random(36);
    std::shuffle(edges.begin(), edges.end(), random);
    const std::size_t flips = std::size_t(share * double(edges.size()));
    std::size_t done = 0;
    for (std::size_t e = 0; e < edges.size() && done < flips; ++e) {
        const Edge ab = edges[e];
        auto it = faces.find(ab);
        if (it == faces.end() || it->second.size() != 2)
            continue;
        const int t0 = it->second[0], t1 = it->second[1];
        auto opposite = [&](int t) {
            for (int v : tris[t])
                if (v != ab.first && v != ab.second)
                    return v;
            return -1;
        };
        const int c = opposite(t0), d = opposite(t1);
        if (faces.count(key(c, d)))
            continue;
        // t0 = (a, b, c) in its winding order: the new triangles (c, a, d) and (d, b, c) keep it.
        int a = ab.first, b = ab.second;
        for (int k = 0; k < 3; ++k)
            if (tris[t0][k] == b && tris[t0][(k + 1) % 3] == a)
                std::swap(a, b);
        auto unlink = [&](int t) {
            for (int k = 0; k < 3; ++k) {
                auto& list = faces[key(tris[t][k], tris[t][(k + 1) % 3])];
                list.erase(std::find(list.begin(), list.end(), t));
                if (list.empty())
                    faces.erase(key(tris[t][k], tris[t][(k + 1) % 3]));
            }
        };
        unlink(t0);
        unlink(t1);
        tris[t0] = {c, a, d};
        tris[t1] = {d, b, c};
        for (int t : {t0, t1})
            for (int k = 0; k < 3; ++k)
                faces[key(tris[t][k], tris[t][(k + 1) % 3])].push_back(t);
        ++done;
    }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            model.add(torusPoint(torR, torr, torusU(i, nu), torusV(j, nv)), j * nu + i);
    for (std::size_t t = 0; t < tris.size(); ++t)
        model.add(tris[t][0], tris[t][1], tris[t][2], int(t));
    model.finalize();
}

} // namespace

TEST(SbCurvatureVz, BadlyShapedFansOfAFlippedTorusFitNoWorseThanAOneRingJet)
{
    // A tenth of the torus' edges flipped: fans with a triangle folded over, or with the vertex
    // on the rim of its own ring, among sound ones.  The oracle is CGAL's jet fitting (degree 2)
    // on the vertex and its one-ring, at every vertex of five neighbours or more (as many points
    // as the jet has unknowns); the worst error of our fitted vertices is at most twice its worst.
    SbHeModelVz model;
    flippedTorus(model, 0.1);
    SbCurvatureVz curvature;
    {
        CaptureStdout quiet;
        curvature.from(model);
    }
    using Kernel = CGAL::Simple_cartesian<double>;
    using Fitting = CGAL::Monge_via_jet_fitting<Kernel>;
    Fitting fitting;
    std::vector<Kernel::Point_3> points;
    double ours = 0.0, jet = 0.0;
    int fitted = 0, candidates = 0;
    for (const HeVertex* v : model.vertices) {
        const double t = torusV(v->index / torNu, torNv);
        const double kMax = 1 / torr, kMin = std::cos(t) / (torR + torr * std::cos(t));
        if (v->valence() >= 5) {
            ++candidates;
            points.clear();
            points.emplace_back(v->position[0], v->position[1], v->position[2]);
            const HalfEdge* h = v->outgoing;
            do {
                const SbVec3f& q = h->to->position;
                points.emplace_back(q[0], q[1], q[2]);
                h = h->ringNext;
            } while (h && h != v->outgoing);
            Fitting::Monge_form form = fitting(points.begin(), points.end(), 2, 2);
            // Oriented by the inward normal, CGAL's convex curvatures are positive, as ours.
            form.comply_wrt_given_normal(Kernel::Vector_3(-v->normal[0], -v->normal[1], -v->normal[2]));
            const double k1 = form.principal_curvatures(0), k2 = form.principal_curvatures(1);
            jet = std::max({jet, std::fabs(std::max(k1, k2) - kMax), std::fabs(std::min(k1, k2) - kMin)});
        }
        const VertexCurvature& c = *curvature.curvatures[std::size_t(v->index)];
        if (c.degenerate)
            continue;
        ++fitted;
        ours = std::max({ours, std::fabs(c.kMax - kMax), std::fabs(c.kMin - kMin)});
    }
    EXPECT_LE(ours, 2.0 * jet) << "ours " << ours << ", the one-ring jet's " << jet;
    // Only the badly shaped fans are given up.
    EXPECT_GT(fitted, 0.9 * candidates) << fitted << " of " << candidates;
}
