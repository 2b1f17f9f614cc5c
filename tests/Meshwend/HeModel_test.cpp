// The validating half-edge model: its checks and the links finalize makes.
#include "HeModel.h"
#include "MeshwendError.h"
#include "normalizeVector.h"

#include "CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace {

// A model with the given points and faces (ids in order), finalized.
struct Built {
    HeModel model;
    Built(const std::vector<std::array<float, 3>>& points, const std::vector<std::array<int, 3>>& faces,
          bool finalize = true)
    {
        for (const auto& p : points)
            model.add(p.data(), model.lastVertexIndex + 1);
        for (const auto& f : faces)
            model.add(f[0], f[1], f[2], model.lastTriangleIndex + 1);
        if (finalize)
            model.finalize();
    }
    HalfEdge* edge(int a, int b) { return model.findEdge(model.vertices[a], model.vertices[b]); }
};

const HeVertex* origin(const HalfEdge* h)
{
    return h->partner->to;
}

std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const MeshwendError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(HeModel, SingleTriangleGetsBorderPartnersAndOutgoingEdges)
{
    Built b({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {5, 5, 5}}, {{0, 1, 2}});
    HeModel& m = b.model;
    ASSERT_TRUE(m.finalized);
    ASSERT_EQ(m.halfEdges.size(), 6u); // three of the triangle, three on the border

    const HeTriangle* t = m.triangles[0];
    EXPECT_EQ(t->first, b.edge(0, 1));
    for (int e = 0; e < 3; ++e) {
        HalfEdge* h = b.edge(e, (e + 1) % 3);
        HalfEdge* border = b.edge((e + 1) % 3, e);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(border, nullptr);
        EXPECT_EQ(h->face, t);
        EXPECT_EQ(h->next, b.edge((e + 1) % 3, (e + 2) % 3));
        EXPECT_EQ(h->partner, border);
        EXPECT_EQ(border->partner, h) << "border half-edge " << e;
        EXPECT_EQ(border->face, nullptr);
        EXPECT_EQ(border->next, nullptr);
        EXPECT_EQ(border->ringNext, nullptr);
        // Around corner e the ring leads from the triangle's half-edge to the border.
        EXPECT_EQ(h->ringNext, b.edge(e, (e + 2) % 3));
        EXPECT_EQ(m.vertices[e]->outgoing, h);
        EXPECT_FLOAT_EQ(m.vertices[e]->normal[2], 1.0f);
    }
    EXPECT_FLOAT_EQ(t->normal[0], 0.0f);
    EXPECT_FLOAT_EQ(t->normal[2], 1.0f);

    // A vertex that no face uses keeps no half-edge and the zero normal.
    EXPECT_EQ(m.vertices[3]->outgoing, nullptr);
    EXPECT_EQ(m.vertices[3]->normal[0], 0.0f);
    EXPECT_EQ(m.vertices[3]->normal[2], 0.0f);
}

TEST(HeModel, RingsTurnAroundEveryVertexOfAClosedSurface)
{
    // A tetrahedron, outward faces counter-clockwise.
    Built b({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}});
    HeModel& m = b.model;
    EXPECT_EQ(m.halfEdges.size(), 12u); // no border half-edges
    for (HeVertex* v : m.vertices) {
        std::set<HeVertex*> neighbours;
        HalfEdge* h = v->outgoing;
        for (int step = 0; step < 3; ++step) {
            ASSERT_NE(h->face, nullptr);
            EXPECT_EQ(origin(h), v);
            EXPECT_EQ(h->partner->partner, h);
            neighbours.insert(h->to);
            h = h->ringNext;
        }
        EXPECT_EQ(h, v->outgoing) << "ring of vertex " << v->index << " closes after three steps";
        EXPECT_EQ(neighbours.size(), 3u);
        // The vertex normal points outward, away from the centroid.
        const float out = (v->position[0] - 0.25f) * v->normal[0] + (v->position[1] - 0.25f) * v->normal[1] +
                          (v->position[2] - 0.25f) * v->normal[2];
        EXPECT_GT(out, 0.0f);
        EXPECT_NEAR(std::sqrt(v->normal[0] * v->normal[0] + v->normal[1] * v->normal[1] +
                              v->normal[2] * v->normal[2]),
                    1.0f, 1e-6f);
    }
}

TEST(HeModel, BorderVertexLeavesAlongTheBorderOfItsLowestTriangle)
{
    // A fan of three triangles around vertex 0, open between 1 and 4: 0 lies on the border.
    Built b({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}});
    HeModel& m = b.model;
    HeVertex* centre = m.vertices[0];
    EXPECT_EQ(centre->outgoing, b.edge(0, 1));
    // Turning counter-clockwise from there reaches every outgoing half-edge, the border one last.
    std::vector<HeVertex*> targets;
    for (HalfEdge* h = centre->outgoing; h; h = h->ringNext) {
        EXPECT_EQ(origin(h), centre);
        targets.push_back(h->to);
    }
    EXPECT_EQ(targets, (std::vector<HeVertex*>{m.vertices[1], m.vertices[2], m.vertices[3], m.vertices[4]}));
    EXPECT_EQ(b.edge(0, 4)->face, nullptr);

    // Vertex 2 was first entered with the interior half-edge (2, 0); it leaves along the border by
    // (2, 3) of triangle 1.
    EXPECT_EQ(m.vertices[2]->outgoing, b.edge(2, 3));
    // A vertex whose border half-edges lie in several triangles takes the lowest one's.
    Built two({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}}, {{0, 3, 4}, {0, 1, 2}});
    EXPECT_EQ(two.model.vertices[0]->outgoing, two.edge(0, 3));
}

