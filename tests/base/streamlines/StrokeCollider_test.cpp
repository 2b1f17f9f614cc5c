/*
 * Tests StrokeCollider, which stores stroke segments as flat-ended cylinders of one radius and
 * files them in per-triangle lists. The tests cover point-near checks, ray hits on a cylinder and
 * a sphere, and the segments add keeps or refuses, including extra cross segments at bends. They
 * also check which triangles a segment is registered with, that flooding over model links matches
 * walking half-edges, absorb and clear against the shared segment pool, and the nearest-distance
 * queries against brute-force oracles. The helpers in the anonymous namespaces build segments,
 * measure cylinder depth and pair a flat patch with a collider.
 */
#include "base/streamlines/StrokeCollider.h"

#include "TestSurfaces.h"
#include "base/halfedge/SbHeModelVz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Builds a Segment with its length precomputed and stroke id 0, in the field order p0, p1, length,
// strokeId that the later tests read back.
StrokeCollider::Segment segment(const SbVec3f& p0, const SbVec3f& p1)
{
    return StrokeCollider::Segment{p0, p1, (p1 - p0).length(), 0};
}

// How deep the point lies inside the flat-ended cylinder of radius r about b0-b1 (negative
// outside).
double depthInCylinder(const SbVec3f& p, const SbVec3f& b0, const SbVec3f& b1, double r)
{
    // u is the unit axis, tau the distance along it from b0, and across the distance from the
    // axis. The depth is the smallest of three slacks (radial, past the start, short of the end),
    // so it is positive only inside all three. Example: b0 = origin, b1 = (1,0,0), r = 0.02, p =
    // (0.5,0.01,0) gives min(0.01, 0.5, 0.5) = 0.01.
    const SbVec3f u = (b1 - b0) / (b1 - b0).length();
    const double tau = u.dot(p - b0);
    const double across = (b0 + u * float(tau) - p).length();
    return std::min({r - across, tau, double((b1 - b0).length()) - tau});
}

// The deepest point of the edge a0-a1 in that cylinder (brute force over samples).
double edgeDepth(const SbVec3f& a0, const SbVec3f& a1, const SbVec3f& b0, const SbVec3f& b1, double r)
{
    // Starts far below any real depth so the first sample always wins, then samples 401 points at
    // steps of 1/400. The result is exact only up to that spacing, which is why callers leave a
    // ±0.01 band unchecked.
    double best = -1e30;
    for (int i = 0; i <= 400; ++i)
        best = std::max(best, depthInCylinder(a0 + (a1 - a0) * (i / 400.0f), b0, b1, r));
    return best;
}

} // namespace

TEST(StrokeCollider, IsNearMargins)
{
    // Radius 0.02: the margins are 0.001 on the length and 1e-6 on the squared radius.  They
    // are a twentieth of any radius, so the same strokes at any size are near alike.
    struct Case {
        float radius;
        SbVec3f point;
        bool near;
        const char* what;
    };
    const float r = 0.02f;
    // Worked cases of the twentieth-of-radius margin: at radius 0.2 the length margin is 0.01, so
    // 0.009 past the end is in and 0.011 out. At radius 20 it is 1, and 20.02² exceeds 400 by
    // about 0.8, under the squared margin of 1. At radius 0.001 the squared margin is 2.5e-9,
    // while 0.00101² exceeds 1e-6 by about 2e-8, so that point is out.
    const Case cases[] = {
        {r, SbVec3f(0.5f, r, 0.0f), true, "exactly at the radius (inside by the squared margin)"},
        {r, SbVec3f(0.5f, r + 0.001f, 0.0f), false, "at radius + 0.001"},
        {r, SbVec3f(0.5f, 0.0f, -0.5f * r), true, "inside, off the plane"},
        {r, SbVec3f(1.0005f, 0.01f, 0.0f), true, "beyond the end by 0.0005"},
        {r, SbVec3f(1.002f, 0.01f, 0.0f), false, "beyond the end by 0.002"},
        {r, SbVec3f(-0.0005f, 0.0f, 0.01f), true, "before the start by 0.0005"},
        {r, SbVec3f(-0.002f, 0.0f, 0.0f), false, "before the start by 0.002"},
        {0.001f, SbVec3f(1.0005f, 0.0f, 0.0f), false, "radius 0.001: 0.0005 beyond the end is out"},
        {0.001f, SbVec3f(1.00004f, 0.0f, 0.0f), true, "radius 0.001: 0.00004 beyond the end is in"},
        {0.001f, SbVec3f(0.5f, 0.00101f, 0.0f), false, "radius 0.001: just outside"},
        {0.2f, SbVec3f(1.009f, 0.1f, 0.0f), true, "radius 0.2: 0.009 beyond the end is in"},
        {0.2f, SbVec3f(1.011f, 0.1f, 0.0f), false, "radius 0.2: 0.011 beyond the end is out"},
        {20.0f, SbVec3f(1.9f, 0.0f, 0.0f), true, "radius 20: 0.9 beyond the end is in"},
        {20.0f, SbVec3f(-1.1f, 0.0f, 0.0f), false, "radius 20: 1.1 before the start is out"},
        {20.0f, SbVec3f(0.5f, 20.02f, 0.0f), true, "radius 20: inside by the squared margin"},
        {20.0f, SbVec3f(0.5f, 20.1f, 0.0f), false, "radius 20: outside"},
    };
    // One unit segment along +x serves every case; the collider is rebuilt per case because the
    // radius is fixed at construction.
    const StrokeCollider::Segment s = segment(SbVec3f(0, 0, 0), SbVec3f(1, 0, 0));
    for (const Case& c : cases) {
        const StrokeCollider collider(c.radius);
        EXPECT_EQ(collider.isNear(c.point, s), c.near) << c.what;
    }
}

