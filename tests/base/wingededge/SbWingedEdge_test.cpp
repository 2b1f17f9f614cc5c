// The winged-edge records and the whole-mesh operations: copy, assignment, compaction, clearing,
// renumbering, counting and the small utilities.
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWEVertexFlags.h"

#include "StripModel.h"
#include "WingedEdgeChecker.h"
#include "WingedEdgeQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Cube of 12 triangles, one object.
StripModel cube()
{
    StripModel m;
    // Each coordinate is read from the bits of i: bit 0 gives x, bit 1 gives y and bit 2 gives z,
    // so i = 5 becomes (1, 0, 1) and i = 6 becomes (0, 1, 1).
    for (int i = 0; i < 8; ++i)
        m.coordinates.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    // Six strips of four corners, one per side, each give two triangles. That makes 12 faces, 18
    // edges (12 sides plus 6 diagonals) and 8 vertices.
    m.coordIndex = {0, 2, 1, 3, -1, 4, 5, 6, 7, -1, 0, 1, 4, 5, -1,
                    2, 6, 3, 7, -1, 0, 4, 2, 6, -1, 1, 3, 5, 7, -1};
    return m;
}

StripModel quad()
{
    StripModel m;
    m.coordinates = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(1, 1, 0)};
    // One strip with no -1 terminator gives two triangles sharing the diagonal 1-2: 4 vertices, 5
    // edges and 2 faces, with the 4 outer edges on the border.
    m.coordIndex = {0, 1, 2, 3};
    return m;
}

// Sets of the addresses of every record, to show that a copy shares none.
std::vector<const void*> addresses(const SbWingedEdge& mesh)
{
    std::vector<const void*> out;
    for (const SbWEObject& o : mesh.objects) {
        for (const SbWEVertex& v : o.vertices)
            out.push_back(&v);
        for (const SbWEEdge& e : o.edges)
            out.push_back(&e);
        for (const SbWEFace& f : o.faces)
            out.push_back(&f);
    }
    // Sorting is required: std::set_intersection in the assignment test only works on sorted
    // ranges.
    std::sort(out.begin(), out.end());
    return out;
}

// Leaves gaps in every kind of id by multiplying them (references stay intact).
void spreadIds(SbWingedEdge& mesh)
{
    // The ids become non-contiguous but stay distinct. Vertex 2 becomes 6, edges 0 and 3 become 1
    // and 7, and face 1 becomes 5; no two records of one kind collide.
    for (SbWEObject& o : mesh.objects) {
        for (SbWEVertex& v : o.vertices)
            v.id *= 3;
        for (SbWEEdge& e : o.edges)
            e.id = e.id * 2 + 1;
        for (SbWEFace& f : o.faces)
            f.id *= 5;
    }
}

} // namespace

TEST(SbWingedEdge, EmptyMesh)
{
    SbWingedEdge mesh;
    EXPECT_EQ(mesh.getNumFaces(), 0);
    EXPECT_EQ(mesh.getNumEdges(), 0);
    EXPECT_EQ(mesh.getNumVertices(), 0);
    EXPECT_EQ(mesh.curvatureMode, 1);
    EXPECT_DOUBLE_EQ(mesh.threshold, 0.01);
    EXPECT_EQ(mesh.visualizationMode, 2);
    // The four state flags are non-negative, so a zero sum shows that each of them starts at 0.
    EXPECT_EQ(mesh.copyCurrent + mesh.modified + mesh.silhouettesPrepared + mesh.listsValid, 0);
    // Each whole-mesh operation must accept a mesh with no objects and leave it empty.
    mesh.clear();
    mesh.renumber();
    mesh.clearFlags();
    mesh.compact();
    EXPECT_TRUE(mesh.objects.empty());
}

TEST(SbWingedEdge, CountsAreSummedListLengths)
{
    SbWingedEdge mesh;
    cube().buildInto(mesh, 0);
    quad().buildInto(mesh, 1);
    // The cube adds 12 faces, 18 edges and 8 vertices; the open quad adds 2, 5 and 4.
    EXPECT_EQ(mesh.getNumFaces(), 12 + 2);
    EXPECT_EQ(mesh.getNumEdges(), 18 + 5);
    EXPECT_EQ(mesh.getNumVertices(), 8 + 4);
    // The counters are not consulted.
    mesh.objects.front().numFaces = 1000;
    EXPECT_EQ(mesh.getNumFaces(), 14);
}

