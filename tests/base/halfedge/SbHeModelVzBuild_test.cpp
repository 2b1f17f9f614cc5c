// The half-edge model built from winged-edge meshes.
#include "base/fields/SbCurvatureVz.h"
#include "base/halfedge/SbHeModelVz.h"
#include "base/wingededge/SbWingedEdge.h"

#include "CaptureStdout.h"
#include "halfedge/HalfEdgeCounts.h"
#include "SampleModel.h"
#include "StripModel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// One object holding one quadrilateral face, linked by hand: its ring walk visits b, c, d, a
// (it starts at the first edge's vertex1), so the fan is (b, c, d), (b, d, a).
void quadMesh(SbWingedEdge& mesh)
{
    mesh.objects.emplace_back(0);
    SbWEObject& o = mesh.objects.back();
    const SbVec3f corner[4] = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(1, 1, 0), SbVec3f(0, 1, 0)};
    SbWEVertex* v[4];
    for (int i = 0; i < 4; ++i) {
        SbWEVertex rec;
        rec.position = corner[i];
        v[i] = o.appendVertex(rec);
    }
    SbWEFace* f = o.appendFace(SbWEFace());
    f->normal = SbVec3f(0, 0, 1);
    SbWEEdge* e[4];
    for (int i = 0; i < 4; ++i) {
        // In face1's cycle an edge runs from vertex2 to vertex1: here from corner i to i + 1.
        e[i] = o.appendEdge(new SbWEEdge);
        e[i]->vertex2 = v[i];
        e[i]->vertex1 = v[(i + 1) % 4];
        e[i]->face1 = f;
    }
    for (int i = 0; i < 4; ++i) {
        e[i]->next1 = e[(i + 1) % 4];
        e[i]->prev1 = e[(i + 3) % 4];
        e[i]->prev2 = e[(i + 1) % 4]; // border loop
        e[i]->next2 = e[(i + 3) % 4];
        f->edges.push_back(e[i]);
        v[i]->edges.push_back(e[i]);
        v[(i + 1) % 4]->edges.push_back(e[i]);
    }
}

StripModel tetrahedron()
{
    StripModel m;
    m.coordinates = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(0, 0, 1)};
    m.coordIndex = {0, 2, 1, -1, 0, 1, 3, -1, 1, 2, 3, -1, 0, 3, 2, -1};
    return m;
}

} // namespace