TEST(StrokeCollider, RayCylinder)
{
    struct Case {
        SbVec3f origin, direction;
        bool hit;
        float t;
        SbVec3f normal;
        const char* what;
    };
    const float r = 0.1f;
    // Radius 0.1 about the unit x segment. Off-centre: at z = 0.06 the side is met at y =
    // -sqrt(0.01 - 0.0036) = -0.08, so t = 0.92 and the normal is (0, -0.08, 0.06)/0.1. As the
    // cases expect, a ray starting on the axis or inside the cylinder reports no hit, whatever its
    // direction.
    const Case cases[] = {
        {SbVec3f(0.5f, -1, 0), SbVec3f(0, 1, 0), true, 0.9f, SbVec3f(0, -1, 0), "side, head-on"},
        {SbVec3f(0.5f, -1, 0.06f), SbVec3f(0, 1, 0), true, 1.0f - 0.08f, SbVec3f(0, -0.8f, 0.6f), "side, off-centre"},
        {SbVec3f(-1, 0.05f, 0), SbVec3f(1, 0, 0), true, 1.0f, SbVec3f(-1, 0, 0), "start cap"},
        {SbVec3f(2, 0, 0.05f), SbVec3f(-1, 0, 0), true, 1.0f, SbVec3f(1, 0, 0), "end cap"},
        {SbVec3f(1.5f, -1, 0), SbVec3f(0, 1, 0), false, 0, SbVec3f(), "passing beyond the end"},
        {SbVec3f(0.5f, -1, 0.2f), SbVec3f(0, 1, 0), false, 0, SbVec3f(), "passing above"},
        {SbVec3f(0.5f, 1, 0), SbVec3f(0, 1, 0), false, 0, SbVec3f(), "moving away"},
        {SbVec3f(0.5f, 0, 0), SbVec3f(0, 1, 0), false, 0, SbVec3f(), "starting on the axis, across"},
        {SbVec3f(0.5f, 0, 0), SbVec3f(1, 0, 0), false, 0, SbVec3f(), "starting on the axis, along"},
        {SbVec3f(0.5f, 0.05f, 0), SbVec3f(0.6f, 0.8f, 0), false, 0, SbVec3f(), "starting inside"},
    };
    const StrokeCollider collider(r);
    const StrokeCollider::Segment s = segment(SbVec3f(0, 0, 0), SbVec3f(1, 0, 0));
    for (const Case& c : cases) {
        // t is preset to -1 and is compared only on a hit, so a miss may leave t and n untouched.
        float t = -1;
        SbVec3f n;
        ASSERT_EQ(collider.rayCylinder(c.origin, c.direction, s, t, n), c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_NEAR(t, c.t, 1e-5f) << c.what;
        EXPECT_LT((n - c.normal).length(), 1e-5f) << c.what;
    }
}

TEST(StrokeCollider, AddWithCrossSegmentsAtBends)
{
    const float r = 0.02f;
    struct Case {
        SbVec3f prev;
        bool cross;
        float crossLength;
        const char* what;
    };
    // prev is the point before the joint at the origin, so e = prev/|prev| points back along the
    // previous step and d = (1,0,0). The cross length is (1 + d.e)|e - d| r. Straight on gives d.e
    // = -1 and length 0. A cross is made only while |d.e| stays at or below 0.999: the nearly
    // straight case has d.e ≈ -0.99955, and folding back has ≈ 0.99955.
    const Case cases[] = {
        {SbVec3f(0, -1, 0), true, 1.41421356f * r, "right angle: about 1.414 x radius"},
        {SbVec3f(-1, 0, 0), false, 0, "straight on"},
        {SbVec3f(-1, 0.03f, 0), false, 0, "nearly straight (|cos| > 0.999)"},
        {SbVec3f(1, 0.03f, 0), false, 0, "folding back"},
        // (1 + d.e) |e - d| radius with d.e = -0.7071 and |e - d| = 1.8478
        {SbVec3f(-1, 1, 0), true, 0.2928932f * 1.8477591f * r, "45 degrees off straight"},
    };
    for (const Case& c : cases) {
        StrokeCollider collider(r);
        collider.add(nullptr, nullptr, SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), 7, &c.prev);
        // The step itself is owned first, and any cross segment second; both carry the stroke id
        // given to add.
        ASSERT_EQ(collider.ownedSegments.size(), c.cross ? 2u : 1u) << c.what;
        EXPECT_EQ(collider.ownedSegments[0]->strokeId, 7);
        EXPECT_FLOAT_EQ(collider.ownedSegments[0]->length, 1.0f);
        if (!c.cross)
            continue;
        const StrokeCollider::Segment& x = *collider.ownedSegments[1];
        EXPECT_EQ(x.strokeId, 7);
        EXPECT_NEAR(x.length, c.crossLength, 1e-5f) << c.what;
        // Centred on the joint, along the bisector of the previous direction and the reversed next.
        EXPECT_LT(((x.p0 + x.p1) * 0.5f).length(), 1e-6f) << c.what;
        const SbVec3f e = c.prev / c.prev.length();
        SbVec3f bisector = e + SbVec3f(-1, 0, 0);
        bisector.normalize();
        // The cross segment must be parallel to the bisector, in either direction, hence the
        // absolute cosine compared with 1.
        EXPECT_NEAR(std::fabs((x.p1 - x.p0).dot(bisector)) / x.length, 1.0f, 1e-5f) << c.what;
    }
    // Steps shorter than the tolerance are not kept: 0.001 at radius 0.02, a twentieth of
    // smaller radii.
    StrokeCollider normal(r), small(0.001f);
    // add reports whether it kept a segment. 0.0009 is under the 0.001 tolerance at radius 0.02,
    // but over the 0.00005 tolerance at radius 0.001.
    EXPECT_FALSE(normal.add(nullptr, nullptr, SbVec3f(0, 0, 0), SbVec3f(0.0009f, 0, 0), 0));
    EXPECT_TRUE(small.add(nullptr, nullptr, SbVec3f(0, 0, 0), SbVec3f(0.0009f, 0, 0), 0));
    EXPECT_TRUE(normal.ownedSegments.empty());
    EXPECT_EQ(small.ownedSegments.size(), 1u);
    // Strokes traced in shorter steps keep shorter segments; a segment kept however short is
    // refused only at length 0.
    StrokeCollider stepped(r, 0.0002f);
    // The second constructor argument lowers the shortest kept length to min(0.0002, 0.001) =
    // 0.0002; a larger value such as 0.5 leaves the radius tolerance 0.001 in force.
    EXPECT_FLOAT_EQ(stepped.shortestSegment(), 0.0002f);
    EXPECT_FLOAT_EQ(StrokeCollider(r, 0.5f).shortestSegment(), 0.001f);
    EXPECT_TRUE(stepped.add(nullptr, nullptr, SbVec3f(0, 0, 0), SbVec3f(0.0005f, 0, 0), 0));
    EXPECT_FALSE(stepped.add(nullptr, nullptr, SbVec3f(0, 0, 0), SbVec3f(0.0001f, 0, 0), 0));
    // The last argument true keeps a 0.0001 step that the tolerance would refuse, but a
    // zero-length step is still refused.
    EXPECT_TRUE(normal.add(nullptr, nullptr, SbVec3f(0, 0, 0), SbVec3f(0.0001f, 0, 0), 0, nullptr, true));
    EXPECT_FALSE(normal.add(nullptr, nullptr, SbVec3f(1, 0, 0), SbVec3f(1, 0, 0), 0, nullptr, true));
    EXPECT_EQ(stepped.ownedSegments.size(), 1u);
    EXPECT_EQ(normal.ownedSegments.size(), 1u);
}

