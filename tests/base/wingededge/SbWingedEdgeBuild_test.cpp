// Construction of winged-edge objects from triangle strips: counts, orientation, sharing, border
// loops and normals on small fixtures, the non-manifold message, and a large generated model.
#include "base/wingededge/SbWingedEdge.h"

#include "CaptureStdout.h"
#include "StripModel.h"
#include "WingedEdgeChecker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const SbVec3f up(0, 0, 1);
const SbVec3f down(0, 0, -1);

// Unit square in the xy plane: 0 (0,0), 1 (1,0), 2 (0,1), 3 (1,1).
std::vector<SbVec3f> square()
{
    return {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(1, 1, 0)};
}

// Unit cube, corner index x + 2y + 4z.
std::vector<SbVec3f> cubeCorners()
{
    std::vector<SbVec3f> c;
    for (int i = 0; i < 8; ++i)
        c.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    return c;
}

// The six sides of the cube as four-index strips wound outward.
const std::vector<std::vector<std::int32_t>> cubeSides = {
    {0, 2, 1, 3}, {4, 5, 6, 7}, {0, 1, 4, 5}, {2, 6, 3, 7}, {0, 4, 2, 6}, {1, 3, 5, 7}};

// The cube's strips; the sides named in `reversed` are wound inward.
std::vector<std::int32_t> cubeStrips(const std::vector<int>& reversed = {})
{
    std::vector<std::int32_t> out;
    for (int s = 0; s < 6; ++s) {
        std::vector<std::int32_t> side = cubeSides[s];
        for (int r : reversed)
            if (r == s)
                side = {side[0], side[2], side[1], side[3]};
        out.insert(out.end(), side.begin(), side.end());
        out.push_back(-1);
    }
    return out;
}

SbWingedEdge build(const StripModel& model)
{
    SbWingedEdge mesh;
    model.buildInto(mesh);
    return mesh;
}

const SbWEObject& only(const SbWingedEdge& mesh)
{
    EXPECT_EQ(mesh.objects.size(), 1u);
    return mesh.objects.front();
}

int borderEdges(const SbWEObject& o)
{
    int n = 0;
    for (const SbWEEdge& e : o.edges)
        n += e.isBorder();
    return n;
}

bool near(const SbVec3f& a, const SbVec3f& b, float eps = 1e-5f)
{
    return (a - b).length() <= eps;
}

std::string str(const SbVec3f& v)
{
    return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ")";
}

// Every face normal of a closed shape around `centre` points away from it (or, with inward, towards it).
void expectFacesPoint(const SbWEObject& o, const SbVec3f& centre, bool outward)
{
    for (const SbWEFace& f : o.faces) {
        const float side = f.normal.dot(f.centroid() - centre);
        EXPECT_TRUE(outward ? side > 0 : side < 0)
            << "face " << f.id << " normal " << str(f.normal) << (outward ? " points inward" : " points outward");
    }
}

} // namespace