// Assignment copies every record deeply, with ids, attributes and references; it takes over
// copyCurrent, modified and the settings, and keeps silhouettesPrepared and listsValid.
TEST(SbWingedEdge, AssignmentIsDeepAndKeepsTheDrawingFlags)
{
    SbWingedEdge source;
    cube().buildInto(source, 4);
    quad().buildInto(source, 9);
    // Nonzero flags are put on records in both objects, so the copied attributes are not all zero.
    source.objects.front().vertices.front().flags = 2;
    source.objects.front().edges.front().flags = 8;
    source.objects.back().faces.back().flags = 2;
    source.copyCurrent = 1;
    source.modified = 1;
    source.silhouettesPrepared = 1;
    source.listsValid = 1;
    source.curvatureMode = 5;
    source.threshold = 0.25;
    source.visualizationMode = 7;

    SbWingedEdge dest;
    // dest already holds an object, and its silhouettesPrepared of 0 differs from the source's 1.
    // The checks below therefore show that the objects are replaced and that this flag is kept
    // rather than copied.
    quad().buildInto(dest, 3); // replaced by the assignment
    dest.silhouettesPrepared = 0;
    dest.listsValid = 1;
    dest = source;

    EXPECT_EQ(dest.copyCurrent, 1);
    EXPECT_EQ(dest.modified, 1);
    EXPECT_EQ(dest.curvatureMode, 5);
    EXPECT_DOUBLE_EQ(dest.threshold, 0.25);
    EXPECT_EQ(dest.visualizationMode, 7);
    EXPECT_EQ(dest.silhouettesPrepared, 0);
    EXPECT_EQ(dest.listsValid, 1);

    ASSERT_EQ(dest.objects.size(), 2u);
    // Source and destination objects are walked in step, which relies on the copy keeping the
    // object order and each vertex list's order.
    auto s = source.objects.begin();
    for (const SbWEObject& d : dest.objects) {
        EXPECT_EQ(fingerprint(d), fingerprint(*s));
        auto sv = s->vertices.begin();
        for (const SbWEVertex& v : d.vertices) {
            EXPECT_EQ(v.position, sv->position);
            EXPECT_EQ(v.normal, sv->normal);
            ++sv;
        }
        ++s;
    }
    // The two address lists are sorted, so an empty intersection means the copy reuses no vertex,
    // edge or face record of the source.
    std::vector<const void*> a = addresses(source), b = addresses(dest), common;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
    EXPECT_TRUE(common.empty());
    EXPECT_TRUE(WingedEdgeChecker::check(dest));

    // The copy is independent of its source.
    source.clear();
    // The copy still holds all 14 faces after the source is cleared, so its records do not depend
    // on the source's storage.
    EXPECT_EQ(dest.getNumFaces(), 14);
    EXPECT_TRUE(WingedEdgeChecker::check(dest));
}

TEST(SbWingedEdge, CopyObjectsAppends)
{
    SbWingedEdge a, b;
    cube().buildInto(a, 0);
    quad().buildInto(b, 1);
    // copyObjects appends a's objects after b's own, so b's quad (id 1) stays first and the copied
    // cube (id 0) comes last.
    b.copyObjects(a);
    ASSERT_EQ(b.objects.size(), 2u);
    EXPECT_EQ(b.objects.back().objectId, 0);
    EXPECT_EQ(b.getNumFaces(), 14);
    EXPECT_TRUE(WingedEdgeChecker::check(b));
}

// compact keeps ids, attributes and references, gaps in the ids; renumber closes them.
TEST(SbWingedEdge, CompactKeepsIdGapsAndRenumberClosesThem)
{
    SbWingedEdge mesh;
    cube().buildInto(mesh);
    spreadIds(mesh);
    const auto before = fingerprint(mesh.objects.front());
    // After spreadIds the ids have gaps; compact must leave the fingerprint, which includes those
    // ids, unchanged.
    mesh.compact();
    EXPECT_EQ(fingerprint(mesh.objects.front()), before);
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));

    mesh.renumber();
    WingedEdgeChecker::Options options;
    // idsArePositions makes the checker require each id to equal its list index. It holds only
    // after renumber, which also resets the counters to the list lengths 8, 18 and 12.
    options.idsArePositions = true;
    EXPECT_TRUE(WingedEdgeChecker::check(mesh, options));
    EXPECT_EQ(mesh.objects.front().numVertices, 8);
    EXPECT_EQ(mesh.objects.front().numEdges, 18);
    EXPECT_EQ(mesh.objects.front().numFaces, 12);
}