TEST(StrokeCollider, RegistersWithEveryTriangleWithinTheRadius)
{
    SbHeModelVz model;
    // The flood is started from the triangle holding p1; when p1 falls on a shared edge, the last
    // matching triangle is used.
    testsurfaces::flatPatch(model, 12);
    const float r = 1.3f;
    StrokeCollider collider(r);
    const SbVec3f p0(3.3f, 4.2f, 0), p1(7.6f, 6.1f, 0);
    // The triangle holding p1 starts the flood.
    const HeTriangle* start = nullptr;
    for (const HeTriangle* t : model.triangles) {
        float s, u;
        t->pointParameters(p1, s, u);
        if (s >= 0 && u >= 0 && s + u <= 1)
            start = t;
    }
    ASSERT_NE(start, nullptr);
    // The first triangle argument is null and the second is the one holding p1.
    collider.add(nullptr, start, p0, p1, 3);
    ASSERT_EQ(collider.ownedSegments.size(), 1u);
    // Registered exactly where the triangle's edges reach into the cylinder (up to sampling).
    int registered = 0;
    for (const HeTriangle* t : model.triangles) {
        double depth = -1e30;
        for (int k = 0; k < 3; ++k)
            depth = std::max(depth, edgeDepth(t->v[k]->position, t->v[(k + 1) % 3]->position, p0, p1, r));
        const StrokeCollider::SegmentList* list = collider.cell(t);
        registered += list ? 1 : 0;
        // Only triangles clearly inside (above 0.01) or clearly outside (below -0.01) are checked,
        // since edgeDepth is accurate only up to its sampling. The start triangle is exempt from
        // the outside check.
        if (depth > 0.01) {
            ASSERT_NE(list, nullptr) << "triangle " << t->index << " at depth " << depth;
            EXPECT_EQ(list->front(), collider.ownedSegments[0]);
        } else if (depth < -0.01 && t != start) {
            EXPECT_EQ(list, nullptr) << "triangle " << t->index << " at depth " << depth;
        }
    }
    // More than 20 registered triangles shows that the flood spread beyond the neighbourhood of
    // the start.
    EXPECT_GT(registered, 20);
    // The axis runs along (4.3, 1.9), of length about 4.70. The offset (-0.5, 0.9) lies about 1.03
    // from the axis and 0.09 back from p1, inside radius 1.3. The offset (-0.5, 2.0) lies about
    // 2.03 off, outside it.
    EXPECT_TRUE(collider.nearAny(p1 + SbVec3f(-0.5f, 0.9f, 0), start));
    EXPECT_FALSE(collider.nearAny(p1 + SbVec3f(-0.5f, 2.0f, 0), start));
    EXPECT_FALSE(collider.nearAny(p1 + SbVec3f(-0.5f, 0.9f, 0), model.triangles[0])); // no list there
}