// Counts and face normals for small strip sets without normals: the faces then face the way the
// strips wind (corners p+t, p+t+1, p+t+2 for even t).
TEST(SbWingedEdgeBuild, CountsAndWindingOfSmallStripSets)
{
    struct Case {
        const char* name;
        std::vector<std::int32_t> coordIndex;
        int faces, edges, vertices, border;
        SbVec3f normal; // of every face
    };
    const std::vector<Case> cases = {
        {"one triangle", {0, 1, 2}, 1, 3, 3, 3, up},
        {"reversed triangle", {0, 2, 1}, 1, 3, 3, 3, down},
        {"quad as one strip", {0, 1, 2, 3}, 2, 5, 4, 4, up},
        {"quad as two strips sharing an edge", {0, 1, 2, -1, 2, 1, 3}, 2, 5, 4, 4, up},
        {"ends without -1, empty strips between", {0, 1, 2, -1, -1, -1, 2, 1, 3, -1}, 2, 5, 4, 4, up},
        {"short strips are skipped", {0, 1, -1, 3, -1, 0, 1, 2}, 1, 3, 3, 3, up},
        // Degenerate triangles are skipped but still advance the parity: after (0, 0, 1) the
        // triangle at t = 1 takes the odd corner order 2, 1, 0.
        {"degenerate first triangle flips the winding", {0, 0, 1, 2}, 1, 3, 3, 3, down},
        {"repeated index in the middle", {0, 1, 1, 2, 3}, 1, 3, 3, 3, down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StripModel model;
        model.coordinates = square();
        model.coordIndex = c.coordIndex;
        SbWingedEdge mesh = build(model);
        const SbWEObject& o = only(mesh);
        EXPECT_EQ(mesh.getNumFaces(), c.faces);
        EXPECT_EQ(mesh.getNumEdges(), c.edges);
        EXPECT_EQ(mesh.getNumVertices(), c.vertices);
        EXPECT_EQ(borderEdges(o), c.border);
        for (const SbWEFace& f : o.faces)
            EXPECT_TRUE(near(f.normal, c.normal)) << "face " << f.id << " normal " << str(f.normal);
        EXPECT_TRUE(WingedEdgeChecker::check(mesh, [] {
            WingedEdgeChecker::Options o;
            o.idsArePositions = true;
            return o;
        }()));
    }
}

// A strip of n indices gives n - 2 faces, n vertices and 2n - 3 edges in one patch.
TEST(SbWingedEdgeBuild, LongStripCounts)
{
    StripModel model;
    const int n = 11;
    for (int i = 0; i < n; ++i) {
        model.coordinates.emplace_back(float(i / 2), float(i % 2), 0.0f);
        model.coordIndex.push_back(i);
    }
    SbWingedEdge mesh = build(model);
    EXPECT_EQ(mesh.getNumFaces(), n - 2);
    EXPECT_EQ(mesh.getNumVertices(), n);
    EXPECT_EQ(mesh.getNumEdges(), 2 * n - 3);
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    // Zig-zag from (0,0) to (0,1) to (1,0): the first triangle winds clockwise, so all face -z.
    for (const SbWEFace& f : only(mesh).faces)
        EXPECT_TRUE(near(f.normal, down)) << str(f.normal);
}

// Two strips that share an edge leave one record with two faces there; the shared edge's halves
// are gone, and each border vertex's two border edges name each other.
TEST(SbWingedEdgeBuild, SharedEdgeBecomesOneRecordAndBordersLoop)
{
    StripModel model;
    model.coordinates = square();
    model.coordIndex = {0, 1, 2, -1, 2, 1, 3};
    SbWingedEdge mesh = build(model);
    const SbWEObject& o = only(mesh);
    int between = 0;
    for (const SbWEEdge& e : o.edges) {
        const bool is12 = (e.vertex1->position == SbVec3f(1, 0, 0) && e.vertex2->position == SbVec3f(0, 1, 0)) ||
                          (e.vertex2->position == SbVec3f(1, 0, 0) && e.vertex1->position == SbVec3f(0, 1, 0));
        if (!is12)
            continue;
        ++between;
        EXPECT_NE(e.face1, nullptr);
        EXPECT_NE(e.face2, nullptr);
    }
    EXPECT_EQ(between, 1);
    // Walk the single border loop: it visits all four border edges and returns.
    const SbWEEdge* start = nullptr;
    for (const SbWEEdge& e : o.edges)
        if (e.isBorder())
            start = &e;
    ASSERT_NE(start, nullptr);
    int steps = 0;
    const SbWEEdge* e = start;
    do {
        ASSERT_TRUE(e->isBorder());
        e = e->next2;
        ++steps;
    } while (e && e != start && steps < 10);
    EXPECT_EQ(e, start);
    EXPECT_EQ(steps, 4);
    // Vertex ids follow first use; every vertex normal of a flat patch is its face normal.
    std::vector<SbVec3f> expected = {square()[0], square()[1], square()[2], square()[3]};
    int i = 0;
    for (const SbWEVertex& v : o.vertices) {
        EXPECT_EQ(v.id, i);
        EXPECT_EQ(v.position, expected[i]);
        EXPECT_TRUE(near(v.normal, up)) << str(v.normal);
        ++i;
    }
}

TEST(SbWingedEdgeBuild, VertexIdsFollowFirstUseOfCoordinates)
{
    StripModel model;
    model.coordinates = {SbVec3f(9, 9, 9), SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0)};
    model.coordIndex = {3, 1, 2};
    SbWingedEdge mesh = build(model);
    std::vector<SbVec3f> seen;
    for (const SbWEVertex& v : only(mesh).vertices)
        seen.push_back(v.position);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], SbVec3f(0, 1, 0));
    EXPECT_EQ(seen[1], SbVec3f(0, 0, 0));
    EXPECT_EQ(seen[2], SbVec3f(1, 0, 0));
}

