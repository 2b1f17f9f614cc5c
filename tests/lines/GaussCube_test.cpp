// The Gauss-map cube: plane cuts, clipping, face coordinates and the cell walk.
#include "CaptureStdout.h"

#include "lines/GaussCube.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Returns a value in [lo, hi], both ends included, because std::rand() / RAND_MAX lies in [0, 1];
// the tests seed std::rand with std::srand first so that every run draws the same sequence.
float uniform(float lo, float hi)
{
    return lo + (hi - lo) * (std::rand() / float(RAND_MAX));
}

// Rejection sampling: a point drawn from the cube [-1, 1]^3 is kept only if it lies inside the
// unit ball and at least 0.1 from the origin. Keeping only ball points makes the directions
// uniform instead of crowding toward the cube corners, and the 0.1 floor keeps the division away
// from near-zero lengths.
SbVec3f randomUnit()
{
    for (;;) {
        SbVec3f v(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        const float l = v.length();
        if (l > 0.1f && l <= 1.0f)
            return v / l;
    }
}

// The cube face a direction points at and the point where it meets the cube.
int cubePoint(const SbVec3f& n, SbVec3f& onCube)
{
    // Dividing by the largest absolute component puts the point on the cube surface, with that
    // coordinate at +1 or -1. For example, n = (0.2, -0.8, 0.4) gives m = 0.8, onCube = (0.25, -1,
    // 0.5) and face 5.
    const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    const float m = std::max(ax, std::max(ay, az));
    onCube = n / m;
    // The face numbers used here are y+ 0, z+ 1, x+ 2, z- 3, x- 4 and y- 5. On ties the y test
    // wins over z, and z wins over x, so (0.5, 0.5, 0) goes to face 0.
    if (m == ay)
        return n[1] > 0 ? 0 : 5;
    if (m == az)
        return n[2] > 0 ? 1 : 3;
    return n[0] > 0 ? 2 : 4;
}

// Projects p onto the line through a and b and clamps t to [0, 1], so points beyond either end are
// measured to the nearer endpoint; a and b must differ, since t divides by the squared length. For
// example, p = (0, 2, 0), a = (-1, 0, 0) and b = (1, 0, 0) give t = 0.5 and a distance of 2.
float distanceToSegment(const SbVec3f& p, const SbVec3f& a, const SbVec3f& b)
{
    const SbVec3f d = b - a;
    float t = d.dot(p - a) / d.dot(d);
    t = std::max(0.0f, std::min(1.0f, t));
    return (a + d * t - p).length();
}

} // namespace

TEST(GaussCube, CutCoversTheGreatCircle)
{
    std::srand(11);
    for (int trial = 0; trial < 200; ++trial) {
        const SbVec3f m = randomUnit();
        GaussCube::Segment seg[6];
        GaussCube::cut(m, seg);
        int nonEmpty = 0;
        for (int f = 0; f < 6; ++f) {
            if (seg[f].empty)
                continue;
            ++nonEmpty;
            EXPECT_NEAR(m.dot(seg[f].a), 0.0f, 1e-5f);
            EXPECT_NEAR(m.dot(seg[f].b), 0.0f, 1e-5f);
        }
        // A plane through the cube centre cuts the cube in either a quadrilateral or a hexagon, so
        // 4 or 6 faces carry a segment.
        EXPECT_TRUE(nonEmpty == 4 || nonEmpty == 6) << nonEmpty;
        // Any normal perpendicular to m lies, on the cube, on the segment of its own face.
        SbVec3f u = m.cross(SbVec3f(0.3f, 0.5f, 0.8f));
        u.normalize();
        const SbVec3f w = m.cross(u);
        for (int i = 0; i < 50; ++i) {
            const float angle = 2 * float(M_PI) * i / 50;
            const SbVec3f n = u * std::cos(angle) + w * std::sin(angle);
            SbVec3f p;
            // Every sampled direction must land on a face whose segment exists and must lie on
            // that segment within 1e-4, which shows the six segments together trace the whole cut.
            const int f = cubePoint(n, p);
            ASSERT_FALSE(seg[f].empty) << "face " << f;
            EXPECT_LT(distanceToSegment(p, seg[f].a, seg[f].b), 1e-4f);
        }
    }
}

TEST(GaussCube, CutThroughCornersAndAlongEdges)
{
    // The plane x = 0 meets faces 0, 1, 3 and 5 through the middle and misses faces 2 and 4.
    GaussCube::Segment seg[6];
    GaussCube::cut(SbVec3f(1, 0, 0), seg);
    EXPECT_TRUE(seg[2].empty);
    EXPECT_TRUE(seg[4].empty);
    for (int f : {0, 1, 3, 5}) {
        ASSERT_FALSE(seg[f].empty) << f;
        // Each of these segments runs through the face centre from one edge midpoint to the
        // opposite one, for example from (0, 1, -1) to (0, 1, 1) on face 0, so its length is 2.
        EXPECT_NEAR((seg[f].a - seg[f].b).length(), 2.0f, 1e-6f) << f;
    }
    // The plane x = y passes through corners c0 ... : no face keeps a zero-length segment.
    GaussCube::cut(SbVec3f(1, -1, 0), seg);
    for (int f = 0; f < 6; ++f) {
        if (!seg[f].empty) {
            EXPECT_GT((seg[f].a - seg[f].b).length(), 1.0f) << f;
        }
    }
}