TEST(StrokeCollider, FloodOverTheModelLinksRegistersAsTheWalkOverTheHalfEdges)
{
    // Random segments on a curved, irregular model and on a flat one with borders: the collider
    // told the model lists every triangle's segments exactly as the one walking half-edges does,
    // also when its segments go into another collider's lists.
    SbHeModelVz torus, patch;
    // walked never gets a model, so it serves as the half-edge walk reference. linked floods over
    // the model links. sharing files its segments into linkedShared's lists under id 7, so
    // linkedShared holds segments it does not own.
    testsurfaces::jitteredTorus(torus, 2.0, 0.5, 24, 12);
    testsurfaces::flatPatch(patch, 9);
    for (const SbHeModelVz* model : {&torus, &patch}) {
        ASSERT_TRUE(model->hasLinks());
        const float extent = (model->bounds.max - model->bounds.min).length();
        for (const float r : {0.05f * extent, 0.2f * extent}) {
            StrokeCollider walked(r), linked(r), linkedShared(r), sharing(r);
            linked.setModel(model);
            linkedShared.setModel(model);
            sharing.setModel(model);
            sharing.registerWith(&linkedShared, 7);
            // The fixed seed keeps the 40 random segments the same on every run.
            std::mt19937 random(5);
            std::uniform_int_distribution<std::size_t> pick(0, model->triangles.size() - 1);
            std::uniform_real_distribution<float> weight(0.05f, 0.95f);
            for (int n = 0; n < 40; ++n) {
                const HeTriangle* a = model->triangles[pick(random)];
                const HeTriangle* b = model->triangles[pick(random)];
                // A point inside each triangle, the second near the first for short segments.
                const auto inside = [&](const HeTriangle* t) {
                    // Each weight lies in [0.025, 0.475], so all three barycentric weights are
                    // positive and the point lies strictly inside the triangle.
                    const float w1 = weight(random) * 0.5f, w2 = weight(random) * 0.5f;
                    return t->v[0]->position * (1 - w1 - w2) + t->v[1]->position * w1 + t->v[2]->position * w2;
                };
                const SbVec3f p0 = inside(a);
                // Odd n spans between the two random triangles; even n goes only a tenth of the
                // way, to cover short segments.
                const SbVec3f p1 = n % 2 ? inside(b) : p0 + (inside(b) - p0) * 0.1f;
                // The previous point continues the segment backwards but is lifted along z by 0.3
                // r, so the joint is not exactly straight.
                const SbVec3f prev = p0 + (p0 - p1) * 0.5f + SbVec3f(0.0f, 0.0f, 0.3f * r);
                walked.add(a, b, p0, p1, 7, &prev);
                linked.add(a, b, p0, p1, 7, &prev);
                sharing.add(a, b, p0, p1, 7, &prev);
            }
            for (const HeTriangle* t : model->triangles) {
                const StrokeCollider::SegmentList* w = walked.cell(t);
                for (const StrokeCollider* other : {&linked, &linkedShared}) {
                    const StrokeCollider::SegmentList* l = other->cell(t);
                    ASSERT_EQ(w != nullptr, l != nullptr) << "triangle " << t->index << " radius " << r;
                    if (!w)
                        continue;
                    ASSERT_EQ(w->size(), l->size()) << "triangle " << t->index << " radius " << r;
                    // Segment pointers differ between colliders, so segments are matched by their
                    // index among the owner's ownedSegments. For linkedShared the owner is
                    // sharing.
                    const StrokeCollider& owner = other == &linked ? linked : sharing;
                    for (std::size_t i = 0; i < w->size(); ++i) {
                        // The same segment: the same position among each collider's own.
                        const auto at = [](const StrokeCollider& c, const StrokeCollider::Segment* s) {
                            return std::find(c.ownedSegments.begin(), c.ownedSegments.end(), s) -
                                   c.ownedSegments.begin();
                        };
                        EXPECT_EQ(at(walked, (*w)[i]), at(owner, (*l)[i]));
                    }
                }
            }
            // More than 40 cells in walked shows that the 40 segments reached many triangles.
            EXPECT_GT(walked.cells.size(), 40u);
            // Ends the registration made above, with null and -1, before these colliders leave
            // scope.
            sharing.registerWith(nullptr, -1);
        }
    }
}