TEST(SbHeModelVzBuild, QuadrilateralFaceBecomesAFanOfTwoTriangles)
{
    SbWingedEdge mesh;
    quadMesh(mesh);
    SbHeModelVz model;
    model.build(mesh);
    ASSERT_EQ(model.vertices.size(), 4u);
    ASSERT_EQ(model.triangles.size(), 2u);
    const int expected[2][3] = {{1, 2, 3}, {1, 3, 0}};
    for (int t = 0; t < 2; ++t)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(model.triangles[t]->v[c]->index, expected[t][c]) << "triangle " << t;
    EXPECT_EQ(model.halfEdges.size(), 10u); // five edges
    EXPECT_EQ(boundaryHalfEdges(model), 4);
    EXPECT_TRUE(model.built);
    // Every vertex's valence is its number of triangles plus one.
    const int valence[4] = {2, 3, 2, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(model.vertices[i]->valence(), valence[i]) << "vertex " << i;
    EXPECT_EQ(model.triangles[0]->normal, SbVec3f(0, 0, 1));
}

TEST(SbHeModelVzBuild, TetrahedronFromStripsIsClosed)
{
    SbWingedEdge mesh;
    tetrahedron().buildInto(mesh);
    SbHeModelVz model;
    model.build(mesh);
    ASSERT_EQ(model.triangles.size(), 4u);
    EXPECT_EQ(boundaryHalfEdges(model), 0);
    for (const auto& e : model.halfEdges)
        EXPECT_NE(e.second->partner, nullptr);
    for (const HeVertex* v : model.vertices)
        EXPECT_EQ(v->valence(), 3);
    const SbVec3f centre(0.25f, 0.25f, 0.25f);
    for (const HeTriangle* t : model.triangles)
        EXPECT_GT(t->normal.dot(t->v[0]->position - centre), 0.0f) << "triangle " << t->index;
}

TEST(SbHeModelVzBuild, IndicesRunOnAcrossObjects)
{
    SbWingedEdge mesh;
    tetrahedron().buildInto(mesh, 0);
    StripModel second = tetrahedron();
    for (SbVec3f& p : second.coordinates)
        p += SbVec3f(5, 0, 0);
    second.buildInto(mesh, 1);
    SbHeModelVz model;
    model.build(mesh);
    ASSERT_EQ(model.vertices.size(), 8u);
    ASSERT_EQ(model.triangles.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(model.vertices[i]->index, i);
        EXPECT_EQ(model.triangles[i]->index, i);
    }
    EXPECT_EQ(model.lastVertexIndex, 7);
    EXPECT_EQ(model.lastTriangleIndex, 7);
    EXPECT_EQ(model.vertices[4]->position, SbVec3f(5, 0, 0)); // first vertex of the second object
    EXPECT_EQ(model.bounds.min, SbVec3f(0, 0, 0));
    EXPECT_EQ(model.bounds.max, SbVec3f(6, 1, 1));
    for (const HeTriangle* t : model.triangles) // no triangle mixes the objects
        EXPECT_EQ(t->v[0]->index / 4, t->v[2]->index / 4);
    EXPECT_EQ(boundaryHalfEdges(model), 0);
}

TEST(SbHeModelVzBuild, VertexIdsMapToIndicesHoweverTheyAreNumbered)
{
    // Two objects with their vertex ids renumbered: the model must keep the list order and the
    // same triangles, whether the ids run in list order from elsewhere, are dense but out of
    // order, or are scattered.
    struct Numbering {
        const char* name;
        std::int32_t (*id)(int k, int n);
    };
    const Numbering numberings[] = {
        {"as built", [](int k, int) { return std::int32_t(k); }},
        {"in order from 40", [](int k, int) { return std::int32_t(40 + k); }},
        {"reversed", [](int k, int n) { return std::int32_t(n - 1 - k); }},
        {"scattered", [](int k, int) { return std::int32_t(1000 * k + 7); }},
    };
    auto corners = [](const SbHeModelVz& model) {
        std::vector<int> out;
        for (const HeTriangle* t : model.triangles)
            for (const HeVertex* v : t->v)
                out.push_back(v->index);
        return out;
    };
    std::vector<int> expected;
    for (const Numbering& numbering : numberings) {
        SCOPED_TRACE(numbering.name);
        SbWingedEdge mesh;
        StripModel::torus(6, 4).buildInto(mesh, 0);
        tetrahedron().buildInto(mesh, 1);
        for (SbWEObject& object : mesh.objects) {
            const int n = int(object.vertices.size());
            int k = 0;
            for (SbWEVertex& v : object.vertices)
                v.id = numbering.id(k++, n);
        }
        SbHeModelVz model;
        model.build(mesh);
        ASSERT_EQ(model.vertices.size(), 24u + 4u);
        ASSERT_EQ(model.triangles.size(), 48u + 4u);
        EXPECT_EQ(boundaryHalfEdges(model), 0);
        int i = 0;
        for (const SbWEObject& object : mesh.objects)
            for (const SbWEVertex& v : object.vertices)
                EXPECT_EQ(model.vertices[i++]->position, v.position);
        if (expected.empty())
            expected = corners(model);
        EXPECT_EQ(corners(model), expected);
    }
}

TEST(SbHeModelVzBuild, StampsOfEmptyAndRepeatedBuilds)
{
    SbWingedEdge empty;
    SbHeModelVz model;
    const ChangeStamp s0 = model.changeStamp;
    model.build(empty); // clearing a never-built empty model keeps the stamp
    EXPECT_EQ(model.changeStamp, s0);
    EXPECT_TRUE(model.built);
    EXPECT_EQ(model.lastVertexIndex, -1);
    model.clear();
    EXPECT_FALSE(model.built);
    const ChangeStamp s1 = model.changeStamp;
    EXPECT_NE(s1, s0);
    model.clear();
    EXPECT_EQ(model.changeStamp, s1);

    SbWingedEdge mesh;
    tetrahedron().buildInto(mesh);
    model.build(mesh);
    const ChangeStamp s2 = model.changeStamp;
    model.build(mesh); // the second build clears a filled model: a new stamp
    EXPECT_NE(model.changeStamp, s2);
    EXPECT_EQ(model.triangles.size(), 4u);
}

TEST(SbHeModelVzBuild, FinelyStrippedTorusGivesAClosedRegularModel)
{
    const int he = SbHeModelVz::hePool.live();
    {
        SbWingedEdge mesh;
        StripModel::torus(48, 24).buildInto(mesh);
        SbHeModelVz model;
        model.build(mesh);
        EXPECT_EQ(model.triangles.size(), mesh.objects.front().faces.size());
        EXPECT_EQ(model.vertices.size(), mesh.objects.front().vertices.size());
        EXPECT_EQ(model.halfEdges.size(), 2 * mesh.objects.front().edges.size());
        EXPECT_EQ(boundaryHalfEdges(model), 0);
        for (const HeVertex* v : model.vertices) {
            EXPECT_EQ(v->valence(), 6) << "vertex " << v->index;
            // Normals point away from the tube's centre circle.
            const SbVec3f& p = v->position;
            SbVec3f centre(p[0], p[1], 0);
            centre *= 2.0f / centre.length();
            EXPECT_GT(v->normal.dot(p - centre), 0.9f * (p - centre).length());
        }
        model.build(mesh); // rebuilding the same mesh leaves no record behind
        EXPECT_EQ(SbHeModelVz::hePool.live(), he + int(model.halfEdges.size()));
    }
    EXPECT_EQ(SbHeModelVz::hePool.live(), he);
}

TEST(SbHeModelVzBuild, NonManifoldInputIsSkippedAndWalksEnd)
{
    // Three triangles on the edge (0, 1), and a fourth wound against its neighbour.
    StripModel fin;
    fin.coordinates = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0.5f, 1, 0),
                       SbVec3f(0.5f, -1, 0), SbVec3f(0.5f, 0, 1), SbVec3f(2, 1, 0)};
    fin.coordIndex = {0, 1, 2, -1, 1, 0, 3, -1, 0, 1, 4, -1, 1, 5, 2, -1};
    const int he = SbHeModelVz::hePool.live();
    {
        SbWingedEdge mesh;
        CaptureStdout capture;
        fin.buildInto(mesh);
        SbHeModelVz model;
        model.build(mesh);
        const std::string out = capture.stop();
        // Whatever the mesh let through, the model holds no directed pair twice.
        std::size_t faces = 0;
        for (const SbWEObject& o : mesh.objects)
            faces += o.faces.size();
        const std::size_t skipped = faces - model.triangles.size();
        std::size_t messages = 0;
        for (std::size_t at = out.find("SbHeModelVz::add:"); at != std::string::npos;
             at = out.find("SbHeModelVz::add:", at + 1))
            ++messages;
        EXPECT_GE(skipped, 1u) << out;
        EXPECT_EQ(messages, skipped) << out;
        for (const auto& e : model.halfEdges) {
            EXPECT_EQ(e.second->to, e.first.second);
            EXPECT_NE(e.second->partner, nullptr);
        }
        SbCurvatureVz curvature;
        CaptureStdout quiet;
        curvature.from(model); // every ring walk ends
        quiet.stop();
        EXPECT_EQ(curvature.curvatures.size(), model.vertices.size());
        for (const HeVertex* v : model.vertices)
            EXPECT_LE(v->valence(), int(model.halfEdges.size()));
    }
    EXPECT_EQ(SbHeModelVz::hePool.live(), he);
}

