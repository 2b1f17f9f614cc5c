// Catmull-Clark subdivision: counts, point positions and ids on the cube, creases, dividing
// without smoothing, and the drivers' step counts.
#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWEVertexFlags.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/subdivision/SbWECatmullClarkMask.h"
#include "base/wingededge/subdivision/SbWESubdivisionScheme.h"

#include "StripModel.h"
#include "WingedEdgeChecker.h"
#include "WingedEdgeQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace SbWESubdivisionScheme;

namespace {

void buildQuadCube(SbWingedEdge& mesh)
{
    StripModel::cubeStrips().buildInto(mesh);
    mesh.polygonate(0.2);
}

// The sorted absolute coordinates of a point, to compare points up to sign and permutation.
std::array<float, 3> pattern(const SbVec3f& p)
{
    std::array<float, 3> a = {std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])};
    std::sort(a.begin(), a.end());
    return a;
}

bool hasPattern(const SbVec3f& p, std::array<float, 3> expected, float eps = 1e-5f)
{
    const std::array<float, 3> a = pattern(p);
    std::sort(expected.begin(), expected.end());
    for (int c = 0; c < 3; ++c)
        if (std::fabs(a[c] - expected[c]) > eps)
            return false;
    return true;
}

float largestCoordinate(const SbVec3f& p)
{
    return std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
}

} // namespace

TEST(SbWECatmullClark, CubeOfQuads)
{
    SbWingedEdge mesh;
    buildQuadCube(mesh);
    std::vector<SbVec3f> corners; // in first-use order
    for (const SbWEVertex& v : mesh.objects.front().vertices)
        corners.push_back(v.position);
    mesh.subdivide(CATMULL_CLARK, 1);
    EXPECT_EQ(counts(mesh), (MeshCounts{26, 72, 48}));
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));

    // Corners first in first-use order, moved to 5/9; then the face points on the axes; then
    // the edge points at (0.75, 0.75, 0) up to sign and order.
    int i = 0;
    for (const SbWEVertex& v : mesh.objects.front().vertices) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.id, i);
        if (i < 8)
            EXPECT_TRUE(near(v.position, corners[i] * (5.0f / 9.0f)));
        else if (i < 14)
            EXPECT_TRUE(hasPattern(v.position, {0, 0, 1}));
        else
            EXPECT_TRUE(hasPattern(v.position, {0, 0.75f, 0.75f}));
        ++i;
    }
}

TEST(SbWECatmullClark, CubeOfTrianglesIdsFollowTheSteps)
{
    SbWingedEdge mesh;
    StripModel::cubeStrips().buildInto(mesh);
    SbWEObject& o = mesh.objects.front();
    o.catmullClarkStep(true);
    EXPECT_EQ(counts(mesh), (MeshCounts{38, 72, 36}));
    WingedEdgeChecker::Options positions;
    positions.idsArePositions = true;
    positions.faceNormals = false; // quads keep their face's normal until the driver's end
    EXPECT_TRUE(WingedEdgeChecker::check(mesh, positions));
    // (-1, -1, -1) has three edges and moves to -17/27.
    EXPECT_TRUE(near(o.vertices.front().position, SbVec3f(1, 1, 1) * (-17.0f / 27.0f)));
    // Edges: the initial ones keep their ids and now end at their edge points; second halves
    // follow in edge order, then the spokes.
    for (const SbWEEdge& e : o.edges) {
        if (e.id < 18)
            EXPECT_EQ(e.vertex2->id, 8 + 12 + e.id);
        else if (e.id < 36)
            EXPECT_EQ(e.vertex1->id, 8 + 12 + e.id - 18);
        else
            EXPECT_GE(e.vertex2->id, 8) << "a spoke ends at a face point";
    }
    // Quads face by face: the three quads of the first triangle share its face point.
    auto q = o.faces.begin();
    for (int k = 0; k < 3; ++k, ++q)
        EXPECT_EQ(ringIds(*q)[3], 8);

    SbWingedEdge driven;
    StripModel::cubeStrips().buildInto(driven);
    driven.subdivide(CATMULL_CLARK, 1);
    EXPECT_EQ(counts(driven), (MeshCounts{38, 108, 72}));
    EXPECT_TRUE(WingedEdgeChecker::check(driven));
}

