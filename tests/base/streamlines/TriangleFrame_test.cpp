/*
 * Checks how TriangleFrame finds where a ray from a point inside a triangle leaves it: the
 * distance t, the side number (0 to 2, or -1 when the limit comes first) and that side's
 * half-edge. The first test traces hand-worked exits of one unit triangle. The second checks that
 * a frame set from the corners matches one set from the half-edges, on a jittered torus and a flat
 * patch.
 */
#include "base/streamlines/TriangleFrame.h"

#include "TestSurfaces.h"
#include "base/halfedge/SbHeModelVz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST(TriangleFrame, ExitOfAUnitTriangle)
{
    // (0,0) (1,0) (0,1): edges 0 along y = 0, 1 the diagonal, 2 along x = 0.
    SbHeModelVz model;
    model.add(SbVec3f(0, 0, 0), 0);
    model.add(SbVec3f(1, 0, 0), 1);
    model.add(SbVec3f(0, 1, 0), 2);
    model.add(0, 1, 2, 0);
    model.finalize();
    struct Case {
        SbVec3f direction;
        float limit;
        int side;
        float t;
        const char* what;
    };
    // (h, h) is a unit direction, so from (0.25, 0.25) it meets x + y = 1 at t = 0.5 / (2h) = 0.5
    // / sqrt(2).
    const float h = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {SbVec3f(0, -1, 0), 1.0f, 0, 0.25f, "down through y = 0"},
        {SbVec3f(h, h, 0), 1.0f, 1, 0.5f / std::sqrt(2.0f), "up through the diagonal"},
        {SbVec3f(-1, 0, 0), 1.0f, 2, 0.25f, "left through x = 0"},
        {SbVec3f(-1, 0, 0), 0.1f, -1, 0.1f, "stays inside within the limit"},
    };
    // Each case must come out the same whether the frame is set from the half-edges or from the
    // corners.
    for (const bool corners : {false, true}) {
        TriangleFrame frame;
        frame.set(model.triangles[0], corners);
        for (const Case& c : cases) {
            float t;
            HalfEdge* edge;
            int side;
            // The start point lies 0.25 from both y = 0 and x = 0, which gives the expected t of
            // 0.25.
            frame.exit(SbVec3f(0.25f, 0.25f, 0), c.direction, c.limit, t, edge, side);
            EXPECT_EQ(side, c.side) << c.what;
            EXPECT_NEAR(t, c.t, 1e-6f) << c.what;
            EXPECT_EQ(edge, frame.edgeAt(side)) << c.what;
        }
    }
}

TEST(TriangleFrame, FromTheCornersAsFromTheHalfEdges)
{
    // On a finalized model the frame set from the corners alone is the same frame, and its
    // exits (by edge or by number) are the same exits.
    SbHeModelVz torus, patch;
    testsurfaces::jitteredTorus(torus, 2.0, 0.5, 16, 8);
    testsurfaces::flatPatch(patch, 5);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const SbHeModelVz* model : {&torus, &patch}) {
        for (HeTriangle* T : model->triangles) {
            TriangleFrame walked, cornered;
            walked.set(T);
            cornered.set(T, true);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(walked.edgeNormals[i], cornered.edgeNormals[i]) << "triangle " << T->index;
                const HalfEdge* h = cornered.edgeAt(i);
                ASSERT_NE(h, nullptr);
                // Side i ends at corner i + 1, so side 0 runs from v[0] to v[1], as the edge along
                // y = 0 does above.
                EXPECT_EQ(h->to, T->v[(i + 1) % 3]);
            }
            for (int n = 0; n < 8; ++n) {
                // a and b stay below 0.5, so all three weights are positive and P lies strictly
                // inside T.
                const float a = unit(random) * 0.5f, b = unit(random) * 0.5f;
                const SbVec3f P = T->v[0]->position * (1 - a - b) + T->v[1]->position * a + T->v[2]->position * b;
                const float angle = unit(random) * 6.2831853f;
                SbVec3f e = T->v[1]->position - T->v[0]->position;
                e.normalize();
                // D is a unit direction in the triangle's plane, turned by the given angle from
                // edge 0.
                const SbVec3f D = e * std::cos(angle) + T->normal.cross(e) * std::sin(angle);
                float t0, t1, t2;
                HalfEdge *e0, *e1;
                int s0, s1, s2;
                walked.exit(P, D, 10.0f, t0, e0, s0);
                cornered.exit(P, D, 10.0f, t1, e1, s1);
                cornered.exitSide(P, D, 10.0f, t2, s2);
                ASSERT_GE(s0, 0);
                // The two frames must give bit-identical distances, not merely close ones.
                EXPECT_EQ(t0, t1);
                EXPECT_EQ(t0, t2);
                EXPECT_EQ(s0, s1);
                EXPECT_EQ(s0, s2);
                EXPECT_EQ(e0, e1);
                EXPECT_EQ(e0, walked.edgeAt(s0));
            }
        }
    }
}