namespace {

// Every entry of the pair map as (origin index, target index, triangle index or -1), in the
// order the map lists them.
std::vector<std::array<int, 3>> listedEntries(const SbHeModelVz& model)
{
    std::vector<std::array<int, 3>> out;
    for (const auto& e : model.halfEdges)
        out.push_back({e.first.first->index, e.first.second->index, e.second->face ? e.second->face->index : -1});
    return out;
}

} // namespace

TEST(SbHeModelVzBuild, PairMapGivenBackAfterTheBuildAnswersAsBefore)
{
    // After a build the map keeps no buckets until it is used; then it must list and find what a
    // map filled the same way by hand (and never given back) holds, and clearing must return
    // every record either way.
    struct Mesh {
        const char* name;
        std::function<void(SbWingedEdge&)> make;
    };
    const Mesh meshes[] = {
        {"quad with a border", [](SbWingedEdge& m) { quadMesh(m); }},
        {"torus and tetrahedron", [](SbWingedEdge& m) {
             StripModel::torus(12, 5).buildInto(m, 0);
             tetrahedron().buildInto(m, 1);
         }},
        {"fans of four triangles meeting at their centre", [](SbWingedEdge& m) {
             // Every border vertex has one boundary half-edge leaving it, the centre four, which
             // share its home in the map.
             std::vector<SbVec3f> p = {SbVec3f(0, 0, 0)};
             std::vector<std::array<int, 3>> t;
             for (int f = 0; f < 4; ++f) {
                 const float a = 1.5708f * f;
                 p.push_back(SbVec3f(std::cos(a), std::sin(a), 0.1f * f));
                 p.push_back(SbVec3f(std::cos(a + 0.5f), std::sin(a + 0.5f), 0.1f * f));
                 t.push_back({0, 2 * f + 1, 2 * f + 2});
             }
             StripModel::triangles(p, t).buildInto(m, 0);
         }},
        {"height field with borders",
         [](SbWingedEdge& m) {
             StripModel::heightField(9, 0.25f, [](float x, float y) { return x * y; }).buildInto(m, 0);
         }},
    };
    const int he = SbHeModelVz::hePool.live();
    for (const Mesh& mesh : meshes) {
        SCOPED_TRACE(mesh.name);
        SbWingedEdge we;
        mesh.make(we);
        SbHeModelVz built;
        built.build(we);
        ASSERT_TRUE(built.halfEdges.bucketsReleased());
        const std::size_t entries = built.halfEdges.size();
        EXPECT_EQ(entries, std::size_t(SbHeModelVz::hePool.live() - he)); // every half-edge

        // The same triangles by hand into a map sized as the build sizes it.
        SbHeModelVz byHand;
        byHand.halfEdges.fit(entries, built.vertices.size());
        for (const HeVertex* v : built.vertices)
            byHand.add(v->position, v->index);
        for (const HeTriangle* t : built.triangles)
            byHand.add(t->v[0]->index, t->v[1]->index, t->v[2]->index, t->index);
        byHand.finalize();
        ASSERT_FALSE(byHand.halfEdges.bucketsReleased());
        EXPECT_EQ(byHand.halfEdges.size(), entries);

        EXPECT_EQ(listedEntries(built), listedEntries(byHand)); // takes the buckets again
        EXPECT_FALSE(built.halfEdges.bucketsReleased());
        EXPECT_EQ(built.halfEdges.size(), entries);
        EXPECT_EQ(built.halfEdges.bucket_count(), byHand.halfEdges.bucket_count());
        for (const HeTriangle* t : built.triangles) {
            const HalfEdge* h = t->first;
            for (int c = 0; c < 3; ++c, h = h->next) {
                EXPECT_EQ(built.findEdge(t->v[c], t->v[(c + 1) % 3]), h);
                EXPECT_EQ(built.findEdge(t->v[(c + 1) % 3], t->v[c]), h->partner);
            }
        }
        byHand.clear();

        // Given back again, cleared without being used: every record returns.
        built.build(we);
        ASSERT_TRUE(built.halfEdges.bucketsReleased());
        built.clear();
        EXPECT_EQ(SbHeModelVz::hePool.live(), he);
        EXPECT_TRUE(built.halfEdges.empty());
        EXPECT_TRUE(built.halfEdges.begin() == built.halfEdges.end());

        // Used by adding to the built model: a new triangle and a hand-made half-edge.
        built.build(we);
        const int n = int(built.vertices.size());
        built.add(SbVec3f(9, 9, 9), n);
        built.add(SbVec3f(9, 10, 9), n + 1);
        built.add(SbVec3f(10, 9, 9), n + 2);
        ASSERT_TRUE(built.add(n, n + 1, n + 2, int(built.triangles.size())));
        EXPECT_FALSE(built.halfEdges.bucketsReleased());
        HalfEdge* own = built.insertEdge(built.vertices[n], built.vertices[0], nullptr);
        EXPECT_EQ(built.halfEdges.size(), entries + 4);
        EXPECT_EQ(built.findEdge(built.vertices[n], built.vertices[0]), own);
        EXPECT_EQ(built.findEdge(built.vertices[n + 1], built.vertices[n + 2])->face, built.triangles.back());
        built.clear();
        EXPECT_EQ(SbHeModelVz::hePool.live(), he);
    }
}