TEST(StrokeCollider, AbsorbKeepsTheOlderSegmentsFirstAndClearReturnsThemAll)
{
    SbHeModelVz model;
    testsurfaces::flatPatch(model, 3);
    const HeTriangle* a = model.triangles[0];
    const HeTriangle* b = model.triangles[5];
    // segPool is static and shared by every collider, so counts are taken relative to its live
    // count before the test.
    const int liveBefore = StrokeCollider::segPool.live();
    {
        StrokeCollider strokes(0.1f), own(0.1f);
        strokes.add(a, a, SbVec3f(0.2f, 0.1f, 0), SbVec3f(0.6f, 0.1f, 0), 0);
        own.add(a, a, SbVec3f(0.3f, 0.05f, 0), SbVec3f(0.7f, 0.15f, 0), 1);
        own.add(b, b, SbVec3f(1.5f, 1.2f, 0), SbVec3f(1.5f, 1.8f, 0), 1);
        const StrokeCollider::Segment* older = strokes.cell(a)->front();
        const StrokeCollider::Segment* newer = own.cell(a)->front();
        ASSERT_EQ(strokes.cell(b), nullptr);
        // After absorb, own is empty, strokes owns all three segments, and in the shared triangle
        // a the older segment stays ahead of the newer one.
        strokes.absorb(own);
        EXPECT_TRUE(own.ownedSegments.empty());
        EXPECT_TRUE(own.cells.empty());
        ASSERT_EQ(strokes.ownedSegments.size(), 3u);
        ASSERT_GE(strokes.cell(a)->size(), 2u);
        EXPECT_EQ(strokes.cell(a)->front(), older);
        EXPECT_NE(std::find(strokes.cell(a)->begin(), strokes.cell(a)->end(), newer), strokes.cell(a)->end());
        EXPECT_LT(std::find(strokes.cell(a)->begin(), strokes.cell(a)->end(), older),
                  std::find(strokes.cell(a)->begin(), strokes.cell(a)->end(), newer));
        ASSERT_NE(strokes.cell(b), nullptr);
        // The three adds made three segments in total, and clear returns all of them to the pool.
        // Destroying the colliders at the end of the block leaves the count unchanged.
        EXPECT_EQ(StrokeCollider::segPool.live(), liveBefore + 3);
        strokes.clear();
        EXPECT_EQ(StrokeCollider::segPool.live(), liveBefore);
        EXPECT_TRUE(strokes.cells.empty());
    }
    EXPECT_EQ(StrokeCollider::segPool.live(), liveBefore);
}