TEST(SbWECatmullClark, SharpEdgesKeepTheCube)
{
    for (int steps = 1; steps <= 3; ++steps) {
        SCOPED_TRACE(steps);
        SbWingedEdge mesh;
        buildQuadCube(mesh);
        mesh.markSharpEdges(115);
        mesh.objects.front().subdivideCatmullClark(steps, true);
        EXPECT_TRUE(WingedEdgeChecker::check(mesh, [] {
            WingedEdgeChecker::Options o;
            o.countersEqualLengths = false;
            return o;
        }()));
        const std::vector<SbVec3f> corners = StripModel::cubeStrips().coordinates;
        int onCube = 0, sharpHalves = 0;
        for (const SbWEVertex& v : mesh.objects.front().vertices)
            onCube += std::fabs(largestCoordinate(v.position) - 1.0f) < 1e-6f;
        for (const SbWEEdge& e : mesh.objects.front().edges)
            sharpHalves += (e.flags & SbWEEdgeFlags::SHARP) != 0;
        EXPECT_EQ(onCube, mesh.getNumVertices());
        EXPECT_EQ(sharpHalves, 12 << steps);
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(vertexAt(mesh.objects.front(), corners[i], 0.0f)) << "corner " << i << " moved";
    }
    // Without the marks the cube rounds.
    SbWingedEdge smooth;
    buildQuadCube(smooth);
    smooth.subdivide(CATMULL_CLARK, 2);
    for (const SbWEVertex& v : smooth.objects.front().vertices)
        EXPECT_LT(largestCoordinate(v.position), 0.99f);
}

TEST(SbWECatmullClark, CreaseAndBorderRules)
{
    // An open square of two triangles: border vertices (6P + a + b) / 8 along the border.
    SbWingedEdge square;
    StripModel::square().buildInto(square);
    square.objects.front().catmullClarkStep(true);
    const SbWEObject& o = square.objects.front();
    // (0, 0): border neighbours (1, 0) and (0, 1).
    EXPECT_TRUE(near(o.vertices.front().position, SbVec3f(1, 1, 0) * 0.125f));
    EXPECT_TRUE(WingedEdgeChecker::check(square, [] {
        WingedEdgeChecker::Options opt;
        opt.faceNormals = false;
        return opt;
    }()));

    // A crease along one edge of an otherwise smooth surface: its edge point is the midpoint
    // and carries the mark, so the next step applies the crease rule to it.
    SbWingedEdge cube;
    StripModel::cubeStrips().buildInto(cube);
    SbWEObject& c = cube.objects.front();
    SbWEEdge& first = c.edges.front();
    first.flags |= SbWEEdgeFlags::SHARP;
    first.vertex1->flags |= SbWEVertexFlags::ON_SHARP_EDGE;
    first.vertex2->flags |= SbWEVertexFlags::ON_SHARP_EDGE;
    const SbVec3f mid = (first.vertex1->position + first.vertex2->position) * 0.5f;
    c.catmullClarkStep(true);
    const SbWEVertex* m = vertexAt(c, mid, 0.0f);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->flags & SbWEVertexFlags::ON_SHARP_EDGE);
    EXPECT_EQ(m->id, 8 + 12);
}