// Closed shapes: a tetrahedron as one strip whose first and last triangles meet, and the cube of
// 12 triangles in six strips.
TEST(SbWingedEdgeBuild, ClosedShapes)
{
    {
        SCOPED_TRACE("tetrahedron");
        StripModel model;
        model.coordinates = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(0, 0, 1)};
        model.coordIndex = {0, 2, 1, 3, 0, 2};
        SbWingedEdge mesh = build(model);
        const SbWEObject& o = only(mesh);
        EXPECT_EQ(mesh.getNumFaces(), 4);
        EXPECT_EQ(mesh.getNumEdges(), 6);
        EXPECT_EQ(mesh.getNumVertices(), 4);
        EXPECT_EQ(borderEdges(o), 0);
        EXPECT_TRUE(WingedEdgeChecker::check(mesh));
        expectFacesPoint(o, SbVec3f(0.25f, 0.25f, 0.25f), true);
    }
    {
        SCOPED_TRACE("cube");
        StripModel model;
        model.coordinates = cubeCorners();
        model.coordIndex = cubeStrips();
        SbWingedEdge mesh = build(model);
        const SbWEObject& o = only(mesh);
        EXPECT_EQ(mesh.getNumFaces(), 12);
        EXPECT_EQ(mesh.getNumEdges(), 18);
        EXPECT_EQ(mesh.getNumVertices(), 8);
        EXPECT_EQ(borderEdges(o), 0);
        EXPECT_TRUE(WingedEdgeChecker::check(mesh));
        const SbVec3f centre(0.5f, 0.5f, 0.5f);
        expectFacesPoint(o, centre, true);
        for (const SbWEVertex& v : o.vertices) {
            // Mean of the face normals over the incident edges: outward, not normalised.
            EXPECT_GT(v.normal.dot(v.position - centre), 0.0f) << "vertex " << v.id;
            EXPECT_LT(v.normal.length(), 1.0f) << "vertex " << v.id;
        }
    }
}

// Strips wound against each other end up consistently oriented.  Without normals every patch
// reached first is flipped, so the whole shape faces the way the first strip winds; with
// outward normals it faces outward whatever the strips do.  That is what an open box (the cube
// without its last side) shows; the closed cube faces outward in every case, since a closed
// object that faces in is turned around.
TEST(SbWingedEdgeBuild, InconsistentlyWoundStripsAreOrientedConsistently)
{
    struct Case {
        const char* name;
        std::vector<int> reversed;
        bool normals;
        bool outward; // the open box
    };
    const std::vector<Case> cases = {
        {"every other side reversed", {1, 3, 5}, false, true},
        {"first side reversed", {0}, false, false},
        {"all but the first reversed", {1, 2, 3, 4, 5}, false, true},
        {"first two reversed", {0, 1}, false, false},
        {"first side reversed, outward normals", {0}, true, true},
        {"all reversed, outward normals", {0, 1, 2, 3, 4, 5}, true, true},
    };
    for (const Case& c : cases) {
        for (bool closed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (closed ? ", closed cube" : ", open box"));
            StripModel model;
            model.coordinates = cubeCorners();
            model.coordIndex = cubeStrips(c.reversed);
            if (!closed) // the last side and its -1 go
                model.coordIndex.resize(model.coordIndex.size() - 5);
            if (c.normals) {
                for (const SbVec3f& p : model.coordinates)
                    model.normals.push_back(p - SbVec3f(0.5f, 0.5f, 0.5f));
                for (std::int32_t i : model.coordIndex)
                    model.normalIndex.push_back(i);
            }
            SbWingedEdge mesh = build(model);
            EXPECT_EQ(mesh.getNumEdges(), closed ? 18 : 17);
            EXPECT_EQ(borderEdges(only(mesh)), closed ? 0 : 4);
            EXPECT_TRUE(WingedEdgeChecker::check(mesh));
            expectFacesPoint(only(mesh), SbVec3f(0.5f, 0.5f, 0.5f), closed || c.outward);
        }
    }
}

