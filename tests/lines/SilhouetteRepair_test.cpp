// The two repairs of the extraction, each switched by its global: triangle chunks (all three
// edges of a triangle in the result) and zig-zags (two edges of a nearly edge-on triangle in
// place of its third), and their robustness on broken meshes.
#include "CaptureStdout.h"
#include "SilhouetteRig.h"

#include "base/wingededge/SbWingedEdge.h"
#include "lines/LineModes.h"
#include "lines/SoGenerateSilhouette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

class SilhouetteRepairRender : public ::testing::Test {
protected:
    void SetUp() override { cameraStaticMode = meshZigZagMode = triangleChunkMode = 0; }
    void TearDown() override { cameraStaticMode = meshZigZagMode = triangleChunkMode = 0; }
};

// A regular tetrahedron, its faces wound outward.
TriangleModel tetrahedron()
{
    TriangleModel m;
    m.points = {SbVec3f(1, 1, 1), SbVec3f(1, -1, -1), SbVec3f(-1, 1, -1), SbVec3f(-1, -1, 1)};
    m.triangles = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    return m;
}

SbVec3f faceNormal(const TriangleModel& m, int t)
{
    const auto& f = m.triangles[t];
    SbVec3f n = (m.points[f[1]] - m.points[f[0]]).cross(m.points[f[2]] - m.points[f[0]]);
    n.normalize();
    return n;
}

SbVec3f faceCentre(const TriangleModel& m, int t)
{
    const auto& f = m.triangles[t];
    return (m.points[f[0]] + m.points[f[1]] + m.points[f[2]]) / 3.0f;
}

std::vector<std::pair<SbVec3f, SbVec3f>> triangleEdges(const TriangleModel& m, int t)
{
    const auto& f = m.triangles[t];
    return {{m.points[f[0]], m.points[f[1]]},
            {m.points[f[1]], m.points[f[2]]},
            {m.points[f[2]], m.points[f[0]]}};
}

// A nearly vertical triangle T = (a, c, b) in the plane y = 0 facing +y, with a neighbour across
// each edge and a closed fan of four faces around b.  Seen along d = (0, sin t, -cos t), T's
// normal meets d at sin t while its neighbours across ab and bc face the other way and the one
// across ac faces the same way: ab and bc are silhouette edges meeting at b, and nothing else at
// b is in the result.
TriangleModel zigZagModel()
{
    TriangleModel m;
    m.points = {SbVec3f(-1, 0, 0),  SbVec3f(0, 0, -1),  SbVec3f(1, 0, 0),
                SbVec3f(0, 1, 0),   SbVec3f(0.5f, 1, -1), SbVec3f(-1.5f, 1, 0)};
    m.triangles = {{0, 2, 1}, {2, 0, 3}, {1, 2, 4}, {0, 1, 5}, {5, 1, 4}};
    return m;
}

std::vector<std::pair<SbVec3f, SbVec3f>> pointPairs(const TriangleModel& m,
                                                    const std::vector<std::pair<int, int>>& pairs)
{
    std::vector<std::pair<SbVec3f, SbVec3f>> out;
    for (auto p : pairs)
        out.emplace_back(m.points[p.first], m.points[p.second]);
    return out;
}

} // namespace

TEST_F(SilhouetteRepairRender, IsolatedTriangleChunkLosesItsEdges)
{
    const TriangleModel tet = tetrahedron();
    for (int t = 0; t < 4; ++t) {
        const SbVec3f n = faceNormal(tet, t);
        ASSERT_GT(n.dot(faceCentre(tet, t)), 0.0f) << "triangles must face outward";
    }
    SilhouetteRig rig(tet.inventorText(), "displaySharpEdges FALSE");
    ASSERT_TRUE(rig.valid());
    for (int face = 0; face < 4; ++face) {
        const EdgeKeys chunk = [&] {
            rig.render();
            return rig.keysOf(triangleEdges(tet, face));
        }();
        const SbVec3f n = faceNormal(tet, face);
        for (int projection = 0; projection < 2; ++projection) {
            // Only this face looks at the camera: its three edges are silhouette edges.
            if (projection == 0)
                rig.lookPerspective(faceCentre(tet, face) + n * 0.2f, faceCentre(tet, face));
            else
                rig.lookOrthographic(-n);
            rig.silhouette()->displaySharpEdges = FALSE;
            triangleChunkMode = 1;
            rig.render();
            EXPECT_EQ(rig.edges(), chunk) << "face " << face << " projection " << projection;
            triangleChunkMode = 0;
            rig.render();
            EXPECT_TRUE(rig.edges().empty()) << "face " << face << " projection " << projection;
            // Sharp edges keep their place: every tetrahedron edge is sharp at 115 degrees.
            rig.silhouette()->displaySharpEdges = TRUE;
            rig.render();
            EXPECT_EQ(rig.edges().size(), 6u);
        }
    }
}