TEST(StrokeCollider, RaySphere)
{
    struct Case {
        SbVec3f origin, direction;
        bool hit;
        float t;
        const char* what;
    };
    // Unit sphere at the origin with unit directions, so t is a distance. The first crossing ahead
    // is expected: the entry from outside, the exit from inside. Off-centre at y = 0.6 enters at x
    // = -0.8, so t = 1.2; grazing at y = 1 touches at x = 0, so t = 2.
    const Case cases[] = {
        {SbVec3f(-2, 0, 0), SbVec3f(1, 0, 0), true, 1.0f, "outside, head-on: the entry point"},
        {SbVec3f(-2, 0.6f, 0), SbVec3f(1, 0, 0), true, 1.2f, "outside, off-centre"},
        {SbVec3f(-2, 1, 0), SbVec3f(1, 0, 0), true, 2.0f, "grazing"},
        {SbVec3f(0, 0, 0), SbVec3f(0, 1, 0), true, 1.0f, "at the centre: the exit point"},
        {SbVec3f(0.5f, 0, 0), SbVec3f(1, 0, 0), true, 0.5f, "inside, heading away from the centre"},
        {SbVec3f(2, 0, 0), SbVec3f(1, 0, 0), false, 0, "outside, the sphere behind"},
        {SbVec3f(-2, 1.5f, 0), SbVec3f(1, 0, 0), false, 0, "passing by"},
    };
    for (const Case& c : cases) {
        float t = -1;
        ASSERT_EQ(StrokeCollider::raySphere(c.origin, c.direction, SbVec3f(0, 0, 0), 1.0f, t), c.hit) << c.what;
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-6f) << c.what;
        }
    }
}

namespace {

// A flat patch of unit cells in z = 0 (normal +z) with a stroke collider over it.
struct PatchStrokes {
    SbHeModelVz model;
    StrokeCollider collider;
    // n is passed to testsurfaces::flatPatch; the collider radius is fixed here for the whole
    // patch.
    explicit PatchStrokes(float radius, int n = 12) : collider(radius) { testsurfaces::flatPatch(model, n); }