TEST(SbWECatmullClark, DividingKeepsCornersAndUsesMidpoints)
{
    SbWingedEdge mesh;
    StripModel::triangles({SbVec3f(0, 0, 0), SbVec3f(3, 0, 0), SbVec3f(0, 3, 0)}, {{{0, 1, 2}}})
        .buildInto(mesh);
    mesh.divide(CATMULL_CLARK, 1);
    EXPECT_EQ(counts(mesh), (MeshCounts{7, 12, 6}));
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    const SbWEObject& o = mesh.objects.front();
    const SbVec3f expected[] = {SbVec3f(0, 0, 0), SbVec3f(3, 0, 0), SbVec3f(0, 3, 0), SbVec3f(1, 1, 0)};
    auto v = o.vertices.begin();
    for (const SbVec3f& p : expected)
        EXPECT_TRUE(near((v++)->position, p));
    int midpoints = 0;
    for (; v != o.vertices.end(); ++v)
        for (const SbVec3f& p : {SbVec3f(1.5f, 0, 0), SbVec3f(0, 1.5f, 0), SbVec3f(1.5f, 1.5f, 0)})
            midpoints += near(v->position, p);
    EXPECT_EQ(midpoints, 3);
}

TEST(SbWECatmullClark, StepCountsOfTheDrivers)
{
    // Steps 0: nothing at all, not even a triangulation.  Negative: only the triangulation
    // and the normals (and the compaction).
    for (auto [scheme, divide] : {std::pair{CATMULL_CLARK, false}, std::pair{CATMULL_CLARK, true},
                                  std::pair{DOO_SABIN, false}}) {
        SCOPED_TRACE(scheme * 10 + divide);
        SbWingedEdge mesh;
        buildQuadCube(mesh);
        const auto before = fingerprint(mesh.objects.front());
        divide ? mesh.divide(scheme, 0) : mesh.subdivide(scheme, 0);
        EXPECT_EQ(fingerprint(mesh.objects.front()), before);
        divide ? mesh.divide(scheme, -2) : mesh.subdivide(scheme, -2);
        EXPECT_EQ(counts(mesh), (MeshCounts{8, 18, 12}));
    }
    // Unknown codes, and Doo-Sabin for dividing, leave the objects alone.
    for (std::int32_t code : {0, 5, -1}) {
        SbWingedEdge mesh;
        buildQuadCube(mesh);
        mesh.subdivide(code, 2);
        EXPECT_EQ(counts(mesh), (MeshCounts{8, 12, 6}));
    }
    SbWingedEdge mesh;
    buildQuadCube(mesh);
    mesh.divide(DOO_SABIN, 2);
    EXPECT_EQ(counts(mesh), (MeshCounts{8, 12, 6}));
}

TEST(SbWECatmullClark, StepMovesVerticesExactlyByTheRule)
{
    // The step gathers the vertex rule's terms per edge in flat arrays; the moved vertices must
    // be bit for bit where the rule puts them when it reads the records themselves.  Borders,
    // creases, corners, polygons and valences other than four.
    struct Case {
        const char* name;
        std::function<void(SbWingedEdge&)> build;
    };
    const Case cases[] = {
        {"icosphere", [](SbWingedEdge& m) { StripModel::icosphere(1.0f, 1).buildInto(m); }},
        {"height field", [](SbWingedEdge& m) {
             StripModel::heightField(2, 0.5f, [](float x, float y) { return x * y; }).buildInto(m);
         }},
        {"sharp cube", [](SbWingedEdge& m) {
             StripModel::cubeStrips().buildInto(m);
             m.markSharpEdges(0.5);
         }},
        {"polygons", [](SbWingedEdge& m) {
             StripModel::cylinder(1.0f, 7, 3, 2.0f).buildInto(m);
             m.polygonate(0.2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SbWingedEdge mesh;
        c.build(mesh);
        SbWEObject& o = mesh.objects.front();
        std::vector<SbVec3f> expected;
        for (const SbWEVertex& v : o.vertices)
            expected.push_back(
                SbWECatmullClarkMask::vertexPoint(v, [](const SbWEFace* f) { return f->centroid(); }));
        o.catmullClarkStep(true);
        auto v = o.vertices.begin();
        for (std::size_t i = 0; i < expected.size(); ++i, ++v)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(v->position[k], expected[i][k]) << "vertex " << i;
    }
}
