// Loop and modified Butterfly subdivision: counts, positions on regular solids and the cube,
// creases and borders, dividing without smoothing, partial splits on faces marked by hand.
#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/subdivision/SbWESubdivisionScheme.h"

#include "StripModel.h"
#include "WingedEdgeChecker.h"
#include "WingedEdgeQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace SbWESubdivisionScheme;

namespace {

WingedEdgeChecker::Options stepOptions()
{
    WingedEdgeChecker::Options o;
    o.idsArePositions = true;
    o.faceNormals = false; // new triangles carry their parent's normal until the driver's end
    return o;
}

bool hasPattern(const SbVec3f& p, std::array<float, 3> expected, float eps = 1e-5f)
{
    std::array<float, 3> a = {std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])};
    std::sort(a.begin(), a.end());
    std::sort(expected.begin(), expected.end());
    for (int c = 0; c < 3; ++c)
        if (std::fabs(a[c] - expected[c]) > eps)
            return false;
    return true;
}

std::vector<SbVec3f> initialPositions(const SbWingedEdge& mesh)
{
    std::vector<SbVec3f> out;
    for (const SbWEVertex& v : mesh.objects.front().vertices)
        out.push_back(v.position);
    return out;
}

float largestCoordinate(const SbVec3f& p)
{
    return std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
}

} // namespace