    const HeTriangle* at(const SbVec3f& p) const
    {
        for (const HeTriangle* t : model.triangles) {
            float s, u;
            t->pointParameters(p, s, u);
            // Returns the first triangle whose barycentric coordinates hold p within 1e-6, so
            // points on shared edges go to the earlier triangle, and points off the patch give
            // null.
            if (s >= -1e-6f && u >= -1e-6f && s + u <= 1 + 1e-6f)
                return t;
        }
        return nullptr;
    }
    // Looks up the triangles of both endpoints, so an endpoint off the patch passes null.
    void add(const SbVec3f& p0, const SbVec3f& p1, int32_t id) { collider.add(at(p0), at(p1), p0, p1, id); }
};

} // namespace

TEST(StrokeCollider, NearestDistanceSearchesAgreeWithBruteForce)
{
    // Random segments of five strokes over the patch, queried at random points; the oracle looks
    // at every segment, in two dimensions (the plane across the stroke meets the patch in a line).
    PatchStrokes patch(0.5f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0.5f, 10.5f), angle(0.0f, 6.2831853f);
    struct Seg {
        SbVec3f p0, p1;
        int32_t id;
    };
    std::vector<Seg> segs;
    for (int i = 0; i < 60; ++i) {
        const SbVec3f p0(coordinate(random), coordinate(random), 0);
        const float a = angle(random);
        const SbVec3f p1 = p0 + SbVec3f(std::cos(a), std::sin(a), 0) * 0.7f;
        // Segments of length 0.7 whose end falls off the patch are dropped, keeping both triangles
        // non-null.
        if (!patch.at(p1))
            continue;
        segs.push_back({p0, p1, int32_t(i % 5)});
        patch.add(p0, p1, segs.back().id);
    }
    const float r = 0.8f;
    int sphereHits = 0, planeHits = 0, averageHits = 0;
    for (int q = 0; q < 300; ++q) {
        const SbVec3f P(coordinate(random), coordinate(random), 0);
        const float a = angle(random);
        const SbVec3f t(std::cos(a), std::sin(a), 0);
        const SbVec3f side = t.cross(SbVec3f(0, 0, 1));
        // k cycles 0 to 5 as the query's own stroke id. Sphere and plane count only strokes below
        // k, so k = 0 expects the radius. The average counts every stroke but k.
        const int32_t k = q % 6;
        // Every oracle starts at r, so an empty neighbourhood yields r, and one empty side of the
        // average counts as r.
        double sphere = r, plane = r, left = r, right = r;
        for (const Seg& s : segs) {
            // Sphere: the nearest point of the segment, by sampling it finely.
            if (s.id < k)
                for (int i = 0; i <= 2000; ++i)
                    sphere = std::min(sphere, double((s.p0 + (s.p1 - s.p0) * (i / 2000.0f) - P).length()));
            // Plane: where the segment crosses the line through P across t.
            const SbVec3f e = s.p1 - s.p0;
            const double across = e.dot(t);
            // Segments nearly parallel to the cutting line are skipped, since f would be unstable.
            if (std::fabs(across) < 1e-3)
                continue;
            const double f = (P - s.p0).dot(t) / across;
            if (f < 0 || f > 1)
                continue;
            const SbVec3f X = s.p0 + e * float(f);
            const double d = (X - P).length();
            if (s.id < k)
                plane = std::min(plane, d);
            if (s.id != k) {
                // side = t × z splits the cutting line into two halves; the nearest crossing on
                // each side is kept separately.
                double& nearest = side.dot(X - P) < 0 ? left : right;
                nearest = std::min(nearest, d);
            }
        }
        const HeTriangle* T = patch.at(P);
        ASSERT_NE(T, nullptr);
        // The 2e-3 tolerance covers the sphere oracle's 2000-sample spacing of 0.00035 along a 0.7
        // segment.
        EXPECT_NEAR(patch.collider.nearestDistanceSphere(T, P, r, k), sphere, 2e-3) << "query " << q;
        EXPECT_NEAR(patch.collider.nearestDistancePlane(T, P, t, r, k), plane, 2e-3) << "query " << q;
        EXPECT_NEAR(patch.collider.nearestDistancePlaneAverage(T, P, t, r, k), (left + right) / 2, 2e-3)
            << "query " << q;
        sphereHits += sphere < r ? 1 : 0;
        planeHits += plane < r ? 1 : 0;
        averageHits += left < r && right < r ? 1 : 0;
    }
    // The random scene exercises every measure, not only its empty case.
    EXPECT_GT(sphereHits, 30);
    EXPECT_GT(planeHits, 20);
    EXPECT_GT(averageHits, 5);
}

