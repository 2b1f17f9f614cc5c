// Doo-Sabin subdivision: F-, E- and V-faces on closed and open meshes, the corner rule, and the
// new border's loops.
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

// The step alone leaves the E-faces with the unnormalised sum of their neighbours' normals.
WingedEdgeChecker::Options afterStep()
{
    WingedEdgeChecker::Options o;
    o.faceNormals = false;
    o.idsArePositions = true;
    return o;
}

// Returns each face's edge count in list order, so comparing the vectors also checks the order in
// which the step lays out the faces.
std::vector<int> faceSizes(const SbWEObject& o)
{
    std::vector<int> sizes;
    for (const SbWEFace& f : o.faces)
        sizes.push_back(int(f.edges.size()));
    return sizes;
}

} // namespace

TEST(SbWEDooSabin, CubeOfQuads)
{
    SbWingedEdge mesh;
    StripModel::cubeStrips().buildInto(mesh);
    mesh.polygonate(0.2);
    // The step alone runs on a copy, so the driver below starts from the same quad cube.
    SbWingedEdge stepped = mesh;
    stepped.objects.front().dooSabinStep();
    EXPECT_EQ(counts(stepped), (MeshCounts{24, 48, 26}));
    EXPECT_TRUE(WingedEdgeChecker::check(stepped, afterStep()));
    // The 6 F-faces and 12 E-faces are quads and come first; the 8 V-faces at the cube's valence-3
    // corners are triangles and come last.
    std::vector<int> expected(18, 4);
    expected.insert(expected.end(), 8, 3);
    EXPECT_EQ(faceSizes(stepped.objects.front()), expected);
    // Each new point lies in its face's plane, halfway between the face centre and its corner:
    // corner (1, 1, 1) in the face z = 1 gives (0.5, 0.5, 1).
    for (const SbWEVertex& v : stepped.objects.front().vertices) {
        std::array<float, 3> a = {std::fabs(v.position[0]), std::fabs(v.position[1]), std::fabs(v.position[2])};
        std::sort(a.begin(), a.end());
        EXPECT_EQ(a, (std::array<float, 3>{0.5f, 0.5f, 1.0f}));
    }

    mesh.subdivide(DOO_SABIN, 1);
    // The driver goes on to triangulate: the 18 quads split in two, giving 36 + 8 = 44 faces and
    // 48 + 18 = 66 edges over the same 24 vertices.
    EXPECT_EQ(counts(mesh), (MeshCounts{24, 66, 44}));
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));
}

TEST(SbWEDooSabin, CubeOfTriangles)
{
    SbWingedEdge mesh;
    StripModel::cubeStrips().buildInto(mesh);
    SbWingedEdge stepped = mesh;
    stepped.objects.front().dooSabinStep();
    EXPECT_TRUE(WingedEdgeChecker::check(stepped, afterStep()));
    // The corner point of (-1, -1, -1) in the first face, (0, 1, 2).
    int corner = -1;
    for (const SbWEVertex* v : stepped.objects.front().faces.front().ringWalk())
        if (near(v->position, SbVec3f(-1, -7.0f / 12, -7.0f / 12)))
            corner = v->id;
    // The first face's new points take the first ids, so the corner point must be 0, 1 or 2.
    EXPECT_GE(corner, 0);
    EXPECT_LT(corner, 3);

    mesh.subdivide(DOO_SABIN, 1);
    EXPECT_EQ(counts(mesh), (MeshCounts{36, 102, 68}));
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    mesh.subdivide(DOO_SABIN, 2);
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));
}

TEST(SbWEDooSabin, OpenSquareKeepsALinkedBorder)
{
    SbWingedEdge mesh;
    StripModel::square().buildInto(mesh);
    SbWEObject& o = mesh.objects.front();
    o.dooSabinStep();
    // Only the shared diagonal gets an E-face, and the border vertices get no V-face, leaving two
    // F-triangles and one quad.
    EXPECT_EQ(counts(mesh), (MeshCounts{6, 8, 3}));
    EXPECT_EQ(faceSizes(o), (std::vector<int>{3, 3, 4}));
    EXPECT_TRUE(WingedEdgeChecker::check(mesh, afterStep()));
    o.dooSabinStep(); // walks the new border without meeting a null wing
    EXPECT_TRUE(WingedEdgeChecker::check(mesh, afterStep()));

    SbWingedEdge driven;
    StripModel::square().buildInto(driven);
    driven.subdivide(DOO_SABIN, 1);
    // The quad splits into two triangles, so the two triangles become four.
    EXPECT_EQ(driven.getNumFaces(), 4);
    EXPECT_TRUE(WingedEdgeChecker::check(driven));

    // An open strip of a torus, several steps.
    SbWingedEdge torus;
    StripModel t = StripModel::torus(8, 6);
    // Keeping half the index list drops the other faces, so the torus becomes an open strip.
    t.coordIndex.resize(t.coordIndex.size() / 2);
    t.buildInto(torus);
    torus.subdivide(DOO_SABIN, 3);
    EXPECT_TRUE(WingedEdgeChecker::check(torus));
}