TEST(SbWingedEdge, ClearKeepsSettings)
{
    SbWingedEdge mesh;
    cube().buildInto(mesh);
    mesh.setCurvatureMode(3);
    mesh.setThreshold(0.5);
    mesh.copyCurrent = 1;
    // clear drops only the objects; the curvature mode, threshold and copyCurrent survive.
    mesh.clear();
    EXPECT_TRUE(mesh.objects.empty());
    EXPECT_EQ(mesh.getCurvatureMode(), 3);
    EXPECT_DOUBLE_EQ(mesh.getThreshold(), 0.5);
    EXPECT_EQ(mesh.copyCurrent, 1);
}

TEST(SbWingedEdge, SetVisualizationModeAlwaysClearsListsValid)
{
    SbWingedEdge mesh;
    // Mode 2 is the default and is set twice. This shows that listsValid is cleared even when the
    // mode does not change.
    for (int mode : {2, 2, 5}) {
        mesh.listsValid = 1;
        mesh.setVisualizationMode(mode);
        EXPECT_EQ(mesh.getVisualizationMode(), mode);
        EXPECT_EQ(mesh.listsValid, 0);
    }
}

TEST(SbWingedEdge, FlagsAreClearedWholeOrByMask)
{
    SbWingedEdge mesh;
    cube().buildInto(mesh);
    SbWEObject& o = mesh.objects.front();
    for (SbWEVertex& v : o.vertices)
        v.flags = SbWEVertexFlags::ON_SHARP_EDGE | SbWEVertexFlags::UNREFINED;
    for (SbWEEdge& e : o.edges)
        e.flags =
            SbWEEdgeFlags::SHARP | SbWEEdgeFlags::SUBDIVISION_BORDER | SbWEEdgeFlags::NOT_SPLIT;
    for (SbWEFace& f : o.faces)
        f.flags = SbWEFaceFlags::VISITED | SbWEFaceFlags::MARKED;
    // Clearing by mask removes only the named bits: UNREFINED goes and ON_SHARP_EDGE stays. On
    // edges, only SHARP is left from the three bits.
    o.clearVertexFlags(SbWEVertexFlags::UNREFINED);
    o.clearEdgeFlags(SbWEEdgeFlags::SUBDIVISION_BORDER | SbWEEdgeFlags::NOT_SPLIT);
    for (const SbWEVertex& v : o.vertices)
        EXPECT_EQ(v.flags, SbWEVertexFlags::ON_SHARP_EDGE);
    for (const SbWEEdge& e : o.edges)
        EXPECT_EQ(e.flags, SbWEEdgeFlags::SHARP);
    // Without a mask every edge bit is cleared.
    o.clearEdgeFlags();
    for (const SbWEEdge& e : o.edges)
        EXPECT_EQ(e.flags, 0u);
    // The face flags VISITED and MARKED have not been touched until now; mesh.clearFlags clears
    // them along with the vertex flags.
    mesh.clearFlags();
    for (const SbWEVertex& v : o.vertices)
        EXPECT_EQ(v.flags, 0u);
    for (const SbWEFace& f : o.faces)
        EXPECT_EQ(f.flags, 0u);
}

