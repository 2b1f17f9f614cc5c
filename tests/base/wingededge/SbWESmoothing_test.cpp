// Smoothing: one step on the cube against hand-computed positions, the printed words, step
// counts of zero and below, the speed, and the mean of the vertices kept for any speed.
#include "base/wingededge/SbWingedEdge.h"

#include "CaptureStdout.h"
#include "StripModel.h"
#include "WingedEdgeChecker.h"
#include "WingedEdgeQuery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

SbVec3f mean(const SbWEObject& o)
{
    SbVec3f sum(0, 0, 0);
    for (const SbWEVertex& v : o.vertices)
        sum += v.position;
    return sum / float(o.vertices.size());
}

std::vector<SbVec3f> positions(const SbWEObject& o)
{
    std::vector<SbVec3f> out;
    for (const SbWEVertex& v : o.vertices)
        out.push_back(v.position);
    return out;
}

// Marks every normal, so that a recomputation shows.
void spoilNormals(SbWEObject& o)
{
    for (SbWEFace& f : o.faces)
        f.normal = SbVec3f(7, 7, 7);
    for (SbWEVertex& v : o.vertices)
        v.normal = SbVec3f(5, 5, 5);
}

bool faceNormalsSpoilt(const SbWEObject& o)
{
    for (const SbWEFace& f : o.faces)
        if (f.normal != SbVec3f(7, 7, 7))
            return false;
    return true;
}

bool vertexNormalsSpoilt(const SbWEObject& o)
{
    for (const SbWEVertex& v : o.vertices)
        if (v.normal != SbVec3f(5, 5, 5))
            return false;
    return true;
}

} // namespace

TEST(SbWESmoothing, OneStepOnTheCube)
{
    // (-1, -1, -1) has three edges and its faces' centroids average to (-2/3, -2/3, -2/3) (each
    // counted twice); its three neighbours, with five edges, push it back by their shares.
    SbWingedEdge mesh;
    StripModel::cubeStrips().buildInto(mesh);
    SbWEObject& o = mesh.objects.front();
    const auto topology = fingerprint(o);
    const SbWEVertex* corner = vertexAt(o, SbVec3f(-1, -1, -1));
    const SbWEVertex* side = vertexAt(o, SbVec3f(-1, -1, 1));
    ASSERT_TRUE(corner && side);
    CaptureStdout out;
    mesh.smooth(1, 1.0);
    EXPECT_EQ(out.stop(), "ping pong ");
    EXPECT_EQ(fingerprint(o), topology);
    EXPECT_TRUE(near(mean(o), SbVec3f(0, 0, 0)));
    EXPECT_TRUE(near(corner->position, SbVec3f(-0.711111f, -0.711111f, -0.711111f)));
    EXPECT_TRUE(near(side->position, SbVec3f(-0.666667f, -0.666667f, 0.222222f)));
    EXPECT_TRUE(WingedEdgeChecker::check(mesh)); // face normals follow the new positions
}