TEST(SbWETriangleSubdivision, RegularSolids)
{
    // Corners (the first vertices) and edge points (the rest), as absolute sorted coordinates.
    struct Case {
        const char* name;
        StripModel model;
        std::int32_t scheme;
        MeshCounts after;
        float corner;                  // factor of the initial position
        std::array<float, 3> edgePoint; // up to sign and order
    };
    const Case cases[] = {
        {"Loop tetrahedron", StripModel::tetrahedron(), LOOP, {10, 24, 16}, 0.25f, {0.5f, 0, 0}},
        {"Loop octahedron", StripModel::octahedron(), LOOP, {18, 48, 32}, 0.515625f, {0.375f, 0.375f, 0}},
        {"Butterfly tetrahedron", StripModel::tetrahedron(), BUTTERFLY, {10, 24, 16}, 1.0f, {4.0f / 3, 0, 0}},
        {"Butterfly octahedron", StripModel::octahedron(), BUTTERFLY, {18, 48, 32}, 1.0f, {0.625f, 0.625f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SbWingedEdge mesh;
        c.model.buildInto(mesh);
        const std::vector<SbVec3f> before = initialPositions(mesh);
        mesh.subdivide(c.scheme, 1);
        EXPECT_EQ(counts(mesh), c.after);
        EXPECT_TRUE(WingedEdgeChecker::check(mesh));
        std::size_t i = 0;
        for (const SbWEVertex& v : mesh.objects.front().vertices) {
            if (i < before.size())
                EXPECT_TRUE(near(v.position, before[i] * c.corner)) << "corner " << i;
            else
                EXPECT_TRUE(hasPattern(v.position, c.edgePoint)) << "edge point " << i;
            ++i;
        }
    }
    // The corner normals of the Loop tetrahedron: the mean of the three corner triangles' normals.
    SbWingedEdge mesh;
    StripModel::tetrahedron().buildInto(mesh);
    mesh.objects.front().subdivideLoop(1);
    for (const SbWEVertex& v : mesh.objects.front().vertices) {
        if (v.id >= 4)
            break;
        EXPECT_TRUE(hasPattern(v.normal, {0.471405f, 0.471405f, 0.471405f})) << v.id;
    }
}

TEST(SbWETriangleSubdivision, LoopOnTheCube)
{
    SbWingedEdge mesh;
    StripModel::cubeStrips().buildInto(mesh);
    SbWEObject& o = mesh.objects.front();
    o.subdivisionStep(LOOP, true, false);
    EXPECT_EQ(counts(mesh), (MeshCounts{26, 72, 48}));
    EXPECT_TRUE(WingedEdgeChecker::check(mesh, stepOptions()));
    EXPECT_TRUE(near(o.vertices.front().position, SbVec3f(-0.625f, -0.625f, -0.625f)));
    const SbWEVertex* corner = nullptr; // the point that was (-1, -1, 1): id 1
    for (const SbWEVertex& v : o.vertices)
        if (v.id == 2)
            corner = &v;
    ASSERT_TRUE(corner);
    EXPECT_TRUE(near(corner->position, SbVec3f(-0.663627f, -0.663627f, 0.495441f)));

    o.subdivisionStep(LOOP, true, false);
    EXPECT_EQ(counts(mesh), (MeshCounts{98, 288, 192}));
    EXPECT_TRUE(WingedEdgeChecker::check(mesh, stepOptions()));
}

TEST(SbWETriangleSubdivision, IdsFollowTheSplit)
{
    SbWingedEdge mesh;
    StripModel::tetrahedron().buildInto(mesh);
    SbWEObject& o = mesh.objects.front();
    o.subdivisionStep(BUTTERFLY, true, false);
    // Edge points in edge order; second halves, then three inner edges per face; three corner
    // triangles per face, the face itself keeping the middle one.
    for (const SbWEEdge& e : o.edges) {
        if (e.id < 6)
            EXPECT_EQ(e.vertex2->id, 4 + e.id);
        else if (e.id < 12)
            EXPECT_EQ(e.vertex1->id, 4 + e.id - 6);
        else
            EXPECT_TRUE(e.vertex1->id >= 4 && e.vertex2->id >= 4) << "inner edge " << e.id;
    }
    auto f = o.faces.begin();
    for (int i = 0; i < 4; ++i, ++f) {
        const std::vector<int> ring = ringIds(*f);
        EXPECT_TRUE(std::all_of(ring.begin(), ring.end(), [](int id) { return id >= 4; })) << "middle " << i;
    }
    for (int i = 0; f != o.faces.end(); ++f, ++i) {
        const std::vector<int> ring = ringIds(*f);
        EXPECT_LT(ring[0], 4) << "corner triangle " << i << " starts at its tip";
        EXPECT_EQ(f->id, 4 + i);
    }
}

TEST(SbWETriangleSubdivision, SquareOfTwoTrianglesInOrder)
{
    SbWingedEdge mesh;
    StripModel::square().buildInto(mesh);
    mesh.objects.front().subdivideLoop(1);
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    std::vector<SbVec3f> points = initialPositions(mesh);
    ASSERT_EQ(points.size(), 9u);
    EXPECT_TRUE(near(points.front(), SbVec3f(0.125f, 0.125f, 0)));
    EXPECT_TRUE(near(points.back(), SbVec3f(1, 0.5f, 0)));
    // Border vertices by 3/4 P + 1/8 (q1 + q2); the diagonal's ends have three edges, two of
    // them border edges.  Border edge points at midpoints; the diagonal by 3/8 and 1/8.
    const SbVec3f expected[] = {SbVec3f(0.125f, 0.125f, 0), SbVec3f(0.875f, 0.125f, 0),
                                SbVec3f(0.125f, 0.875f, 0), SbVec3f(0.875f, 0.875f, 0),
                                SbVec3f(0.5f, 0, 0),        SbVec3f(0, 0.5f, 0),
                                SbVec3f(0.5f, 0.5f, 0),     SbVec3f(0.5f, 1, 0),
                                SbVec3f(1, 0.5f, 0)};
    for (const SbVec3f& p : expected)
        EXPECT_TRUE(std::any_of(points.begin(), points.end(), [&](const SbVec3f& q) { return near(p, q); }))
            << p[0] << " " << p[1];

    // A vertex with three crease edges stays: mark the diagonal sharp.
    SbWingedEdge creased;
    StripModel::square().buildInto(creased);
    for (SbWEEdge& e : creased.objects.front().edges)
        if (!e.isBorder())
            e.flags |= SbWEEdgeFlags::SHARP;
    creased.objects.front().subdivisionStep(LOOP, true, false);
    const std::vector<SbVec3f> after = initialPositions(creased);
    EXPECT_TRUE(near(after[1], SbVec3f(1, 0, 0)));
    EXPECT_TRUE(near(after[2], SbVec3f(0, 1, 0)));
    EXPECT_TRUE(near(after[0], SbVec3f(0.125f, 0.125f, 0)));
}

TEST(SbWETriangleSubdivision, DividingKeepsVerticesAndUsesMidpoints)
{
    for (std::int32_t scheme : {LOOP, BUTTERFLY}) {
        SCOPED_TRACE(scheme);
        SbWingedEdge mesh;
        StripModel::cubeStrips().buildInto(mesh);
        const std::vector<SbVec3f> before = initialPositions(mesh);
        mesh.divide(scheme, 2);
        EXPECT_EQ(counts(mesh), (MeshCounts{98, 288, 192}));
        EXPECT_TRUE(WingedEdgeChecker::check(mesh));
        const std::vector<SbVec3f> after = initialPositions(mesh);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_TRUE(near(after[i], before[i]));
        // Every point lies on the cube, every new one on a grid of quarters.
        for (const SbVec3f& p : after) {
            EXPECT_FLOAT_EQ(largestCoordinate(p), 1.0f);
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(p[c] * 2, std::round(p[c] * 2));
        }
    }
}

TEST(SbWETriangleSubdivision, SharpEdgesAreCreasesInTheFirstStepOnly)
{
    SbWingedEdge once;
    StripModel::cubeStrips().buildInto(once);
    once.markSharpEdges(115);
    once.objects.front().subdivideLoop(1);
    for (const SbWEVertex& v : once.objects.front().vertices)
        EXPECT_FLOAT_EQ(largestCoordinate(v.position), 1.0f);
    for (const SbWEEdge& e : once.objects.front().edges)
        EXPECT_EQ(e.flags, 0u);

    SbWingedEdge twice;
    StripModel::cubeStrips().buildInto(twice);
    twice.markSharpEdges(115);
    twice.objects.front().subdivideLoop(2);
    int inside = 0;
    for (const SbWEVertex& v : twice.objects.front().vertices)
        inside += largestCoordinate(v.position) < 0.999f;
    EXPECT_GT(inside, 0);
    EXPECT_TRUE(WingedEdgeChecker::check(twice));
}

TEST(SbWETriangleSubdivision, PartialSplitsAroundMarkedFaces)
{
    // Marked by hand on the octahedron: one face (its three neighbours each get one split edge),
    // two faces around a common neighbour (two split edges), three faces around a common one
    // (three), and none.
    struct Case {
        const char* name;
        std::vector<int> marked;
        MeshCounts after;
    };
    const Case cases[] = {
        {"one", {0}, {9, 21, 14}},
        {"two around face 1", {0, 2}, {12, 30, 20}},
        {"three around face 0", {1, 3, 4}, {15, 39, 26}},
        {"none", {}, {6, 12, 8}},
    };
    for (std::int32_t scheme : {LOOP, BUTTERFLY}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scheme == LOOP ? " Loop" : " Butterfly"));
            SbWingedEdge mesh;
            StripModel::octahedron().buildInto(mesh);
            SbWEObject& o = mesh.objects.front();
            std::vector<SbWEFace*> faces;
            for (SbWEFace& f : o.faces)
                faces.push_back(&f);
            std::vector<bool> touched(6, false);
            for (int i : c.marked) {
                faces[i]->flags |= SbWEFaceFlags::MARKED;
                for (const SbWEVertex* v : faces[i]->ringWalk())
                    touched[v->id] = true;
            }
            const std::vector<SbVec3f> before = initialPositions(mesh);
            // An unknown criterion keeps the marks made here.
            o.subdivideLoop(0);
            scheme == LOOP ? o.subdivideLoop(1, true, true, 99, 45.0, nullptr)
                           : o.subdivideButterfly(1, true, true, 99, 45.0, nullptr);
            EXPECT_EQ(counts(mesh), c.after);
            EXPECT_TRUE(WingedEdgeChecker::check(mesh));
            const std::vector<SbVec3f> after = initialPositions(mesh);
            for (std::size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ(near(after[i], before[i]), scheme == BUTTERFLY || !touched[i]) << "vertex " << i;
            // Every unmarked face still has three edges; the new points lie on former edges.
            for (const SbWEFace& f : o.faces)
                EXPECT_EQ(f.edges.size(), 3u);
        }
    }

    // A face with one split edge m between w1 and w2 (cycle w0, w1, m, w2) becomes the ear
    // (w2, w0, m) and keeps the rest (w0, w1, m).
    SbWingedEdge mesh;
    StripModel::octahedron().buildInto(mesh);
    SbWEObject& o = mesh.objects.front();
    SbWEFace& marked = o.faces.front();
    marked.flags |= SbWEFaceFlags::MARKED;
    SbWEEdge* shared = marked.edges.front();
    SbWEFace* neighbour = shared->face1 == &marked ? shared->face2 : shared->face1;
    std::vector<int> cycle = ringIds(*neighbour); // w0 is the corner off the shared edge
    while (cycle[0] == shared->vertex1->id || cycle[0] == shared->vertex2->id)
        std::rotate(cycle.begin(), cycle.begin() + 1, cycle.end());
    const int w0 = cycle[0], w1 = cycle[1], w2 = cycle[2];
    o.subdivisionStep(LOOP, false, true);
    const int m = shared->vertex2->id; // the first half of the shared edge ends at its point
    EXPECT_TRUE(sameCycle(ringIds(*neighbour), {w0, w1, m}));
    int ears = 0;
    for (const SbWEFace& f : o.faces)
        ears += sameCycle(ringIds(f), {w2, w0, m});
    EXPECT_EQ(ears, 1);
    EXPECT_TRUE(WingedEdgeChecker::check(mesh, stepOptions()));
}
