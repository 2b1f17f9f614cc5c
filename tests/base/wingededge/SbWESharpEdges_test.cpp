// Sharp-edge marking: the crease angle, border edges, and marks that stay.
#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWEVertexFlags.h"
#include "base/wingededge/SbWingedEdge.h"

#include "StripModel.h"
#include "WingedEdgeChecker.h"

#include <gtest/gtest.h>

namespace {

// Counts the first object's edges flagged SHARP. When cubeEdges is given it also stores how many
// of those run along exactly one axis: on the cube these are the twelve real edges, while a face
// diagonal changes two coordinates and is not counted.
int sharpEdges(const SbWingedEdge& mesh, int* cubeEdges = nullptr)
{
    int n = 0, axisAligned = 0;
    for (const SbWEEdge& e : mesh.objects.front().edges) {
        if (!(e.flags & SbWEEdgeFlags::SHARP))
            continue;
        ++n;
        const SbVec3f d = e.vertex1->position - e.vertex2->position;
        // The comparison yields 1 only when exactly one component of the edge vector is nonzero.
        axisAligned += (d[0] != 0) + (d[1] != 0) + (d[2] != 0) == 1;
    }
    if (cubeEdges)
        *cubeEdges = axisAligned;
    return n;
}

// Counts the vertices flagged ON_SHARP_EDGE, which should be exactly the ends of the sharp edges.
int markedVertices(const SbWingedEdge& mesh)
{
    int n = 0;
    for (const SbWEVertex& v : mesh.objects.front().vertices)
        n += (v.flags & SbWEVertexFlags::ON_SHARP_EDGE) != 0;
    return n;
}

} // namespace

TEST(SbWESharpEdges, CubeEdgesAreSharpAndDiagonalsNot)
{
    struct Case {
        double angle;
        int sharp;
    };
    // The cube's faces meet at right angles, so the cases on either side of 90 (89 and 91) bracket
    // its edges: 0 and 89 mark nothing, and 91 to 180 mark all twelve. The diagonals lie between
    // coplanar halves and stay unmarked even at 180.
    for (const Case c : {Case{115, 12}, Case{180, 12}, Case{0, 0}, Case{89, 0}, Case{91, 12}}) {
        SCOPED_TRACE(c.angle);
        SbWingedEdge mesh;
        StripModel::cubeStrips().buildInto(mesh);
        mesh.markSharpEdges(c.angle);
        int cubeEdges = 0;
        EXPECT_EQ(sharpEdges(mesh, &cubeEdges), c.sharp);
        EXPECT_EQ(cubeEdges, c.sharp);
        // Once any cube edge is sharp, all 8 corners are marked, because every corner ends three
        // cube edges.
        EXPECT_EQ(markedVertices(mesh), c.sharp ? 8 : 0);
        EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    }
}

TEST(SbWESharpEdges, BorderEdgesAreAlwaysSharpAndMarksStay)
{
    SbWingedEdge mesh;
    StripModel::square().buildInto(mesh);
    // On the square, angle 0 still marks its four border edges and their four corners; the cube
    // test shows that 0 marks no interior edge.
    mesh.objects.front().markSharpEdges(0);
    EXPECT_EQ(sharpEdges(mesh), 4);
    EXPECT_EQ(markedVertices(mesh), 4);

    SbWingedEdge cube;
    StripModel::cubeStrips().buildInto(cube);
    cube.markSharpEdges(115);
    // A second call with 0 would mark nothing by itself, yet the twelve marks from 115 remain:
    // marking only adds flags and never clears them.
    cube.markSharpEdges(0);
    EXPECT_EQ(sharpEdges(cube), 12);
}