namespace {

// A half-edge by position: 3 t + c for the c-th half-edge of triangle t (from `first`), and
// -(3 t + c) - 2 for the boundary half-edge that is that half-edge's partner; -1 for none.
long long halfEdgeNumber(const HalfEdge* h)
{
    if (!h)
        return -1;
    const HalfEdge* own = h->face ? h : h->partner;
    if (!own || !own->face)
        return -1000000000;
    const HalfEdge* e = own->face->first;
    for (int c = 0; c < 3; ++c, e = e->next)
        if (e == own) {
            const long long n = 3LL * own->face->index + c;
            return h->face ? n : -n - 2;
        }
    return -1000000001;
}

// Every link of the model by position: per vertex its outgoing half-edge, per half-edge of
// every triangle its target, ring successor, successor and partner, and the same of the
// boundary partners; then the flat links and the normals.
std::vector<long long> linkNumbers(const SbHeModelVz& model)
{
    std::vector<long long> out;
    for (const HeVertex* v : model.vertices)
        out.push_back(halfEdgeNumber(v->outgoing));
    for (const HeTriangle* t : model.triangles) {
        const HalfEdge* h = t->first;
        for (int c = 0; c < 3; ++c, h = h->next) {
            for (const HalfEdge* e : {static_cast<const HalfEdge*>(h), static_cast<const HalfEdge*>(h->partner)}) {
                if (!e || (e != h && e->face))
                    continue;
                out.push_back(e->to->index);
                out.push_back(halfEdgeNumber(e->ringNext));
                out.push_back(halfEdgeNumber(e->next));
                out.push_back(halfEdgeNumber(e->partner));
            }
        }
    }
    for (const HeTriangleLinks& l : model.links)
        for (int k = 0; k < 3; ++k) {
            out.push_back(l.neighbour[k]);
            out.push_back(l.corner[k]);
        }
    return out;
}

} // namespace