TEST(HeModel, CollinearTriangleIsAcceptedWithAZeroNormal)
{
    Built b({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 3, 1}});
    const HeTriangle* flat = b.model.triangles[0];
    EXPECT_EQ(flat->normal[0], 0.0f);
    EXPECT_EQ(flat->normal[1], 0.0f);
    EXPECT_EQ(flat->normal[2], 0.0f);
    // Vertex 2 is used only by the collinear triangle: its normal stays zero.
    EXPECT_EQ(b.model.vertices[2]->normal[2], 0.0f);
    EXPECT_FLOAT_EQ(b.model.vertices[0]->normal[2], -1.0f);
}

// Coordinates near the ends of the float range: the face normals come out unit, without an
// overflow (the test traps it) or a product that vanishes, and the vertex normals with them.
TEST(HeModel, HugeAndTinyCoordinatesGiveUnitNormals)
{
    for (const float scale : {3e38f, 1e30f, 1e20f, 1e-20f, 1e-30f}) {
        SCOPED_TRACE(scale);
        // A tetrahedron's three faces around the apex, tilted so that every normal has all three
        // components.
        Built b({{0, 0, 0}, {scale, 0, 0}, {0, scale, 0}, {0, 0, scale}}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}});
        const float expected[3][3] = {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}};
        for (int f = 0; f < 3; ++f)
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(b.model.triangles[f]->normal[c], expected[f][c]) << "face " << f;
        // The apex sums all three: (-1, -1, -1) / sqrt(3).
        const float third = -1.0f / std::sqrt(3.0f);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(b.model.vertices[0]->normal[c], third, 1e-6f);
    }
}

TEST(HeModel, ChecksInTheirOrder)
{
    const std::vector<std::array<float, 3>> three{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    struct Case {
        const char* name;
        std::function<void(HeModel&)> action;
        std::string error;
    };
    const float p[3] = {0, 0, 0};
    const Case cases[] = {
        {"vertex after finalize", [&](HeModel& m) { m.finalize(); m.add(p, 3); },
         "Meshwend(409): HeModel::add: model already finalized"},
        {"triangle after finalize", [](HeModel& m) { m.finalize(); m.add(0, 1, 2, 0); },
         "Meshwend(418): HeModel::add: model already finalized"},
        {"second finalize", [](HeModel& m) { m.finalize(); m.finalize(); },
         "Meshwend(435): HeModel::finalize: model already finalized"},
        {"vertex id repeated", [&](HeModel& m) { m.add(p, 2); }, "Meshwend(410): HeModel::add: vertex id not sequential"},
        {"vertex id skipped", [&](HeModel& m) { m.add(p, 4); }, "Meshwend(410): HeModel::add: vertex id not sequential"},
        {"negative corner", [](HeModel& m) { m.add(-1, 1, 2, 0); }, "Meshwend(419): HeModel::add: vertex undefined"},
        {"corner past the last vertex", [](HeModel& m) { m.add(0, 1, 3, 0); },
         "Meshwend(419): HeModel::add: vertex undefined"},
        {"undefined corner before a wrong id", [](HeModel& m) { m.add(0, 5, 5, 7); },
         "Meshwend(419): HeModel::add: vertex undefined"},
        {"triangle id skipped", [](HeModel& m) { m.add(0, 1, 2, 1); },
         "Meshwend(420): HeModel::add: triangle id not sequential"},
        {"wrong id before degenerate", [](HeModel& m) { m.add(0, 0, 2, 3); },
         "Meshwend(420): HeModel::add: triangle id not sequential"},
        {"same triangle twice", [](HeModel& m) { m.add(0, 1, 2, 0); m.add(1, 2, 0, 1); },
         "Meshwend(540): HeModel::insertEdge: not a 2-manifold or inconsistent face orientation"},
        {"taken pair", [](HeModel& m) { m.insertEdge(m.vertices[0], m.vertices[1], nullptr); m.add(0, 1, 2, 0); },
         "Meshwend(540): HeModel::insertEdge: not a 2-manifold or inconsistent face orientation"},
        {"NULL corner", [](HeModel& m) { m.newTriangleRef(m.vertices[0], nullptr, m.vertices[1], 0); },
         "Meshwend(341): HeModel::newTriangleRef: NULL argument"},
    };
    for (const Case& c : cases) {
        Built b(three, {}, false);
        EXPECT_EQ(errorOf([&] { c.action(b.model); }), c.error) << c.name;
    }
}

TEST(HeModel, DegenerateTriangleIsReportedAndLeftOut)
{
    Built b({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, false);
    CaptureStdout capture;
    EXPECT_FALSE(b.model.add(0, 1, 1, 0));
    EXPECT_FALSE(b.model.add(2, 1, 2, 0));
    EXPECT_FALSE(b.model.add(0, 1, 0, 0));
    EXPECT_EQ(capture.stop(), "HeModel::add: ignored degenerated triangle\n"
                              "HeModel::add: ignored degenerated triangle\n"
                              "HeModel::add: ignored degenerated triangle\n");
    EXPECT_EQ(b.model.lastTriangleIndex, -1);
    EXPECT_TRUE(b.model.triangles.empty());
    EXPECT_TRUE(b.model.halfEdges.empty());
    EXPECT_TRUE(b.model.add(0, 1, 2, 0));
    EXPECT_EQ(b.model.lastTriangleIndex, 0);
}

TEST(HeModel, NormalizeVector)
{
    struct Case {
        float in[3];
        float out[3];
    };
    const Case cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 1.0000004f, 0}, {0, 1.0000004f, 0}}, // within 1e-6 of unit length: left alone
        {{0, 0, -1e-3f}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        float v[3] = {c.in[0], c.in[1], c.in[2]};
        EXPECT_EQ(normalizeVector(v), v);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(v[i], c.out[i]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
    }
}
