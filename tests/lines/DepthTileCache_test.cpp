// The tiled depth read-back and the point and segment visibility tests, against depth buffers
// drawn with plain OpenGL.
#include "OffscreenGL.h"

#include "lines/DepthTileCache.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A window of its own with the depth buffer cleared to 1 and identity matrices, so a rectangle
// drawn at NDC depth n lands at window depth (n + 1) / 2.
class DepthScene {
public:
    DepthScene(int w, int h) : surface(w, h), width(w), height(h)
    {
        ok = surface.valid() && surface.makeCurrent();
        if (!ok)
            return;
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    ~DepthScene()
    {
        if (ok)
            surface.restore();
    }
    // Fills pixel columns [x0, x1) and rows [y0, y1) with the window depth d.
    void rect(int x0, int y0, int x1, int y1, float d)
    {
        const float n = 2 * d - 1;
        glBegin(GL_QUADS);
        glVertex3f(2.0f * x0 / width - 1, 2.0f * y0 / height - 1, n);
        glVertex3f(2.0f * x1 / width - 1, 2.0f * y0 / height - 1, n);
        glVertex3f(2.0f * x1 / width - 1, 2.0f * y1 / height - 1, n);
        glVertex3f(2.0f * x0 / width - 1, 2.0f * y1 / height - 1, n);
        glEnd();
    }
    // A plane whose depth rises from 0.1 at the left to 0.9 at the right and a little with y.
    void slope()
    {
        glBegin(GL_QUADS);
        glVertex3f(-1, -1, -0.8f);
        glVertex3f(1, -1, 0.7f);
        glVertex3f(1, 1, 0.8f);
        glVertex3f(-1, 1, -0.7f);
        glEnd();
    }
    std::vector<float> readAll()
    {
        glFinish();
        std::vector<float> d(size_t(width) * height);
        glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, d.data());
        return d;
    }

    GLSurface surface;
    int width, height;
    bool ok = false;
};

// The point test written out directly over a full read-back.
bool bruteVisible(const std::vector<float>& depth, int w, int h, int x, int y, float z)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return false;
    for (int py = y - 1; py <= y + 1; ++py)
        for (int px = x - 1; px <= x + 1; ++px)
            if (px >= 0 && py >= 0 && px < w && py < h && depth[size_t(py) * w + px] >= z)
                return true;
    return false;
}

} // namespace

TEST(DepthTileRender, PointTestMatchesAFullReadBackAtOddSizes)
{
    const int sizes[][2] = {{37, 29}, {64, 64}, {100, 75}, {31, 47}, {17, 16}};
    std::srand(7);
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        DepthScene scene(w, h);
        ASSERT_TRUE(scene.ok);
        scene.slope();
        scene.rect(w / 3, h / 4, w / 2, h / 2, 0.05f);
        const std::vector<float> depth = scene.readAll();
        DepthTileCache cache;
        cache.setViewport(0, 0, w, h);
        // The whole window, then a few random sub-regions.
        for (int region = 0; region < 6; ++region) {
            int x0 = 0, x1 = w - 1, y0 = 0, y1 = h - 1;
            if (region > 0) {
                x0 = std::rand() % w;
                x1 = x0 + std::rand() % (w - x0);
                y0 = std::rand() % h;
                y1 = y0 + std::rand() % (h - y0);
            }
            cache.setRegion(x0, x1, y0, y1);
            for (int i = 0; i < 300; ++i) {
                const int x = x0 + std::rand() % (x1 - x0 + 1);
                const int y = y0 + std::rand() % (y1 - y0 + 1);
                const float z = depth[size_t(y) * w + x] + (std::rand() % 7 - 3) * 0.01f;
                ASSERT_EQ(cache.pointVisible(x, y, z), bruteVisible(depth, w, h, x, y, z))
                    << w << "x" << h << " at " << x << "," << y << " z " << z;
            }
            // Every pixel of the region's corners and borders, the last row and column included.
            for (int x = x0; x <= x1; ++x)
                for (int y : {y0, y1}) {
                    const float z = depth[size_t(y) * w + x] + 0.005f;
                    ASSERT_EQ(cache.pointVisible(x, y, z), bruteVisible(depth, w, h, x, y, z))
                        << w << "x" << h << " border " << x << "," << y;
                }
            for (int y = y0; y <= y1; ++y)
                for (int x : {x0, x1}) {
                    const float z = depth[size_t(y) * w + x] + 0.005f;
                    ASSERT_EQ(cache.pointVisible(x, y, z), bruteVisible(depth, w, h, x, y, z))
                        << w << "x" << h << " border " << x << "," << y;
                }
        }
    }
}

