// Polygonation: flat regions become one face, border edges stay, the normals of merged faces.
#include "base/wingededge/SbWingedEdge.h"

#include "StripModel.h"
#include "WingedEdgeChecker.h"
#include "WingedEdgeQuery.h"

#include <gtest/gtest.h>

namespace {

WingedEdgeChecker::Options polygons()
{
    WingedEdgeChecker::Options o;
    o.countersEqualLengths = false; // polygonation does not renumber
    return o;
}

} // namespace

TEST(SbWEPolygonator, CubeBecomesSixQuads)
{
    SbWingedEdge mesh;
    StripModel::cubeStrips().buildInto(mesh);
    SbWingedEdge original = mesh;
    mesh.polygonate(0.2);
    EXPECT_EQ(counts(mesh), (MeshCounts{8, 12, 6}));
    EXPECT_TRUE(WingedEdgeChecker::check(mesh, polygons()));
    const SbWEObject& o = mesh.objects.front();
    EXPECT_EQ(o.numEdges, 18);
    EXPECT_EQ(o.numFaces, 12);
    for (const SbWEFace& f : o.faces) {
        EXPECT_EQ(f.edges.size(), 4u);
        // The face keeps its halves' normal, which is the face's axis direction.
        const SbWEFace* half = nullptr;
        for (const SbWEFace& g : original.objects.front().faces)
            if (g.id == f.id)
                half = &g;
        ASSERT_TRUE(half);
        EXPECT_TRUE(near(f.normal, half->normal, 0.0f));
    }
    for (const SbWEEdge& e : o.edges) {
        const SbVec3f d = e.vertex1->position - e.vertex2->position;
        EXPECT_EQ((d[0] != 0) + (d[1] != 0) + (d[2] != 0), 1) << "edge " << e.id << " is a diagonal";
    }
}

TEST(SbWEPolygonator, BorderEdgesStay)
{
    SbWingedEdge mesh;
    StripModel::square().buildInto(mesh);
    mesh.polygonate(0.2);
    EXPECT_EQ(counts(mesh), (MeshCounts{4, 4, 1}));
    EXPECT_TRUE(WingedEdgeChecker::check(mesh, polygons()));
    for (const SbWEEdge& e : mesh.objects.front().edges)
        EXPECT_TRUE(e.isBorder());

    // Two triangles folded by a few degrees merge only at a larger angle.
    SbWingedEdge folded;
    StripModel::triangles({SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(1, 1, 0.1f)},
                              {{{0, 1, 2}}, {{1, 3, 2}}})
        .buildInto(folded);
    folded.polygonate(0.2);
    EXPECT_EQ(counts(folded), (MeshCounts{4, 5, 2}));
    folded.polygonate(10);
    EXPECT_EQ(counts(folded), (MeshCounts{4, 4, 1}));
}

TEST(SbWEPolygonator, EdgesInsideOneFaceGoWithTheirLooseEnds)
{
    // A flat fan around a centre point: after the faces merge, the spokes lie inside one face
    // and go one by one; the centre goes with the last.
    std::vector<SbVec3f> points = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(-1, 0, 0),
                                   SbVec3f(0, -1, 0)};
    SbWingedEdge fan;
    StripModel::triangles(points, {{{0, 1, 2}}, {{0, 2, 3}}, {{0, 3, 4}}, {{0, 4, 1}}}).buildInto(fan);
    fan.polygonate(0.2);
    EXPECT_EQ(counts(fan), (MeshCounts{4, 4, 1}));
    EXPECT_TRUE(WingedEdgeChecker::check(fan, polygons()));
    EXPECT_EQ(ringPositions(fan.objects.front().faces.front()).size(), 4u);

    // A flat ring around a square hole: the last edge between inner and outer border holds the
    // one face's cycle together and stays, so the cycle still walks both borders.
    points = {SbVec3f(-2, -2, 0), SbVec3f(2, -2, 0), SbVec3f(2, 2, 0), SbVec3f(-2, 2, 0),
              SbVec3f(-1, -1, 0), SbVec3f(1, -1, 0), SbVec3f(1, 1, 0), SbVec3f(-1, 1, 0)};
    SbWingedEdge ring;
    StripModel::triangles(points, {{{0, 1, 5}}, {{0, 5, 4}}, {{1, 2, 6}}, {{1, 6, 5}},
                                       {{2, 3, 7}}, {{2, 7, 6}}, {{3, 0, 4}}, {{3, 4, 7}}})
        .buildInto(ring);
    ring.polygonate(0.2);
    EXPECT_EQ(counts(ring), (MeshCounts{8, 9, 1}));
    const SbWEFace& face = ring.objects.front().faces.front();
    EXPECT_EQ(face.edges.size(), 10u);
    EXPECT_EQ(face.ringWalk().size(), 10u);
}