TEST(SbHeModelVzBuild, BuildLinksAsTheTrianglesAddedByHandAndFinalized)
{
    // The build pairs each triangle's half-edges with earlier ones as it adds them; finalize
    // looks every pair up in the map.  Both give every link, outgoing half-edge, flat link and
    // normal the same, on closed and bordered meshes, on input the build has to skip triangles
    // of, and on a sample model.
    struct Mesh {
        const char* name;
        std::function<bool(SbWingedEdge&)> make;
    };
    const Mesh meshes[] = {
        {"quad with a border", [](SbWingedEdge& m) { quadMesh(m); return true; }},
        {"torus and tetrahedron", [](SbWingedEdge& m) {
             StripModel::torus(40, 16).buildInto(m, 0);
             tetrahedron().buildInto(m, 1);
             return true;
         }},
        {"height field with borders", [](SbWingedEdge& m) {
             StripModel::heightField(12, 0.25f, [](float x, float y) { return x * y; }).buildInto(m, 0);
             return true;
         }},
        {"three triangles on an edge and one wound against its neighbour", [](SbWingedEdge& m) {
             StripModel fin;
             fin.coordinates = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0.5f, 1, 0),
                                SbVec3f(0.5f, -1, 0), SbVec3f(0.5f, 0, 1), SbVec3f(2, 1, 0)};
             fin.coordIndex = {0, 1, 2, -1, 1, 0, 3, -1, 0, 1, 4, -1, 1, 5, 2, -1};
             fin.buildInto(m, 0);
             return true;
         }},
        {"cow", [](SbWingedEdge& m) {
             StripModel cow;
             std::string error;
             if (!SampleModel::load("cow", cow, error))
                 return false;
             cow.buildInto(m, 0);
             return true;
         }},
    };
    for (const Mesh& mesh : meshes) {
        SCOPED_TRACE(mesh.name);
        SbWingedEdge we;
        std::string out;
        {
            CaptureStdout quiet;
            const bool made = mesh.make(we);
            out = quiet.stop();
            ASSERT_TRUE(made);
        }
        SbHeModelVz built;
        {
            CaptureStdout quiet;
            built.build(we);
            quiet.stop();
        }
        ASSERT_FALSE(built.triangles.empty());
        SbHeModelVz byHand;
        for (const HeVertex* v : built.vertices)
            byHand.add(v->position, v->index);
        for (const HeTriangle* t : built.triangles)
            ASSERT_TRUE(byHand.add(t->v[0]->index, t->v[1]->index, t->v[2]->index, t->index));
        byHand.finalize();
        EXPECT_EQ(byHand.halfEdges.size(), built.halfEdges.size());
        EXPECT_EQ(linkNumbers(built), linkNumbers(byHand));
        ASSERT_EQ(built.vertices.size(), byHand.vertices.size());
        for (std::size_t i = 0; i < built.vertices.size(); ++i)
            ASSERT_EQ(built.vertices[i]->normal, byHand.vertices[i]->normal) << "vertex " << i;
        for (std::size_t i = 0; i < built.triangles.size(); ++i)
            ASSERT_EQ(built.triangles[i]->normal, byHand.triangles[i]->normal) << "triangle " << i;
    }
}
