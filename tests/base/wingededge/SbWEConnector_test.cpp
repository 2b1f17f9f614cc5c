// Connecting objects: merging the objects' records, welding coinciding vertices on the grid and
// the shortest-edge tolerance.  The topology checker runs after every operation.
#include "base/wingededge/SbWEConnector.h"
#include "base/wingededge/SbWingedEdge.h"

#include "StripModel.h"
#include "WingedEdgeChecker.h"
#include "WingedEdgeQuery.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Triangles = std::vector<std::array<std::int32_t, 3>>;

// The cube [-1, 1]^3 as two objects of three faces each: the faces around (-1, -1, -1) and the
// faces around (1, 1, 1).  Every point is its own coordinate in each half.
void buildCubeHalves(SbWingedEdge& mesh)
{
    const StripModel cube = StripModel::cubeStrips();
    const std::vector<SbVec3f>& p = cube.coordinates; // point i: x bit 2, y bit 1, z bit 0
    StripModel::triangles(p, {{{0, 2, 3}}, {{0, 3, 1}}, {{0, 1, 5}}, {{0, 5, 4}},
                                  {{0, 4, 6}}, {{0, 6, 2}}})
        .withRadialNormals()
        .buildInto(mesh, 0);
    StripModel::triangles(p, {{{7, 3, 2}}, {{7, 2, 6}}, {{7, 6, 4}}, {{7, 4, 5}},
                                  {{7, 5, 1}}, {{7, 1, 3}}})
        .withRadialNormals()
        .buildInto(mesh, 1);
}

// Two triangles of the unit square as separate objects: (0,0) (1,0) (0,1) and (1,0) (1,1) (0,1).
void buildFlatHalves(SbWingedEdge& mesh)
{
    StripModel::triangles({SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0)}, {{{0, 1, 2}}})
        .buildInto(mesh, 0);
    StripModel::triangles({SbVec3f(1, 0, 0), SbVec3f(1, 1, 0), SbVec3f(0, 1, 0)}, {{{0, 1, 2}}})
        .buildInto(mesh, 1);
}

} // namespace

TEST(SbWEConnector, ConnectWeldsTheObjectsIntoOne)
{
    struct Case {
        const char* name;
        void (*build)(SbWingedEdge&);
        MeshCounts before, after;
    };
    const Case cases[] = {
        {"cube halves", buildCubeHalves, {14, 24, 12}, {8, 18, 12}},
        {"flat halves of a quad", buildFlatHalves, {6, 6, 2}, {4, 5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SbWingedEdge mesh;
        c.build(mesh);
        EXPECT_EQ(counts(mesh), c.before);
        mesh.connect();
        ASSERT_EQ(mesh.objects.size(), 1u);
        EXPECT_EQ(mesh.objects.front().objectId, 0);
        EXPECT_EQ(counts(mesh), c.after);
        WingedEdgeChecker::Options o;
        o.idsArePositions = true;
        EXPECT_TRUE(WingedEdgeChecker::check(mesh, o));
    }
}

TEST(SbWEConnector, OneObjectWeldsItsOwnCoincidingVertices)
{
    // The two triangles of a square with their own copies of the shared corners.
    SbWingedEdge mesh;
    StripModel::triangles({SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(1, 0, 0),
                               SbVec3f(1, 1, 0), SbVec3f(0, 1, 0)},
                              {{{0, 1, 2}}, {{3, 4, 5}}})
        .buildInto(mesh);
    EXPECT_EQ(counts(mesh), (MeshCounts{6, 6, 2}));
    mesh.connect();
    EXPECT_EQ(counts(mesh), (MeshCounts{4, 5, 2}));
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    int interior = 0;
    for (const SbWEEdge& e : mesh.objects.front().edges)
        interior += e.face1 && e.face2;
    EXPECT_EQ(interior, 1);
}

TEST(SbWEConnector, MergeObjectsMovesRecordsAndNumbersThemOn)
{
    SbWingedEdge mesh;
    buildCubeHalves(mesh);
    StripModel::square().buildInto(mesh, 5);
    std::vector<const void*> records;
    for (const SbWEObject& o : mesh.objects) {
        for (const SbWEVertex& v : o.vertices)
            records.push_back(&v);
        for (const SbWEFace& f : o.faces)
            records.push_back(&f);
        for (const SbWEEdge& e : o.edges)
            records.push_back(&e);
    }
    mesh.mergeObjects();
    ASSERT_EQ(mesh.objects.size(), 1u);
    const SbWEObject& o = mesh.objects.front();
    EXPECT_EQ(o.objectId, 0);
    EXPECT_EQ(counts(mesh), (MeshCounts{18, 29, 14}));
    EXPECT_EQ(o.numVertices, 18);
    EXPECT_EQ(o.numEdges, 29);
    EXPECT_EQ(o.numFaces, 14);

    // Per former object, vertices, then faces, then edges take the next ids; the same records.
    const int perObject[3][3] = {{7, 6, 12}, {7, 6, 12}, {4, 2, 5}};
    std::vector<const void*> moved;
    auto v = o.vertices.begin();
    auto f = o.faces.begin();
    auto e = o.edges.begin();
    int nv = 0, nf = 0, ne = 0;
    for (const auto& n : perObject) {
        for (int i = 0; i < n[0]; ++i, ++v, ++nv) {
            EXPECT_EQ(v->id, nv);
            moved.push_back(&*v);
        }
        for (int i = 0; i < n[1]; ++i, ++f, ++nf) {
            EXPECT_EQ(f->id, nf);
            moved.push_back(&*f);
        }
        for (int i = 0; i < n[2]; ++i, ++e, ++ne) {
            EXPECT_EQ(e->id, ne);
            moved.push_back(&*e);
        }
    }
    EXPECT_EQ(moved, records);
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));
}

