// Strips of hand-made models, converted from 3DS files: the exact coordIndex, and every input face
// once among the strips' non-degenerate triangles, orientation included.
#include "Fixture3ds.h"
#include "HeModel.h"
#include "Load3ds.h"
#include "buildStrips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace fixture3ds;

TEST(buildStrips, HandMadeModels)
{
    struct Case {
        const char* name;
        int points;
        std::vector<Face> faces;
        std::vector<int> coordIndex;
    };
    const Case cases[] = {
        {"one triangle", 3, {{0, 1, 2}}, {2, 0, 1, -1}},
        {"four-triangle strip", 6, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {3, 5, 4}}, {5, 4, 3, 2, 1, 0, -1}},
        // The first triangle's walks meet only border edges: two strips.
        {"two triangles of a quad", 4, {{0, 1, 2}, {0, 2, 3}}, {2, 0, 1, -1, 3, 0, 2, -1}},
        // The backward walk adds the second triangle; the odd start is repaired by a swap.
        {"two triangles by the backward walk", 4, {{0, 1, 2}, {1, 0, 3}}, {2, 0, 1, 3, -1}},
        {"closed tetrahedron in one strip", 4, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}}, {2, 0, 3, 1, 2, 0, -1}},
        // Odd forward walk, no backward walk: the strip is turned round, no degenerate triangle.
        {"odd strip turned round", 8, {{7, 4, 5}, {4, 1, 5}, {2, 5, 1}}, {7, 4, 5, 1, 2, -1}},
        // Odd forward walk and one triangle backward: turned round with a degenerate triangle in front.
        {"odd strip with a degenerate triangle", 8, {{7, 4, 5}, {7, 3, 4}, {4, 1, 5}, {2, 5, 1}},
         {3, 3, 7, 4, 5, 1, 2, -1}},
        // Strips never cross into a triangle of an earlier strip.
        {"later strips stop at earlier ones", 9, {{7, 4, 5}, {7, 3, 4}, {7, 5, 8}, {4, 1, 5}, {1, 3, 0}, {2, 5, 1}},
         {3, 3, 7, 4, 5, 1, 2, -1, 8, 7, 5, -1, 0, 1, 3, -1}},
        {"separate triangles in one object", 7, {{0, 1, 2}, {1, 0, 3}, {4, 5, 6}}, {2, 0, 1, 3, -1, 6, 4, 5, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion run = convert(model(points(c.points), c.faces));
        EXPECT_EQ(run.console, "");
        EXPECT_EQ(run.exitCode, 0);
        const std::vector<int> ids = coordIndex(run.file);
        EXPECT_EQ(ids, c.coordIndex);
        EXPECT_EQ(stripTriangles(ids), canonical(c.faces));
    }
}

TEST(buildStrips, CoversAGridOnceWhateverTheFaceOrder)
{
    // A 12 x 12 grid with its faces in a scrambled order and rotated corners.
    const int n = 12;
    std::vector<Face> faces;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            faces.push_back({a, b, d});
            faces.push_back({d, c, a});
        }
    for (std::size_t i = 0; i < faces.size(); ++i) {
        std::swap(faces[i], faces[(i * 7919) % faces.size()]);
        std::rotate(faces[i].begin(), faces[i].begin() + i % 3, faces[i].end());
    }
    HeModel m;
    for (int i = 0; i < (n + 1) * (n + 1); ++i) {
        const float p[3] = {float(i % (n + 1)), float(i / (n + 1)), 0.0f};
        m.add(p, i);
    }
    for (const Face& f : faces)
        ASSERT_TRUE(m.add(f[0], f[1], f[2], m.lastTriangleIndex + 1));
    m.finalize();

    const std::vector<int32_t> strips = buildStrips(m);
    const std::vector<int> ids(strips.begin(), strips.end());
    EXPECT_EQ(stripTriangles(ids), canonical(faces));
    EXPECT_EQ(ids.back(), -1);
    EXPECT_LE(ids.size(), 4 * faces.size() + 1);
    // Greedy strips on a regular grid stay well below three ids a triangle.
    EXPECT_LT(double(ids.size()) / double(faces.size()), 2.0);
}

namespace {

// The strips as the walk over the half-edge records makes them, step by step: the reference the
// strip builder must match id for id, whatever it reads the model from.
std::vector<int32_t> walkedStrips(const HeModel& model)
{
    std::vector<bool> visited(model.triangles.size(), false);
    std::vector<int32_t> indices, strip;
    for (std::size_t i = 0; i < model.triangles.size(); ++i) {
        if (visited[i])
            continue;
        const HalfEdge* h = model.triangles[i]->first;
        strip.clear();
        walkStrip(h, strip, visited, true);
        const std::size_t forward = strip.size();
        std::reverse(strip.begin(), strip.end());
        walkStrip(h->partner, strip, visited, false);
        if (forward % 2 == 1) {
            if (strip.size() <= 4) {
                std::swap(strip[1], strip[2]);
            } else {
                std::reverse(strip.begin(), strip.end());
                if ((strip.size() - forward) % 2 == 1)
                    strip.insert(strip.begin(), strip.front());
            }
        }
        indices.insert(indices.end(), strip.begin(), strip.end());
        indices.push_back(-1);
    }
    return indices;
}

// A grid of n x n quads (two triangles each), its faces shuffled and their corners rotated,
// with the quads whose index is a multiple of holeEvery left out (0: none), so walks meet
// borders inside the grid too.
void buildGrid(HeModel& m, int n, int holeEvery, unsigned seed)
{
    std::vector<Face> faces;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            if (holeEvery > 0 && (y * n + x) % holeEvery == 0)
                continue;
            const int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            faces.push_back({a, b, d});
            faces.push_back({d, c, a});
        }
    for (std::size_t i = 0; i < faces.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(faces[i], faces[seed % faces.size()]);
        std::rotate(faces[i].begin(), faces[i].begin() + (seed >> 16) % 3, faces[i].end());
    }
    for (int i = 0; i < (n + 1) * (n + 1); ++i) {
        const float p[3] = {float(i % (n + 1)), float(i / (n + 1)), 0.0f};
        m.add(p, i);
    }
    for (const Face& f : faces)
        ASSERT_TRUE(m.add(f[0], f[1], f[2], m.lastTriangleIndex + 1));
    m.finalize();
}

} // namespace

TEST(buildStrips, MatchesTheWalkOverTheRecords)
{
    for (const char* name : {"cow", "fandisk", "spot", "teapot", "woody"}) {
        HeModel model;
        { Load3ds reader((std::string(MESHWEND_MODELS) + "/" + name + ".3ds").c_str(), &model); }
        ASSERT_FALSE(model.triangles.empty()) << name;
        EXPECT_EQ(buildStrips(model), walkedStrips(model)) << name;
    }
    struct Grid {
        int n, holeEvery;
        unsigned seed;
    };
    for (const Grid& g : {Grid{1, 0, 1}, Grid{7, 0, 2}, Grid{20, 0, 3}, Grid{20, 3, 4}, Grid{33, 5, 5},
                          Grid{33, 2, 6}}) {
        HeModel model;
        buildGrid(model, g.n, g.holeEvery, g.seed);
        EXPECT_EQ(buildStrips(model), walkedStrips(model))
            << g.n << " x " << g.n << ", hole every " << g.holeEvery << ", seed " << g.seed;
    }
    HeModel empty;
    empty.finalize();
    EXPECT_TRUE(buildStrips(empty).empty());
}