TEST(SbWingedEdge, AppendUsesAndAdvancesTheCounters)
{
    SbWEObject o(6);
    o.numVertices = 10;
    o.numFaces = 3;
    SbWEVertex v;
    v.id = 99;
    v.position = SbVec3f(1, 2, 3);
    // The passed id 99 is ignored. Each append takes the id from the object's counter and then
    // advances it: vertices get 10 and 11, leaving numVertices at 12.
    SbWEVertex* a = o.appendVertex(v);
    SbWEVertex* b = o.appendVertex(v);
    EXPECT_EQ(a->id, 10);
    EXPECT_EQ(b->id, 11);
    EXPECT_EQ(o.numVertices, 12);
    EXPECT_EQ(&o.vertices.back(), b);
    EXPECT_EQ(b->position, SbVec3f(1, 2, 3));
    // The edge counter starts at 0 on a new object, and the face counter was set to 3, so the
    // appended face gets id 3.
    SbWEEdge* e = o.appendEdge(new SbWEEdge);
    EXPECT_EQ(e->id, 0);
    EXPECT_EQ(o.numEdges, 1);
    EXPECT_EQ(o.appendFace(SbWEFace())->id, 3);
    // stampObjectId writes the object's id 6 into every record it holds.
    o.stampObjectId();
    EXPECT_EQ(o.vertices.front().objectId, 6);
    EXPECT_EQ(o.edges.front().objectId, 6);
    EXPECT_EQ(o.faces.front().objectId, 6);
}

TEST(SbWingedEdge, ReverseEdgeAndOtherEnd)
{
    SbWEVertex a, b;
    a.id = 1;
    b.id = 2;
    SbWEEdge w[4];
    SbWEFace f, g;
    SbWEEdge e;
    e.vertex1 = &a;
    e.vertex2 = &b;
    e.prev1 = &w[0];
    e.next1 = &w[1];
    e.prev2 = &w[2];
    e.next2 = &w[3];
    e.face1 = &f;
    e.face2 = &g;
    // otherEnd compares the given id with the ends: id 1 (a) gives b, and id 2 (b) gives a. An id
    // matching neither end falls through to vertex1.
    EXPECT_EQ(e.otherEnd(1), &b);
    EXPECT_EQ(e.otherEnd(2), &a);
    EXPECT_EQ(e.otherEnd(77), &a); // neither end: vertex1
    // Reversal swaps the two vertices and swaps prev with next inside each wing, but leaves face1
    // and face2 where they were.
    e.reverseEdge();
    EXPECT_EQ(e.vertex1, &b);
    EXPECT_EQ(e.vertex2, &a);
    EXPECT_EQ(e.prev1, &w[1]);
    EXPECT_EQ(e.next1, &w[0]);
    EXPECT_EQ(e.prev2, &w[3]);
    EXPECT_EQ(e.next2, &w[2]);
    EXPECT_EQ(e.face1, &f);
    EXPECT_EQ(e.face2, &g);
}

// The centroid is the mean of the corners whichever edge the face's list starts with; the
// centroid array is indexed by face id, gaps included.
TEST(SbWingedEdge, CentroidsAndCentroidArray)
{
    SbWingedEdge mesh;
    StripModel m;
    // The corners' mean is ((0+3+0)/3, (0+0+3)/3, 0) = (1, 1, 0). Rotating the edge list three
    // times starts the face at each of its edges once.
    m.coordinates = {SbVec3f(0, 0, 0), SbVec3f(3, 0, 0), SbVec3f(0, 3, 0)};
    m.coordIndex = {0, 1, 2};
    m.buildInto(mesh);
    SbWEFace& f = mesh.objects.front().faces.front();
    for (int turn = 0; turn < 3; ++turn) {
        EXPECT_EQ(f.centroid(), SbVec3f(1, 1, 0)) << "turn " << turn;
        std::rotate(f.edges.begin(), f.edges.begin() + 1, f.edges.end());
    }

    SbWingedEdge cubeMesh;
    cube().buildInto(cubeMesh);
    // With face ids multiplied by 5, the ids run 0, 5, ..., 55. The array must be large enough for
    // the largest id, and the gaps between ids are left unread.
    spreadIds(cubeMesh);
    const SbWEObject& o = cubeMesh.objects.front();
    std::unique_ptr<SbVec3f[]> centroids(o.faceCentroidArray());
    for (const SbWEFace& face : o.faces)
        EXPECT_EQ(centroids[face.id], face.centroid()) << "face " << face.id;
}