TEST(SbWEConnector, WeldsUpToAndIncludingTheTolerance)
{
    // The second triangle's copy of (1, 0, 0) is moved along x by the offset; 0.25 is exact.
    struct Case {
        float offset;
        MeshCounts after;
    };
    const Case cases[] = {{0.25f, {4, 5, 2}}, {0.25f + 1.0f / 1024, {5, 6, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        SbWingedEdge mesh;
        StripModel::triangles({SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0),
                                   SbVec3f(1 + c.offset, 0, 0), SbVec3f(1, 1, 0), SbVec3f(0, 1, 0)},
                                  {{{0, 1, 2}}, {{3, 4, 5}}})
            .buildInto(mesh);
        mesh.objects.front().weldVertices(0.25);
        EXPECT_EQ(counts(mesh), c.after);
        if (c.after.edges == 5) {
            EXPECT_TRUE(WingedEdgeChecker::check(mesh));
        }
    }
}

TEST(SbWEConnector, GridFindsEveryVertexOfACellAndCopesWithExtremeExtents)
{
    // The grid cell holds several vertices that do not weld with each other: a later copy must
    // still find the one it coincides with, not only the latest registered in the cell.
    SbWingedEdge crowded;
    StripModel::triangles({SbVec3f(0, 0, 0), SbVec3f(1.2f, 0, 0), SbVec3f(0, 1.2f, 0),
                               SbVec3f(1.2f, 0, 0), SbVec3f(1.2f, 1.2f, 0), SbVec3f(0, 1.2f, 0),
                               SbVec3f(1.9f, 1.9f, 1.9f), SbVec3f(0.7f, 1.9f, 1.9f),
                               SbVec3f(1.9f, 0.7f, 1.9f)},
                              {{{0, 1, 2}}, {{3, 4, 5}}, {{6, 7, 8}}})
        .buildInto(crowded);
    crowded.objects.front().weldVertices(1.0);
    EXPECT_EQ(counts(crowded), (MeshCounts{7, 8, 3}));
    EXPECT_TRUE(WingedEdgeChecker::check(crowded));

    // A tolerance ten orders of magnitude below the extent: more cells than 32 bits can count.
    SbWingedEdge wide;
    StripModel::triangles({SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(1, 0, 0),
                               SbVec3f(1, 1, 0), SbVec3f(0, 1, 0), SbVec3f(1e7f, 0, 0),
                               SbVec3f(1e7f, 1, 0), SbVec3f(1e7f, 0, 1)},
                              {{{0, 1, 2}}, {{3, 4, 5}}, {{6, 7, 8}}})
        .buildInto(wide);
    wide.objects.front().weldVertices(1e-3);
    EXPECT_EQ(counts(wide), (MeshCounts{7, 8, 3}));
    EXPECT_TRUE(WingedEdgeChecker::check(wide));

    // All points on one line: two axes of zero extent.
    SbWingedEdge line;
    StripModel::triangles({SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(2, 0, 0), SbVec3f(2, 0, 0),
                               SbVec3f(3, 0, 0), SbVec3f(4, 0, 0)},
                              {{{0, 1, 2}}, {{3, 4, 5}}})
        .buildInto(line);
    line.objects.front().weldVertices(0.5);
    EXPECT_EQ(line.getNumVertices(), 5);
}

TEST(SbWEConnector, MeshesWithoutEdgesOrWithAZeroEdgeAreOnlyMerged)
{
    SbWingedEdge empty;
    empty.connect();
    EXPECT_TRUE(empty.objects.empty());
    empty.objects.emplace_back(3);
    empty.objects.emplace_back(4);
    empty.connect();
    EXPECT_EQ(empty.objects.size(), 2u);

    // A sliver with two points at one place (distinct coordinate indices): tolerance 0.
    SbWingedEdge zero;
    StripModel::triangles({SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(1, 0, 0)}, {{{0, 1, 2}}})
        .buildInto(zero, 0);
    buildFlatHalves(zero);
    zero.connect();
    EXPECT_EQ(zero.objects.size(), 1u);
    EXPECT_EQ(counts(zero), (MeshCounts{9, 9, 3}));
}