TEST(StrokeCollider, PlaneMeasuresAtTheirMargins)
{
    // The stroke at P = (5.5, 5.5) runs along +x: its plane is x = 5.5, its left side +y.  Radius
    // 0.1: the margins are 0.001.
    const SbVec3f P(5.5f, 5.5f, 0), t(1, 0, 0);
    const float r = 1.0f;
    struct Case {
        SbVec3f p0, p1;
        int32_t id;
        float plane, average; // from stroke 1's vertex P
        const char* what;
    };
    // Query radius 1 and query stroke 1; the collider radius is 0.1. A segment at y = 5.8 crosses
    // x = 5.5 at distance 0.3, and the empty right side adds r to the average. As the cases
    // expect, an end 0.0005 short of the plane still counts as a crossing, while 0.002 short does
    // not. A segment lying in the plane measures from its nearest point, 0.4.
    const Case cases[] = {
        {SbVec3f(5.3f, 5.8f, 0), SbVec3f(5.7f, 5.8f, 0), 0, 0.3f, (0.3f + r) / 2, "crossing on the left"},
        {SbVec3f(5.3f, 5.2f, 0), SbVec3f(5.7f, 5.2f, 0), 0, 0.3f, (0.3f + r) / 2, "crossing on the right"},
        {SbVec3f(5.0f, 5.51f, 0), SbVec3f(5.498f, 5.51f, 0), 0, r, r, "ending 0.002 before the plane, however close"},
        {SbVec3f(5.0f, 5.7f, 0), SbVec3f(5.4995f, 5.7f, 0), 0, 0.2f, (0.2f + r) / 2, "ending 0.0005 before it"},
        {SbVec3f(5.5f, 5.9f, 0), SbVec3f(5.5f, 7.0f, 0), 0, 0.4f, (0.4f + r) / 2, "lying in the plane"},
        {SbVec3f(5.51f, 5.9f, 0), SbVec3f(5.51f, 7.0f, 0), 0, r, r, "parallel, 0.01 off the plane"},
        {SbVec3f(5.3f, 5.8f, 0), SbVec3f(5.7f, 5.8f, 0), 1, r, r, "the vertex's own stroke"},
        {SbVec3f(5.3f, 5.8f, 0), SbVec3f(5.7f, 5.8f, 0), 2, r, (0.3f + r) / 2, "a later stroke: only the average"},
    };
    for (const Case& c : cases) {
        PatchStrokes patch(0.1f);
        patch.add(c.p0, c.p1, c.id);
        const HeTriangle* T = patch.at(P);
        EXPECT_NEAR(patch.collider.nearestDistancePlane(T, P, t, r, 1), c.plane, 1e-5f) << c.what;
        EXPECT_NEAR(patch.collider.nearestDistancePlaneAverage(T, P, t, r, 1), c.average, 1e-5f) << c.what;
    }
    // Neighbours on both sides: the mean of the nearest of each side.
    PatchStrokes both(0.1f);
    // Left crossings at 0.3 (stroke 0) and 0.2 (stroke 3, later but still counted in the average),
    // right at 0.4 (stroke 2). The mean of the nearest per side is (0.2 + 0.4)/2 = 0.3.
    both.add(SbVec3f(5.3f, 5.8f, 0), SbVec3f(5.7f, 5.8f, 0), 0);
    both.add(SbVec3f(5.3f, 5.7f, 0), SbVec3f(5.7f, 5.7f, 0), 3);
    both.add(SbVec3f(5.3f, 5.1f, 0), SbVec3f(5.7f, 5.1f, 0), 2);
    EXPECT_NEAR(both.collider.nearestDistancePlaneAverage(both.at(P), P, t, r, 1), (0.2f + 0.4f) / 2, 1e-5f);
    // Nothing within the radius, and no triangle to start from: the radius.
    EXPECT_EQ(both.collider.nearestDistanceSphere(both.at(P), SbVec3f(1, 1, 0), 0.5f, 9), 0.5f);
    EXPECT_EQ(both.collider.nearestDistancePlaneAverage(nullptr, P, t, r, 1), r);
}