// Separate triangles (one strip each) in a fan around a vertex, some wound the other way: every
// pair is linked through twins only, and orientation has to cross each of them.
TEST(SbWingedEdgeBuild, FanOfSeparateTrianglesIsOrientedAcrossEveryTwin)
{
    const int n = 8;
    StripModel model;
    model.coordinates.emplace_back(0, 0, 0);
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        model.coordinates.emplace_back(float(std::cos(a)), float(std::sin(a)), 0.0f);
    }
    for (int i = 0; i < n; ++i) {
        const std::int32_t b = 1 + i, c = 1 + (i + 1) % n;
        // Counterclockwise is (0, b, c); every third triangle is clockwise.
        if (i % 3 == 1)
            model.coordIndex.insert(model.coordIndex.end(), {0, c, b, -1});
        else
            model.coordIndex.insert(model.coordIndex.end(), {0, b, c, -1});
    }
    SbWingedEdge mesh = build(model);
    EXPECT_EQ(mesh.getNumFaces(), n);
    EXPECT_EQ(mesh.getNumEdges(), 2 * n);
    EXPECT_EQ(borderEdges(only(mesh)), n);
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    for (const SbWEFace& f : only(mesh).faces)
        EXPECT_TRUE(near(f.normal, up)) << "face " << f.id << " " << str(f.normal);
}

// Given normals decide which way a patch faces; normals that agree with the strip's winding give
// the same result as no normals.
TEST(SbWingedEdgeBuild, GivenNormalsPointingEitherWay)
{
    struct Case {
        const char* name;
        std::vector<SbVec3f> normals;
        std::vector<std::int32_t> normalIndex;
        SbVec3f expected;
    };
    const std::vector<Case> cases = {
        {"no normals", {}, {}, up},
        {"normals along the winding", {up}, {0, 0, 0, 0}, up},
        {"normals against the winding", {down}, {0, 0, 0, 0}, down},
        {"mostly against", {up, down}, {0, 1, 1, 1}, down},
        {"normal index list too short: ignored", {down}, {0, 0, 0}, up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StripModel model;
        model.coordinates = square();
        model.coordIndex = {0, 1, 2, 3};
        model.normals = c.normals;
        model.normalIndex = c.normalIndex;
        SbWingedEdge mesh = build(model);
        EXPECT_TRUE(WingedEdgeChecker::check(mesh));
        for (const SbWEFace& f : only(mesh).faces)
            EXPECT_TRUE(near(f.normal, c.expected)) << str(f.normal);
        // The vertex normals come from the faces, not from the given normals.
        for (const SbWEVertex& v : only(mesh).vertices)
            EXPECT_TRUE(near(v.normal, c.expected)) << str(v.normal);
    }
}

// Three triangles on one edge: the edge is reported from both its ends and stays three unpaired
// border edges; the rest of the model still builds.
TEST(SbWingedEdgeBuild, ThreeTrianglesOnOneEdgeAreNotAManifold)
{
    StripModel model;
    model.coordinates = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(0, -1, 0),
                         SbVec3f(0, 0, 1), SbVec3f(1, 1, 0)};
    model.coordIndex = {0, 1, 2, 5, -1, 1, 0, 3, -1, 0, 1, 4};
    CaptureStdout capture;
    SbWingedEdge mesh = build(model);
    EXPECT_EQ(capture.stop(), "Error: This is not a 2-manifold!\nError: This is not a 2-manifold!\n");
    EXPECT_EQ(mesh.getNumFaces(), 4);
    EXPECT_EQ(mesh.getNumVertices(), 6);
    EXPECT_EQ(mesh.getNumEdges(), 11); // 5 of the first strip, 3 + 3 of the single triangles
    EXPECT_TRUE(WingedEdgeChecker::check(mesh, WingedEdgeChecker::nonManifold()));
}

TEST(SbWingedEdgeBuild, ManifoldInputPrintsNothing)
{
    StripModel model;
    model.coordinates = cubeCorners();
    model.coordIndex = cubeStrips({2});
    CaptureStdout capture;
    SbWingedEdge mesh = build(model);
    EXPECT_EQ(capture.stop(), "");
}