TEST_F(SilhouetteRepairRender, GrazingZigZagGetsItsThirdEdge)
{
    const TriangleModel model = zigZagModel();
    // The border edges, and the triangle's edges ab, bc and ac.
    SilhouetteRig rig(model.inventorText(), "displaySharpEdges FALSE");
    ASSERT_TRUE(rig.valid());
    rig.render();
    const EdgeKeys border = rig.keysOf(pointPairs(model, {{2, 3}, {3, 0}, {2, 4}, {5, 0}, {4, 5}}));
    const EdgeKeys zigzag = rig.keysOf(pointPairs(model, {{0, 1}, {1, 2}}));
    const EdgeKeys third = rig.keysOf(pointPairs(model, {{0, 2}}));
    ASSERT_EQ(border.size(), 5u);
    auto with = [&](const EdgeKeys& more) {
        EdgeKeys all = border;
        all.insert(more.begin(), more.end());
        return all;
    };
    struct Case {
        float facing;      // |normal . view| of the triangle
        bool perspective;
        int zigZagMode;
        bool repaired;
    } cases[] = {
        {0.02f, false, 0, true},  {0.04f, false, 0, false}, {0.02f, false, 1, false},
        {0.02f, true, 0, true},   {0.04f, true, 0, false},  {0.02f, true, 1, false},
    };
    for (const Case& c : cases) {
        const float t = std::asin(c.facing);
        const SbVec3f d(0, std::sin(t), -std::cos(t));
        if (c.perspective)
            rig.lookPerspective(-1000.0f * d, SbVec3f(0, 0, 0));
        else
            rig.lookOrthographic(d);
        meshZigZagMode = c.zigZagMode;
        for (int frame = 0; frame < 2; ++frame) { // and the same again: nothing left over
            rig.render();
            EXPECT_EQ(rig.edges(), with(c.repaired ? third : zigzag))
                << "facing " << c.facing << (c.perspective ? " perspective" : " orthographic")
                << " mode " << c.zigZagMode << " frame " << frame;
        }
    }
}

TEST_F(SilhouetteRepairRender, RepairsOnANoisySphereAreRepeatableAndLeaveNoMarks)
{
    SilhouetteRig rig(TriangleModel::sphere(60, 30, 0.03f, 0).inventorText(),
                      "displaySharpEdges FALSE");
    ASSERT_TRUE(rig.valid());
    std::srand(99);
    int changed = 0;
    for (int view = 0; view < 12; ++view) {
        const SbVec3f d(std::sin(view * 0.7f), std::cos(view * 1.3f), 0.4f * std::sin(view * 0.3f));
        if (view % 2)
            rig.lookOrthographic(d);
        else
            rig.lookPerspective(-4.0f * d, SbVec3f(0, 0, 0));
        meshZigZagMode = triangleChunkMode = 1;
        rig.render();
        const EdgeKeys raw = rig.edges();
        meshZigZagMode = triangleChunkMode = 0;
        rig.render();
        const EdgeKeys repaired = rig.edges();
        if (repaired != raw)
            ++changed;
        // Repeating the frame (and going back and forth) gives the same result: the counters
        // and marks of one extraction do not reach the next.
        rig.render();
        EXPECT_EQ(rig.edges(), repaired) << "view " << view;
        for (const SbWEObject& o : rig.mesh()->objects)
            for (const SbWEEdge& e : o.edges)
                ASSERT_EQ(e.flags, 0u);
    }
    EXPECT_GT(changed, 0) << "the noisy sphere should show some artefacts to repair";
}

TEST_F(SilhouetteRepairRender, BrokenWingsNeitherCrashNorHang)
{
    // Wings cut or pointed at unrelated edges, as a mesh whose border walk gave up may have
    // them: the repair walks stop instead of following them.
    SilhouetteRig rig(TriangleModel::sphere(40, 20, 0.05f, 13).inventorText(),
                      "displaySharpEdges FALSE");
    ASSERT_TRUE(rig.valid());
    rig.render();
    ASSERT_NE(rig.mesh(), nullptr);
    std::srand(5);
    std::vector<SbWEEdge*> edges;
    for (SbWEObject& o : rig.mesh()->objects)
        for (SbWEEdge& e : o.edges)
            edges.push_back(&e);
    for (size_t i = 0; i < edges.size(); i += 3) {
        SbWEEdge* e = edges[i];
        SbWEEdge* other = edges[std::rand() % edges.size()];
        switch (std::rand() % 4) {
        case 0: e->next1 = nullptr; break;
        case 1: e->next2 = other; break;
        case 2: e->prev1 = nullptr; e->prev2 = other; break;
        default: e->next1 = e; e->next2 = e; break;
        }
    }
    for (int view = 0; view < 16; ++view) {
        const SbVec3f d(std::cos(view * 0.9f), std::sin(view * 0.9f), 0.3f);
        if (view % 2)
            rig.lookOrthographic(d);
        else
            rig.lookPerspective(-3.0f * d, SbVec3f(0, 0, 0));
        rig.render();
        EXPECT_FALSE(rig.edges().empty());
        for (SbWEEdge* e : edges)
            ASSERT_EQ(e->flags, 0u);
    }
}

TEST_F(SilhouetteRepairRender, NonManifoldFanIsHandled)
{
    // Three triangles on one edge: the build reports it and leaves the three as border edges.
    TriangleModel fan;
    fan.points = {SbVec3f(0, 0, 0), SbVec3f(0, 0, 1), SbVec3f(1, 0, 0.5f), SbVec3f(-1, 0.2f, 0.5f),
                  SbVec3f(0, 1, 0.5f), SbVec3f(0.5f, -1, 0.4f)};
    fan.triangles = {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {2, 1, 5}};
    CaptureStdout capture;
    SilhouetteRig rig(fan.inventorText());
    ASSERT_TRUE(rig.valid());
    for (int view = 0; view < 6; ++view) {
        rig.lookPerspective(SbVec3f(3 * std::cos(view), 3 * std::sin(view), 1), SbVec3f(0, 0, 0.5f));
        rig.render();
        EXPECT_FALSE(rig.edges().empty());
    }
    rig.lookOrthographic(SbVec3f(0.3f, -1, 0.2f));
    rig.render();
    EXPECT_FALSE(rig.edges().empty());
    EXPECT_NE(capture.stop().find("Error: This is not a 2-manifold!"), std::string::npos);
}