TEST(SbWESmoothing, StepCountsAndSpeeds)
{
    struct Case {
        const char* name;
        std::int32_t steps;
        double speed;
        const char* printed;
        bool moves;
        bool faceNormals; // recomputed
    };
    const Case cases[] = {
        {"no steps", 0, 1.0, "", false, false},
        {"negative count", -3, 1.0, "", false, true},
        {"two steps", 2, 1.0, "ping pong ping pong ", true, true},
        {"speed 0", 3, 0.0, "ping pong ping pong ping pong ", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SbWingedEdge mesh;
        StripModel::cubeStrips().buildInto(mesh);
        SbWEObject& o = mesh.objects.front();
        const std::vector<SbVec3f> before = positions(o);
        spoilNormals(o);
        CaptureStdout out;
        o.smooth(c.steps, c.speed);
        EXPECT_EQ(out.stop(), c.printed);
        const std::vector<SbVec3f> after = positions(o);
        bool moved = false;
        for (std::size_t i = 0; i < before.size(); ++i)
            moved = moved || !near(before[i], after[i]);
        EXPECT_EQ(moved, c.moves);
        EXPECT_EQ(faceNormalsSpoilt(o), !c.faceNormals);
        EXPECT_TRUE(vertexNormalsSpoilt(o)); // never recomputed
    }

    // The mesh form smooths every object; a single step leaves the normals alone.
    SbWingedEdge two;
    StripModel::cubeStrips().buildInto(two);
    StripModel::tetrahedron().buildInto(two, 1);
    spoilNormals(two.objects.back());
    CaptureStdout out;
    two.smooth(1, 0.5);
    two.objects.back().smoothStep(0.5);
    EXPECT_EQ(out.stop(), "ping pong ping pong ping pong ");
    EXPECT_FALSE(faceNormalsSpoilt(two.objects.back()));
    EXPECT_TRUE(near(mean(two.objects.back()), SbVec3f(0, 0, 0)));
    spoilNormals(two.objects.back());
    CaptureStdout quiet;
    two.objects.back().smoothStep(0.5);
    quiet.stop();
    EXPECT_TRUE(faceNormalsSpoilt(two.objects.back()));
}

TEST(SbWESmoothing, MeanIsKeptForAnySpeed)
{
    // An off-centre torus, an open height field (borders) and a cube: the mean stays put while
    // the vertices move.
    const StripModel models[] = {StripModel::torus(24, 12), StripModel::heightField(4, 0.25f, [](float x, float y) {
                                     return x * x - 0.5f * y;
                                 }),
                                 StripModel::cube(2.0f)};
    for (const StripModel& model : models) {
        for (double speed : {0.25, 1.0, 2.5, -0.5}) {
            SCOPED_TRACE(speed);
            SbWingedEdge mesh;
            model.buildInto(mesh);
            SbWEObject& o = mesh.objects.front();
            for (SbWEVertex& v : o.vertices)
                v.position += SbVec3f(3, -1, 2);
            const SbVec3f before = mean(o);
            const std::vector<SbVec3f> start = positions(o);
            CaptureStdout out;
            o.smooth(2, speed);
            out.stop();
            EXPECT_TRUE(near(mean(o), before, 2e-5f)) << mean(o)[0] - before[0];
            EXPECT_FALSE(near(positions(o)[1], start[1]));
        }
    }
}

// A speed that is not finite, or a finite one under which the points leave the float range,
// smooths nothing: positions and normals as before, no exception or trap, and a message.  The
// test main traps overflow and invalid operations, so a step that let one through would stop it.
TEST(SbWESmoothing, SpeedsThatWouldMakePointsNonFiniteSmoothNothing)
{
    struct Case {
        double speed;
        std::int32_t steps;
        const char* message;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 3, "SbWESmoothing::smooth: smoothing speed nan is not finite"},
        {inf, 1, "SbWESmoothing::smooth: smoothing speed inf is not finite"},
        {-inf, 2, "SbWESmoothing::smooth: smoothing speed -inf is not finite"},
        {1e39, 1, "SbWESmoothing::smooth: smoothing speed 1e+39 drives points out of range in step 1 of 1"},
        {1e30, 3, "SbWESmoothing::smooth: smoothing speed 1e+30 drives points out of range in step 2 of 3"},
        {-1e25, 4, "SbWESmoothing::smooth: smoothing speed -1e+25 drives points out of range in step 2 of 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        SbWingedEdge mesh;
        StripModel::icosphere(1.0f, 1).buildInto(mesh);
        SbWEObject& o = mesh.objects.front();
        spoilNormals(o);
        const std::vector<SbVec3f> before = positions(o);
        CaptureStdout out;
        mesh.smooth(c.steps, c.speed);
        const std::string printed = out.stop();
        EXPECT_NE(printed.find(std::string(c.message)), std::string::npos) << printed;
        EXPECT_NE(printed.find("nothing is smoothed"), std::string::npos) << printed;
        EXPECT_EQ(positions(o), before);
        EXPECT_TRUE(faceNormalsSpoilt(o));
    }

    // A large speed whose points stay in range still smooths; a single step refused alone
    // keeps its positions.
    SbWingedEdge mesh;
    StripModel::icosphere(1.0f, 1).buildInto(mesh);
    SbWEObject& o = mesh.objects.front();
    const std::vector<SbVec3f> before = positions(o);
    CaptureStdout out;
    mesh.smooth(1, 1e6);
    EXPECT_EQ(out.stop(), "ping pong ");
    EXPECT_NE(positions(o), before);
    for (const SbVec3f& p : positions(o))
        EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
    const std::vector<SbVec3f> smoothed = positions(o);
    CaptureStdout again;
    o.smoothStep(1e35);
    const std::string printed = again.stop();
    EXPECT_NE(printed.find("SbWESmoothing::smoothStep: smoothing speed 1e+35 drives points out of range: the step is "
                           "refused"),
              std::string::npos)
        << printed;
    EXPECT_EQ(positions(o), smoothed);
}