TEST(GaussCube, ClipKeepsTheNonNegativeSide)
{
    GaussCube::Segment s;
    s.a = SbVec3f(-1, 1, 0);
    s.b = SbVec3f(1, 1, 0);
    s.empty = false;
    GaussCube::Segment keep = s, half = s, none = s, otherHalf = s;
    // Both endpoints give n·p = 1 ≥ 0, so the segment is kept unchanged.
    GaussCube::clip(keep, SbVec3f(0, 1, 0));
    EXPECT_FALSE(keep.empty);
    EXPECT_EQ(keep.a, s.a);
    // a gives -1 and b gives +1, so the crossing point at x = 0 replaces a while b is kept.
    GaussCube::clip(half, SbVec3f(1, 0, 0));
    EXPECT_FALSE(half.empty);
    EXPECT_NEAR(half.a[0], 0.0f, 1e-6f);
    EXPECT_EQ(half.b, s.b);
    GaussCube::clip(otherHalf, SbVec3f(-1, 0, 0));
    EXPECT_EQ(otherHalf.a, s.a);
    EXPECT_NEAR(otherHalf.b[0], 0.0f, 1e-6f);
    // Both endpoints give -1, so nothing lies on the non-negative side and the segment is emptied.
    GaussCube::clip(none, SbVec3f(0, -1, 0));
    EXPECT_TRUE(none.empty);
}

TEST(GaussCube, FaceCoordinatesAndCells)
{
    const SbVec3f p(0.25f, -0.5f, 0.75f);
    // Each face keeps the two coordinates other than its own axis, with no sign flip: faces 0 and
    // 5 keep (x, z), faces 1 and 3 keep (x, y), and faces 2 and 4 keep (y, z).
    EXPECT_EQ(GaussCube::project(0, p), SbVec2f(0.25f, 0.75f));
    EXPECT_EQ(GaussCube::project(1, p), SbVec2f(0.25f, -0.5f));
    EXPECT_EQ(GaussCube::project(2, p), SbVec2f(-0.5f, 0.75f));
    EXPECT_EQ(GaussCube::project(3, p), SbVec2f(0.25f, -0.5f));
    EXPECT_EQ(GaussCube::project(4, p), SbVec2f(-0.5f, 0.75f));
    EXPECT_EQ(GaussCube::project(5, p), SbVec2f(0.25f, 0.75f));
    CaptureStdout capture;
    // An out-of-range face prints an error line to stdout; only that message is checked here, not
    // the value returned.
    GaussCube::project(6, p);
    EXPECT_EQ(capture.stop(), "Error: Cube has only 6 faces\n");
    // By these expectations a face has a 31 × 31 grid over [-1, 1]²: the first coordinate gives
    // the row, the second gives the column, the cell is row·31 + column, and points just outside
    // the square clamp to the border cells.
    EXPECT_EQ(GaussCube::cell(SbVec2f(-1, -1)), 0);
    EXPECT_EQ(GaussCube::cell(SbVec2f(1, 1)), 960);
    EXPECT_EQ(GaussCube::cell(SbVec2f(0, 0)), 15 * 31 + 15);
    EXPECT_EQ(GaussCube::cell(SbVec2f(1.001f, -1.001f)), 30 * 31);
}

TEST(GaussCube, CellWalkMissesNoCellOfTheSegment)
{
    std::srand(5);
    std::vector<int> cells;
    for (int trial = 0; trial < 2000; ++trial) {
        SbVec2f a(uniform(-1, 1), uniform(-1, 1)), b(uniform(-1, 1), uniform(-1, 1));
        // Every fifth trial makes a short, nearly vertical segment and every seventh a horizontal
        // one, because these are the cases where a walk most easily skips a cell; the clamp then
        // pulls b[0] back inside the square.
        if (trial % 5 == 0)
            b[0] = a[0] + uniform(-0.05f, 0.05f); // short and steep ones too
        if (trial % 7 == 0)
            b[1] = a[1];
        b[0] = std::max(-1.0f, std::min(1.0f, b[0]));
        GaussCube::cellWalk(a, b, cells);
        ASSERT_FALSE(cells.empty());
        ASSERT_LE(cells.size(), size_t(GaussCube::cellsPerFace));
        for (int c : cells)
            ASSERT_TRUE(c >= 0 && c < GaussCube::cellsPerFace);
        // Checks the cell of each of 4001 evenly spaced points along the segment against the
        // walk's list.
        for (int i = 0; i <= 4000; ++i) {
            const float t = i / 4000.0f;
            const int c = GaussCube::cell(a + (b - a) * t);
            ASSERT_NE(std::find(cells.begin(), cells.end(), c), cells.end())
                << "trial " << trial << " misses cell " << c << " at t " << t;
        }
        // Not much more than the cells along the segment.
        const int rows = std::abs(GaussCube::row(b) - GaussCube::row(a)) + 1;
        const int cols = std::abs(GaussCube::column(b) - GaussCube::column(a)) + 1;
        EXPECT_LE(int(cells.size()), rows + cols);
    }
}