// The ring walk runs counterclockwise about the face normal from the first listed edge's end.
TEST(SbWingedEdge, RingWalkFollowsTheOrientation)
{
    SbWingedEdge mesh;
    cube().buildInto(mesh);
    for (const SbWEFace& f : mesh.objects.front().faces) {
        std::vector<SbWEVertex*> ring = f.ringWalk();
        ASSERT_EQ(ring.size(), 3u);
        const SbWEEdge* first = f.edges.front();
        // The walk starts at the first edge's vertex1 when the face is that edge's face1, and at
        // vertex2 otherwise.
        EXPECT_EQ(ring[0], first->face1 == &f ? first->vertex1 : first->vertex2);
        // A positive dot product of (r1 - r0) x (r2 - r0) with the face normal means the three
        // vertices turn counterclockwise seen from the normal's side.
        const SbVec3f n = (ring[1]->position - ring[0]->position).cross(ring[2]->position - ring[0]->position);
        EXPECT_GT(n.dot(f.normal), 0.0f) << "face " << f.id;
    }
}

// The checker itself finds broken wings, cycles and counters.
TEST(SbWingedEdge, CheckerFindsBrokenTopology)
{
    // Each case builds a fresh cube and applies one fault, so every report comes from that fault
    // alone.
    auto problemsAfter = [](auto&& breakIt) {
        SbWingedEdge mesh;
        cube().buildInto(mesh);
        breakIt(mesh.objects.front());
        return WingedEdgeChecker::problems(mesh);
    };
    EXPECT_TRUE(problemsAfter([](SbWEObject&) {}).empty());
    // A reversed edge, swapped links in one wing, a counter of 3 instead of 18, a second face with
    // id 0, a flipped normal and a vertex missing one edge must each be reported.
    EXPECT_FALSE(problemsAfter([](SbWEObject& o) { o.edges.front().reverseEdge(); }).empty());
    EXPECT_FALSE(problemsAfter([](SbWEObject& o) { std::swap(o.edges.front().next1, o.edges.front().prev1); }).empty());
    EXPECT_FALSE(problemsAfter([](SbWEObject& o) { o.numEdges = 3; }).empty());
    EXPECT_FALSE(problemsAfter([](SbWEObject& o) { o.faces.back().id = 0; }).empty());
    EXPECT_FALSE(problemsAfter([](SbWEObject& o) { o.faces.front().normal = -o.faces.front().normal; }).empty());
    EXPECT_FALSE(problemsAfter([](SbWEObject& o) { o.vertices.front().edges.pop_back(); }).empty());
    SbWingedEdge open;
    quad().buildInto(open);
    SbWEEdge* border = nullptr;
    for (SbWEEdge& e : open.objects.front().edges)
        if (e.isBorder())
            border = &e;
    // Linking a border edge's second wing to itself breaks the loop of edges around the open side,
    // which the checker must reject.
    border->next2 = border;
    EXPECT_FALSE(WingedEdgeChecker::problems(open).empty());
}

TEST(SbWingedEdge, FaceNormalsHoldAtExtremeScales)
{
    // One triangle with normal (2, 3, 6) / 7, scaled from subnormal to near the float maximum.
    for (const float scale : {1e-42f, 1e-38f, 1e-20f, 1.0f, 1e20f, 1e36f}) {
        SCOPED_TRACE(std::to_string(scale));
        const SbVec3f a(0, 0, 0), b(3, -2, 0), c(6, 0, -2);
        // (3, -2, 0) x (6, 0, -2) = (4, 6, 12), of length 14, which gives the unit normal (2, 3,
        // 6) / 7.
        const SbVec3f n = (b - a).cross(c - a);
        StripModel model = StripModel::triangles({a * scale, b * scale, c * scale}, {{0, 1, 2}}, {n, n, n});
        SbWingedEdge mesh;
        model.buildInto(mesh);
        SbWEObject& o = mesh.objects.front();
        // The face normal is computed again from the scaled positions, so the result has to
        // survive products that underflow or grow very large.
        o.computeFaceNormals();
        ASSERT_EQ(o.faces.size(), 1u);
        const SbVec3f got = o.faces.front().normal;
        const SbVec3f want = SbVec3f(n[0], n[1], n[2]) / n.length();
        // Only the subnormal scale 1e-42 gets the looser tolerance of 1e-2; every other scale must
        // agree to within 1e-6.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], want[k], scale < 1e-40f ? 1e-2f : 1e-6f);
    }
}
