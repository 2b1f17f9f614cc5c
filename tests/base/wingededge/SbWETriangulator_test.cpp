// Triangulation: the fan from the apex in creation order, ids from the counters, and meshes of
// triangles left alone.
#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWETriangulator.h"
#include "base/wingededge/SbWingedEdge.h"

#include "StripModel.h"
#include "WingedEdgeChecker.h"
#include "WingedEdgeQuery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A flat convex k-gon in z = 0 as a fan of triangles, merged into one face by polygonation.
void buildPolygon(SbWingedEdge& mesh, int k)
{
    std::vector<SbVec3f> points;
    std::vector<std::array<std::int32_t, 3>> fan;
    for (int i = 0; i < k; ++i) {
        const double a = 6.283185307179586 * i / k;
        points.emplace_back(float(std::cos(a)), float(std::sin(a)), 0.0f);
        if (i >= 2)
            fan.push_back({{0, i - 1, i}});
    }
    StripModel::triangles(points, fan).buildInto(mesh);
    mesh.polygonate(0.2);
}

WingedEdgeChecker::Options betweenRenumberings()
{
    WingedEdgeChecker::Options o;
    o.countersEqualLengths = false;
    return o;
}

// Every record's object id, position and normal, in list order (fingerprint has the topology).
std::vector<std::vector<float>> recordValues(const SbWEObject& o)
{
    std::vector<std::vector<float>> out;
    for (const SbWEVertex& v : o.vertices)
        out.push_back({float(v.objectId), v.position[0], v.position[1], v.position[2], v.normal[0], v.normal[1],
                       v.normal[2]});
    for (const SbWEEdge& e : o.edges)
        out.push_back({float(e.objectId)});
    for (const SbWEFace& f : o.faces)
        out.push_back({float(f.objectId), f.normal[0], f.normal[1], f.normal[2]});
    return out;
}

} // namespace

TEST(SbWETriangulator, StampedFormGivesTheSameRecords)
{
    // After a subdivision step every record carries the object's id; the form that stamps only
    // its new records must leave exactly what the full stamp leaves.  Quads, a border, sharp
    // edges and larger polygons.
    struct Case {
        const char* name;
        std::function<void(SbWingedEdge&)> build;
    };
    const Case cases[] = {
        {"quad cube, Catmull-Clark", [](SbWingedEdge& m) {
             StripModel::cubeStrips().buildInto(m);
             m.polygonate(0.2);
             m.objects.front().objectId = 7;
             m.objects.front().catmullClarkStep(true);
         }},
        {"open square, Catmull-Clark", [](SbWingedEdge& m) {
             StripModel::square().buildInto(m);
             m.objects.front().objectId = 7;
             m.objects.front().catmullClarkStep(true);
         }},
        {"sharp cube, Doo-Sabin", [](SbWingedEdge& m) {
             StripModel::cubeStrips().buildInto(m);
             m.polygonate(0.2);
             for (SbWEEdge& e : m.objects.front().edges)
                 e.flags |= SbWEEdgeFlags::SHARP;
             m.objects.front().objectId = 7;
             m.objects.front().dooSabinStep();
         }},
        {"hexagon, Doo-Sabin", [](SbWingedEdge& m) {
             buildPolygon(m, 6);
             m.objects.front().objectId = 7;
             m.objects.front().dooSabinStep();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SbWingedEdge full, stamped;
        c.build(full);
        c.build(stamped);
        full.objects.front().triangulate();
        SbWETriangulator::triangulateStamped(stamped.objects.front());
        const SbWEObject& a = full.objects.front();
        const SbWEObject& b = stamped.objects.front();
        EXPECT_GT(b.numFaces, 0);
        EXPECT_EQ(fingerprint(b), fingerprint(a));
        EXPECT_EQ(recordValues(b), recordValues(a));
        for (const auto& row : recordValues(b))
            ASSERT_EQ(row[0], 7.0f);
    }
}

TEST(SbWETriangulator, FansFromTheApexInCreationOrder)
{
    // Ring w0 .. w(k-1) of the polygon; the new faces in order, then the split face itself.
    struct Case {
        int k;
        std::vector<std::vector<int>> triangles; // as indices into the ring
    };
    const Case cases[] = {
        {4, {{0, 1, 3}, {3, 1, 2}}},
        {5, {{0, 1, 4}, {1, 2, 4}, {4, 2, 3}}},
        {6, {{0, 1, 5}, {1, 2, 5}, {2, 3, 5}, {5, 3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        SbWingedEdge mesh;
        buildPolygon(mesh, c.k);
        SbWEObject& o = mesh.objects.front();
        ASSERT_EQ(o.faces.size(), 1u);
        SbWEFace& polygon = o.faces.front();
        const std::vector<int> ring = ringIds(polygon);
        ASSERT_EQ(ring.size(), std::size_t(c.k));
        const int edgesBefore = o.numEdges;
        const int facesBefore = o.numFaces;

        o.triangulate();
        EXPECT_TRUE(WingedEdgeChecker::check(mesh, betweenRenumberings()));
        ASSERT_EQ(o.faces.size(), std::size_t(c.k - 2));
        EXPECT_EQ(o.numEdges, edgesBefore + c.k - 3);
        EXPECT_EQ(o.numFaces, facesBefore + c.k - 3);

        // New faces follow the split face in the list, with ids from the counter.
        std::vector<const SbWEFace*> order;
        for (const SbWEFace& f : o.faces)
            order.push_back(&f);
        std::rotate(order.begin(), order.begin() + 1, order.end());
        for (std::size_t t = 0; t < order.size(); ++t) {
            std::vector<int> expected;
            for (int i : c.triangles[t])
                expected.push_back(ring[i]);
            const std::vector<int> got = ringIds(*order[t]);
            EXPECT_TRUE(sameCycle(got, expected)) << "triangle " << t;
            if (t + 1 < order.size()) {
                EXPECT_EQ(got, expected) << "a new face starts its ring walk at its first vertex";
                EXPECT_EQ(order[t]->id, facesBefore + int(t));
            }
            EXPECT_NEAR(order[t]->normal[2], 1.0f, 1e-6f);
        }
        // New edges run from w(i) to the apex, ids from the counter.
        int i = 1;
        for (const SbWEEdge& e : o.edges) {
            if (e.id < edgesBefore)
                continue;
            EXPECT_EQ(e.id, edgesBefore + i - 1);
            EXPECT_EQ(e.vertex1->id, ring[i]);
            EXPECT_EQ(e.vertex2->id, ring[c.k - 1]);
            ++i;
        }
    }
}

TEST(SbWETriangulator, TrianglesStayAsTheyAre)
{
    SbWingedEdge mesh;
    StripModel::torus(6, 5).buildInto(mesh);
    const auto before = fingerprint(mesh.objects.front());
    mesh.objects.front().triangulate();
    EXPECT_EQ(fingerprint(mesh.objects.front()), before);
}

TEST(SbWETriangulator, PolygonatedCubeBecomesTwelveTrianglesAgain)
{
    SbWingedEdge mesh;
    StripModel::cubeStrips().buildInto(mesh);
    mesh.polygonate(0.2);
    mesh.objects.front().triangulate();
    EXPECT_EQ(counts(mesh), (MeshCounts{8, 18, 12}));
    EXPECT_TRUE(WingedEdgeChecker::check(mesh, betweenRenumberings()));
}