TEST(DepthTileRender, ViewportBoundsAndExactDepth)
{
    DepthScene scene(48, 40);
    ASSERT_TRUE(scene.ok);
    scene.rect(0, 0, 48, 40, 0.25f);
    const std::vector<float> depth = scene.readAll();
    DepthTileCache cache;
    // The viewport covers only the left 31 columns; the cleared pixels right of it (depth 1.0)
    // belong to no test.
    scene.rect(31, 0, 48, 40, 1.0f);
    cache.setViewport(0, 0, 31, 40);
    cache.setRegion(0, 40, 0, 39);
    EXPECT_EQ(cache.regionMaxX(), 31);
    EXPECT_FALSE(cache.pointVisible(30, 20, 0.5f)); // its right neighbour is outside
    EXPECT_FALSE(cache.pointVisible(31, 20, 0.0f)); // x0 + width is outside
    EXPECT_FALSE(cache.pointVisible(-1, 20, 0.0f));
    EXPECT_FALSE(cache.pointVisible(10, 40, 0.0f));
    EXPECT_TRUE(cache.pointVisible(30, 39, 0.2f));
    // A point exactly on the stored depth is visible; a hair behind it is not.
    const float stored = depth[20 * 48 + 10];
    EXPECT_TRUE(cache.pointVisible(10, 20, stored));
    EXPECT_FALSE(cache.pointVisible(10, 20, stored + 1e-4f));
}

TEST(DepthTileRender, ReadsOnlyTheTilesItNeeds)
{
    DepthScene scene(200, 150);
    ASSERT_TRUE(scene.ok);
    DepthTileCache cache;
    cache.setViewport(0, 0, 200, 150);
    cache.setRegion(50, 120, 40, 100);
    EXPECT_EQ(cache.tileReads(), 0);
    EXPECT_TRUE(cache.pointVisible(60, 50, 0.5f));
    const int first = cache.tileReads();
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 4);
    EXPECT_TRUE(cache.pointVisible(61, 51, 0.5f)); // same tiles
    EXPECT_EQ(cache.tileReads(), first);
    // A new region forgets everything read before.
    cache.setRegion(50, 120, 40, 100);
    EXPECT_EQ(cache.tileReads(), 0);
    EXPECT_TRUE(cache.pointVisible(61, 51, 0.5f));
    EXPECT_GE(cache.tileReads(), 1);
}

namespace {

struct SegmentCase {
    const char* what;
    DepthTileCache::End a, b;
    double maximalError;
    bool found;
    std::vector<float> expected; // parameters, each within tolerance
};

} // namespace

