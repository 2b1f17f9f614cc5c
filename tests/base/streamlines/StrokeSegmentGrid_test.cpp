#include "base/streamlines/StrokeSegmentGrid.h"

#include "TestSurfaces.h"
#include "base/halfedge/SbHeModelVz.h"
#include "base/streamlines/StrokeCollider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Flat patches of unit cells, n x n vertices each, at the given heights (normal +z), in one
// model: patches apart from each other are not connected, however near.
void patches(SbHeModelVz& model, int n, const std::vector<float>& heights)
{
    int vertex = 0, triangle = 0;
    for (const float z : heights) {
        const int base = vertex;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                model.add(SbVec3f(float(i), float(j), z), vertex++);
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                const int a = base + j * n + i;
                model.add(a, a + 1, a + n + 1, triangle++);
                model.add(a, a + n + 1, a + n, triangle++);
            }
    }
    model.finalize();
}

// A collider over the model whose segments are registered from the triangles holding their ends.
struct Strokes {
    SbHeModelVz model;
    StrokeCollider collider;
    explicit Strokes(float radius) : collider(radius) {}

    const HeTriangle* at(const SbVec3f& p) const
    {
        for (const HeTriangle* t : model.triangles) {
            if (std::fabs((p - t->v[0]->position).dot(t->normal)) > 1e-4f)
                continue;
            float s, u;
            t->pointParameters(p, s, u);
            if (s >= -1e-6f && u >= -1e-6f && s + u <= 1 + 1e-6f)
                return t;
        }
        return nullptr;
    }
    void add(const SbVec3f& p0, const SbVec3f& p1, int32_t id, const SbVec3f* prev = nullptr)
    {
        collider.add(at(p0), at(p1), p0, p1, id, prev);
    }
};

} // namespace

TEST(StrokeSegmentGrid, PlaneMeasuresAreTheColliders)
{
    // Wavy strokes over a patch, each a chain of short segments with cross segments at its bends,
    // queried at random points and directions by stroke: the grid gives the collider's distance
    // to the bit, and finds it in its cells nearly always.
    Strokes strokes(0.4f);
    patches(strokes.model, 21, {0.0f});
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int id = 0; id < 24; ++id) {
        const float y0 = 1.0f + 18.0f * unit(random), phase = 6.3f * unit(random);
        SbVec3f prev, p0(0.5f, y0, 0.0f);
        for (int i = 1; i <= 60; ++i) {
            const float x = 0.5f + 0.3f * float(i);
            const SbVec3f p1(x, std::max(0.1f, std::min(19.9f, y0 + 0.8f * std::sin(0.7f * x + phase))), 0.0f);
            strokes.add(p0, p1, id, i > 1 ? &prev : nullptr);
            prev = p0;
            p0 = p1;
        }
    }
    const float r = 0.5f;
    StrokeSegmentGrid grid(strokes.collider, r + strokes.collider.tolerance());
    int nearer = 0;
    for (int q = 0; q < 2000; ++q) {
        const SbVec3f P(0.2f + 19.6f * unit(random), 0.2f + 19.6f * unit(random), 0.0f);
        const float a = 6.2831853f * unit(random);
        const SbVec3f t(std::cos(a), std::sin(a), 0.0f);
        const int32_t k = q % 25;
        const HeTriangle* T = strokes.at(P);
        ASSERT_NE(T, nullptr);
        const float plane = strokes.collider.nearestDistancePlane(T, P, t, r, k);
        EXPECT_EQ(grid.nearestDistancePlane(T, P, t, r, k), plane) << "query " << q;
        EXPECT_EQ(grid.nearestDistancePlaneAverage(T, P, t, r, k),
                  strokes.collider.nearestDistancePlaneAverage(T, P, t, r, k))
            << "query " << q;
        nearer += plane < r ? 1 : 0;
    }
    EXPECT_GT(nearer, 300); // the measures are exercised, not only their empty case
    EXPECT_GT(grid.answeredByGrid, 3900u);
    EXPECT_EQ(grid.answeredByGrid + grid.answeredBySearch, 4000u);
    // No triangle to start from: the radius, as the collider gives.
    EXPECT_EQ(grid.nearestDistancePlane(nullptr, SbVec3f(5, 5, 0), SbVec3f(1, 0, 0), r, 3), r);
    EXPECT_EQ(grid.nearestDistancePlaneAverage(nullptr, SbVec3f(5, 5, 0), SbVec3f(1, 0, 0), r, 3), r);
}

TEST(StrokeSegmentGrid, ASegmentTheSurfaceSearchCannotReachCountsNoMore)
{
    // Two patches 0.2 apart, not connected: a stroke on the lower one lies within the radius of
    // the upper one's vertices but beyond the collider's search over the surface.  The grid finds
    // it in its cells, sees that the search would not, and answers as the search does.
    Strokes strokes(0.25f);
    patches(strokes.model, 11, {0.0f, 0.2f});
    strokes.add(SbVec3f(2.0f, 5.0f, 0.0f), SbVec3f(8.0f, 5.0f, 0.0f), 0); // lower patch
    strokes.add(SbVec3f(2.0f, 5.3f, 0.2f), SbVec3f(8.0f, 5.3f, 0.2f), 1); // upper patch
    const float r = 0.5f;
    StrokeSegmentGrid grid(strokes.collider, r + strokes.collider.tolerance());
    const SbVec3f t(1, 0, 0);
    // Over the lower stroke: the upper one, 0.3 across, is the nearest the search reaches.
    const SbVec3f P(5.0f, 5.0f, 0.2f);
    const HeTriangle* T = strokes.at(P);
    ASSERT_NE(T, nullptr);
    EXPECT_NEAR(strokes.collider.nearestDistancePlaneAverage(T, P, t, r, 2), (0.3f + r) / 2, 1e-5f);
    EXPECT_EQ(grid.nearestDistancePlaneAverage(T, P, t, r, 2), strokes.collider.nearestDistancePlaneAverage(T, P, t, r, 2));
    EXPECT_EQ(strokes.collider.nearestDistancePlane(T, P, t, r, 1), r);
    EXPECT_EQ(grid.nearestDistancePlane(T, P, t, r, 1), r);
    EXPECT_EQ(grid.answeredBySearch, 2u);
}