// Indices outside the arrays never reach memory: such triangles are skipped and the rest builds.
TEST(SbWingedEdgeBuild, IndicesOutsideTheArraysAreSkipped)
{
    SbWingedEdge mesh;
    const std::vector<SbVec3f> coords = square();
    // Strip 0 1 2 3 9: the triangle with 9 is skipped; a normal index 7 gives a zero normal.
    mesh.buildFromTriangleStrips(3, coords, {0, 0, 0, 7, 0}, {down}, {0, 1, 2, 3, 9}, {5});
    // Strip lengths that run past the end of the index list are cut at its end.
    mesh.buildFromTriangleStrips(4, coords, {0, 0, 0}, {SbVec3f(0, 0, 0)}, {0, 1, 2}, {3, 6});
    ASSERT_EQ(mesh.objects.size(), 2u);
    EXPECT_EQ(mesh.objects.front().objectId, 3);
    EXPECT_EQ(mesh.objects.front().faces.size(), 2u);
    EXPECT_EQ(mesh.objects.back().faces.size(), 1u);
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    for (const SbWEFace& f : mesh.objects.front().faces)
        EXPECT_TRUE(near(f.normal, down)) << str(f.normal);
}

// A Moebius band cannot be oriented: one pair of halves still runs the same way when it is
// linked.  The build finishes, and no reference is left naming a freed record.
TEST(SbWingedEdgeBuild, NonOrientableBandLeavesNoDanglingReference)
{
    const int n = 12;
    StripModel model;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n, twist = a / 2;
        const SbVec3f centre(float(std::cos(a)), float(std::sin(a)), 0.0f);
        const SbVec3f across(float(0.3 * std::cos(twist) * std::cos(a)), float(0.3 * std::cos(twist) * std::sin(a)),
                             float(0.3 * std::sin(twist)));
        model.coordinates.push_back(centre + across); // top i = 2i
        model.coordinates.push_back(centre - across); // bottom i = 2i + 1
    }
    for (int i = 0; i < n; ++i) {
        const std::int32_t t = 2 * i, b = 2 * i + 1;
        // After the last segment top and bottom change places.
        const std::int32_t t1 = i + 1 < n ? 2 * (i + 1) : 1, b1 = i + 1 < n ? 2 * (i + 1) + 1 : 0;
        model.coordIndex.insert(model.coordIndex.end(), {t, b, t1, b1, -1});
    }
    SbWingedEdge mesh = build(model);
    EXPECT_EQ(mesh.getNumFaces(), 2 * n);
    EXPECT_EQ(mesh.getNumVertices(), 2 * n);
    EXPECT_EQ(mesh.getNumEdges(), 4 * n);
    for (const std::string& p : WingedEdgeChecker::problems(mesh, WingedEdgeChecker::nonManifold(), 1000))
        EXPECT_EQ(p.find("outside"), std::string::npos) << p;
}

// Every record carries its object's id; ids are list positions and counters list lengths.
TEST(SbWingedEdgeBuild, RecordsAreStampedAndNumbered)
{
    StripModel model;
    model.coordinates = cubeCorners();
    model.coordIndex = cubeStrips();
    SbWingedEdge mesh;
    model.buildInto(mesh, 7);
    const SbWEObject& o = only(mesh);
    EXPECT_EQ(o.objectId, 7);
    EXPECT_EQ(o.numVertices, 8);
    EXPECT_EQ(o.numEdges, 18);
    EXPECT_EQ(o.numFaces, 12);
    WingedEdgeChecker::Options options;
    options.idsArePositions = true;
    EXPECT_TRUE(WingedEdgeChecker::check(mesh, options)); // also checks every objectId
    for (const SbWEEdge& e : o.edges)
        EXPECT_EQ(e.flags, 0u);
    for (const SbWEFace& f : o.faces)
        EXPECT_EQ(f.flags, 0u);
}

// A finely stripped torus of a million triangles builds into one closed, consistent object (the
// depth-first orientation runs on its own stack, not the call stack).
TEST(SbWingedEdgeBuild, MillionTriangleTorus)
{
    const StripModel model = StripModel::torus(1000, 500);
    ASSERT_EQ(model.triangleCount(), 1000000u);
    SbWingedEdge mesh;
    model.buildInto(mesh);
    EXPECT_EQ(mesh.getNumFaces(), 1000000);
    EXPECT_EQ(mesh.getNumVertices(), 500000);
    EXPECT_EQ(mesh.getNumEdges(), 1500000);
    EXPECT_EQ(borderEdges(only(mesh)), 0);
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    // Outward: the face normal points away from the tube's centre circle.
    int inward = 0;
    for (const SbWEFace& f : only(mesh).faces) {
        const SbVec3f c = f.centroid();
        SbVec3f axis(c[0], c[1], 0);
        axis.normalize();
        if (f.normal.dot(c - axis * 2.0f) <= 0)
            ++inward;
    }
    EXPECT_EQ(inward, 0);
}