TEST(DepthTileRender, SegmentTestFindsTheVisiblePieces)
{
    // Background at depth 1; an occluder at depth 0.2 over columns 40..59 of a 100 x 100 window.
    DepthScene scene(100, 100);
    ASSERT_TRUE(scene.ok);
    scene.rect(40, 0, 60, 100, 0.2f);
    DepthTileCache cache;
    cache.setViewport(0, 0, 100, 100);
    // Along y = 50 from x = 10 to x = 90, t = (x - 10) / 80.  Through the 3 x 3 neighbourhood the
    // occluder hides x = 41 .. 58.
    const float endFirst = (40.5f - 10) / 80, startSecond = (58.5f - 10) / 80;
    const SegmentCase cases[] = {
        {"hidden in the middle", {10, 50, 0.5f, true}, {90, 50, 0.5f, true}, 4, true,
         {0, endFirst, startSecond, 1}},
        {"fully visible in front", {10, 50, 0.1f, true}, {90, 50, 0.1f, true}, 4, true, {0, 1}},
        {"fully hidden", {42, 20, 0.5f, false}, {57, 80, 0.5f, false}, 4, false, {}},
        {"visible only after the last sample", {45, 50, 0.5f, false}, {75, 50, 0.5f, true}, 100,
         true, {(58.5f - 45) / 30, 1}},
        {"visible start, hidden end", {10, 50, 0.5f, true}, {50, 50, 0.5f, false}, 4, true,
         {0, (40.5f - 10) / 40}},
        {"a step longer than the edge sees only the ends", {10, 50, 0.5f, true},
         {90, 50, 0.5f, true}, 200, true, {0, 1}},
    };
    for (const SegmentCase& c : cases) {
        cache.setRegion(0, 99, 0, 99);
        std::vector<float> intervals;
        const double len = std::hypot(c.b.x - c.a.x, c.b.y - c.a.y);
        EXPECT_EQ(cache.segmentTest(c.a, c.b, len, c.maximalError, intervals), c.found) << c.what;
        ASSERT_EQ(intervals.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < intervals.size(); ++i) {
            EXPECT_NEAR(intervals[i], c.expected[i], 1.5 / len) << c.what << " parameter " << i;
            if (i > 0) {
                EXPECT_LE(intervals[i - 1], intervals[i]) << c.what;
            }
        }
    }
}

TEST(DepthTileRender, SegmentsEnteringFromEachEdgeAreCutAlikeWhereverTheViewportLies)
{
    // A 100 x 80 viewport over a cleared depth buffer, once at the window's corner and once 16
    // pixels into a larger window; segments in front of everything cross each of its four edges
    // from outside.  Pixel columns and rows count the same way on both sides of zero, so both
    // viewports give the same pieces, each starting within about a pixel of the border.
    const int w = 100, h = 80, margin = 16;
    struct Crossing {
        const char* what;
        DepthTileCache::End outer, inner; // in viewport pixels
        double border;                    // where the visible piece starts, as a parameter
    };
    const Crossing crossings[] = {
        {"left", {-40, 30, 0.5f, false}, {60, 30, 0.5f, true}, 0.4},
        {"right", {140, 30, 0.5f, false}, {40, 30, 0.5f, true}, 0.4},
        {"bottom", {30, -37, 0.5f, false}, {30, 43, 0.5f, true}, 37.0 / 80},
        {"top", {30, 117, 0.5f, false}, {30, 37, 0.5f, true}, 37.0 / 80},
        {"left, one pixel out", {-1, 30, 0.5f, false}, {59, 30, 0.5f, true}, 1.0 / 60},
        {"bottom, slanted", {-23, -31, 0.5f, false}, {57, 49, 0.5f, true}, 31.0 / 80},
    };
    for (const Crossing& c : crossings)
        for (const double maximalError : {4.0, 1.0}) {
            std::vector<float> pieces[2];
            for (int placed = 0; placed < 2; ++placed) {
                const int x0 = placed ? margin : 0, y0 = x0;
                DepthScene scene(w + 2 * x0, h + 2 * y0);
                ASSERT_TRUE(scene.ok);
                DepthTileCache cache;
                cache.setViewport(x0, y0, w, h);
                cache.setRegion(x0, x0 + w - 1, y0, y0 + h - 1);
                DepthTileCache::End a = c.outer, b = c.inner;
                a.x += x0;
                b.x += x0;
                a.y += y0;
                b.y += y0;
                const double len = std::hypot(b.x - a.x, b.y - a.y);
                EXPECT_TRUE(cache.segmentTest(a, b, len, maximalError, pieces[placed])) << c.what;
                ASSERT_EQ(pieces[placed].size(), 2u) << c.what << (placed ? ", inside" : "");
                EXPECT_NEAR(pieces[placed][0], c.border, 1.5 / len)
                    << c.what << (placed ? ", inside" : "") << ", step " << maximalError;
                EXPECT_EQ(pieces[placed][1], 1.0f) << c.what;
            }
            EXPECT_NEAR(pieces[0][0], pieces[1][0], 1e-5) << c.what << ", step " << maximalError;
        }
}

