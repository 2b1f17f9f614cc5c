#include "base/fields/SbCurvatureVz.h"

#include "CaptureStdout.h"
#include "TestSurfaces.h"
#include "base/halfedge/SbHeModelVz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
    const double c = std::fabs(a.dot(b)) / (a.length() * b.length());
    return std::acos(std::min(1.0, c)) * 180.0 / pi;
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
            EXPECT_NEAR(c.maxDirection.dot(v->normal), 0.0f, 0.05f);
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