TEST(DepthTileRender, SegmentTestStaysBoundedOnHugeAndBrokenInput)
{
    DepthScene scene(64, 64);
    ASSERT_TRUE(scene.ok);
    DepthTileCache cache;
    cache.setViewport(0, 0, 64, 64);
    cache.setRegion(0, 63, 0, 63);
    // An end far outside the window: the visible piece is the part inside it.
    std::vector<float> intervals;
    const DepthTileCache::End far{-4.0e6, 32, 0.5f, false}, inside{32, 32, 0.5f, true};
    EXPECT_TRUE(cache.segmentTest(far, inside, 4.0e6 + 32, 1.0, intervals));
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_NEAR(intervals[0], 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(intervals[1], 1.0f);
    // A zero or broken step takes no samples and still ends.
    intervals.clear();
    EXPECT_TRUE(cache.segmentTest(inside, {40, 32, 0.5f, true}, 8, 0.0, intervals));
    intervals.clear();
    EXPECT_TRUE(cache.segmentTest(inside, {40, 32, 0.5f, true}, 0.0, 4.0, intervals));
    EXPECT_EQ(intervals.size(), 2u);
}

TEST(DepthTileRender, BlockMaximumMatchesAFullReadBackForEachTileSize)
{
    const int sizes[][2] = {{37, 29}, {100, 75}, {70, 90}};
    std::srand(11);
    for (int tile : {16, 32}) {
        for (const auto& size : sizes) {
            const int w = size[0], h = size[1];
            DepthScene scene(w, h);
            ASSERT_TRUE(scene.ok);
            scene.slope();
            scene.rect(w / 4, h / 3, w / 2, h / 2 + 3, 0.05f);
            const std::vector<float> depth = scene.readAll();
            // The largest depth of the 3 x 3 block; pixels outside the window count as 0.
            auto brute = [&](int x, int y) {
                float m = 0.0f;
                for (int py = y - 1; py <= y + 1; ++py)
                    for (int px = x - 1; px <= x + 1; ++px)
                        if (px >= 0 && py >= 0 && px < w && py < h)
                            m = std::max(m, depth[size_t(py) * w + px]);
                return m;
            };
            DepthTileCache cache(tile);
            EXPECT_EQ(cache.tileSize(), tile);
            cache.setViewport(0, 0, w, h);
            for (int region = 0; region < 4; ++region) {
                int x0 = 0, x1 = w - 1, y0 = 0, y1 = h - 1;
                if (region > 0) {
                    x0 = std::rand() % w;
                    x1 = x0 + std::rand() % (w - x0);
                    y0 = std::rand() % h;
                    y1 = y0 + std::rand() % (h - y0);
                }
                cache.setRegion(x0, x1, y0, y1);
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        ASSERT_EQ(cache.blockMaxDepth(x, y), brute(x, y))
                            << "tile " << tile << ", " << w << "x" << h << " at " << x << "," << y;
                // Every tile the tests can touch was read at most once.
                const int across = (cache.regionMaxX() - cache.regionMinX() + 2) / tile + 1;
                const int down = (cache.regionMaxY() - cache.regionMinY() + 2) / tile + 1;
                EXPECT_LE(cache.tileReads(), across * down) << "tile " << tile;
            }
        }
    }
    EXPECT_EQ(DepthTileCache().tileSize(), 16);
}
