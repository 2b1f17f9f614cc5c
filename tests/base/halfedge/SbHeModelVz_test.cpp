/*
 * Tests for the half-edge model, which is built by adding indexed vertices and then indexed
 * triangles and linked by finalize. Finalize pairs each half-edge with its partner, chains the
 * three of a triangle by next and the outgoing ones of a vertex by ringNext, and fills normals,
 * bounds and per-triangle neighbour links. The tests also cover the global change stamp, the
 * static record pools, triangles rejected with a printed message, point parameters in a triangle's
 * edge frame, half-edges inserted by hand, and clear returning the model to its unbuilt state.
 */
#include "base/halfedge/SbHeModelVz.h"

#include "CaptureStdout.h"
#include "TestSurfaces.h"
#include "halfedge/HalfEdgeCounts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

// Origin of a half-edge: the target of its partner.
const HeVertex* originOf(const HalfEdge* h)
{
    // A half-edge inserted by hand may have no partner, and then its origin is unknown here, so
    // this returns nullptr.
    return h->partner ? h->partner->to : nullptr;
}

// Every link of a finalized model agrees with the hash and with the triangles.
void expectConsistent(const SbHeModelVz& model)
{
    // The map is keyed by (origin, target). Each entry must point at its key's target, form a
    // two-way partner pair whose target is the key's origin, and either belong to a three-cycle
    // with ringNext set, or be a border half-edge with neither link.
    for (const auto& entry : model.halfEdges) {
        const HalfEdge* h = entry.second;
        EXPECT_EQ(h->to, entry.first.second);
        ASSERT_NE(h->partner, nullptr);
        EXPECT_EQ(h->partner->partner, h);
        EXPECT_EQ(h->partner->to, entry.first.first);
        if (h->face) {
            ASSERT_NE(h->next, nullptr);
            EXPECT_EQ(h->next->next->next, h);
            EXPECT_EQ(h->next->face, h->face);
            ASSERT_NE(h->ringNext, nullptr);
            EXPECT_EQ(originOf(h->ringNext), entry.first.first);
        } else {
            EXPECT_EQ(h->ringNext, nullptr);
            EXPECT_EQ(h->next, nullptr);
        }
    }
    // A triangle's first half-edge runs from v[0] to v[1], and next then reaches v[2] and back to
    // v[0].
    for (const HeTriangle* t : model.triangles) {
        EXPECT_EQ(t->first, model.findEdge(t->v[0], t->v[1]));
        EXPECT_EQ(t->first->to, t->v[1]);
        EXPECT_EQ(t->first->next->to, t->v[2]);
        EXPECT_EQ(t->first->next->next->to, t->v[0]);
    }
}

// a (0,0) b (1,0) c (1,1) d (0,1) as the fan (a, b, c), (a, c, d) of a quadrilateral.
void quad(SbHeModelVz& model)
{
    // Both triangles run counterclockwise seen from +z, which is why the tests expect every normal
    // to be (0, 0, 1).
    model.add(SbVec3f(0, 0, 0), 0);
    model.add(SbVec3f(1, 0, 0), 1);
    model.add(SbVec3f(1, 1, 0), 2);
    model.add(SbVec3f(0, 1, 0), 3);
    model.add(0, 1, 2, 0);
    model.add(0, 2, 3, 1);
    model.finalize();
}

// Each face is ordered so that its normal points out, e.g. (0, 2, 1) gives (0, 1, 0) x (1, 0, 0) =
// (0, 0, -1) for the face at z = 0.
void tetrahedron(SbHeModelVz& model)
{
    model.add(SbVec3f(0, 0, 0), 0);
    model.add(SbVec3f(1, 0, 0), 1);
    model.add(SbVec3f(0, 1, 0), 2);
    model.add(SbVec3f(0, 0, 1), 3);
    model.add(0, 2, 1, 0);
    model.add(0, 1, 3, 1);
    model.add(1, 2, 3, 2);
    model.add(0, 3, 2, 3);
    model.finalize();
}

} // namespace

// The counter is global, so it is saved and put back to leave the other tests' stamps undisturbed.
// nextChangeStamp stores the counter in its argument, returns it and advances it, and the unsigned
// counter wraps from 0xffffffff to 0.
TEST(ChangeStamp, TakesTheCounterAndAdvancesIt)
{
    const ChangeStamp saved = changeStampCounter;
    ChangeStamp a = 0, b = 0;
    changeStampCounter = 0xfffffffeu;
    EXPECT_EQ(nextChangeStamp(a), 0xfffffffeu);
    EXPECT_EQ(a, 0xfffffffeu);
    nextChangeStamp(b);
    EXPECT_EQ(b, 0xffffffffu);
    EXPECT_EQ(changeStampCounter, 0u); // wrapped
    changeStampCounter = saved;
}

TEST(SbHeModelVz, QuadGivesTwoTrianglesFiveEdgesFourBorderHalfEdges)
{
    SbHeModelVz model;
    quad(model);
    ASSERT_EQ(model.triangles.size(), 2u);
    // Four sides plus the diagonal a-c; the four sides each have an outer half-edge with no face.
    EXPECT_EQ(model.halfEdges.size(), 10u); // 5 edges, both directions
    EXPECT_EQ(boundaryHalfEdges(model), 4);
    EXPECT_TRUE(model.built);
    EXPECT_EQ(model.lastVertexIndex, 3);
    EXPECT_EQ(model.lastTriangleIndex, 1);
    expectConsistent(model);

    // a and c carry two triangles, b and d one: valence is triangles + 1 on a border.
    const int valence[4] = {3, 2, 3, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(model.vertices[i]->valence(), valence[i]) << "vertex " << i;
    // A border vertex starts its ring at a border half-edge with the face on its left, so the
    // walk meets every triangle before the boundary half-edge ends it.
    for (const HeVertex* v : model.vertices) {
        ASSERT_NE(v->outgoing, nullptr);
        EXPECT_NE(v->outgoing->face, nullptr);
        EXPECT_EQ(v->outgoing->partner->face, nullptr);
    }
    // The ring from a turns counterclockwise: b, then c, then d.
    EXPECT_EQ(model.vertices[0]->outgoing->to, model.vertices[1]); // a's ring: b, c, d
    EXPECT_EQ(model.vertices[0]->outgoing->ringNext->to, model.vertices[2]);
    EXPECT_EQ(model.vertices[0]->outgoing->ringNext->ringNext->to, model.vertices[3]);

    for (const HeTriangle* t : model.triangles)
        EXPECT_EQ(t->normal, SbVec3f(0, 0, 1));
    for (const HeVertex* v : model.vertices)
        EXPECT_EQ(v->normal, SbVec3f(0, 0, 1));
    EXPECT_EQ(model.bounds.min, SbVec3f(0, 0, 0));
    EXPECT_EQ(model.bounds.max, SbVec3f(1, 1, 0));
}

TEST(SbHeModelVz, ClosedTetrahedronHasValenceThreeEverywhere)
{
    SbHeModelVz model;
    tetrahedron(model);
    // Six edges times two directions, and every half-edge has a face since the surface is closed.
    EXPECT_EQ(model.halfEdges.size(), 12u);
    EXPECT_EQ(boundaryHalfEdges(model), 0);
    expectConsistent(model);
    for (const HeVertex* v : model.vertices)
        EXPECT_EQ(v->valence(), 3);
    // Normals point outwards: away from the centroid.
    const SbVec3f centre(0.25f, 0.25f, 0.25f);
    for (const HeVertex* v : model.vertices)
        EXPECT_GT(v->normal.dot(v->position - centre), 0.0f);
    // Vertex normals come out with unit length.
    EXPECT_NEAR(model.vertices[0]->normal.length(), 1.0f, 1e-6f);
}

TEST(SbHeModelVz, RingRunsCounterClockwiseAroundAnInnerVertex)
{
    // Hexagonal fan around a centre vertex 0.
    SbHeModelVz model;
    model.add(SbVec3f(0, 0, 0), 0);
    // Six outer vertices at 60 degree steps on the unit circle, numbered 1 to 6.
    for (int i = 0; i < 6; ++i)
        model.add(SbVec3f(std::cos(i * 1.0471976f), std::sin(i * 1.0471976f), 0), i + 1);
    for (int i = 0; i < 6; ++i)
        model.add(0, i + 1, (i + 1) % 6 + 1, i);
    model.finalize();
    const HeVertex* centre = model.vertices[0];
    EXPECT_EQ(centre->valence(), 6);
    const HalfEdge* h = centre->outgoing;
    // Each ringNext step moves to the next outer index, e.g. from 6 to 6 % 6 + 1 = 1, and after
    // six steps the walk is back at outgoing.
    for (int step = 0; step < 6; ++step) {
        const int from = h->to->index;
        h = h->ringNext;
        EXPECT_EQ(h->to->index, from % 6 + 1) << "step " << step;
    }
    EXPECT_EQ(h, centre->outgoing);
    EXPECT_EQ(model.vertices[1]->valence(), 3); // border: two triangles + 1
}

TEST(SbHeModelVz, BorderVertexStartsAtItsLowestNumberedBorderTriangle)
{
    // Two triangles meeting only at vertex 0 (a bowtie): each fan ends at its own boundary.
    SbHeModelVz model;
    model.add(SbVec3f(0, 0, 0), 0);
    model.add(SbVec3f(1, 0, 0), 1);
    model.add(SbVec3f(1, 1, 0), 2);
    model.add(SbVec3f(-1, 0, 0), 3);
    model.add(SbVec3f(-1, -1, 0), 4);
    // Triangle (0, 3, 4) is added first, as index 0. A valence of 2 at vertex 0 shows the count
    // covers only the fan walked from outgoing: one triangle plus its border edge.
    model.add(0, 3, 4, 0);
    model.add(0, 1, 2, 1);
    model.finalize();
    EXPECT_EQ(model.vertices[0]->outgoing->face, model.triangles[0]);
    EXPECT_EQ(model.vertices[0]->valence(), 2);
    expectConsistent(model);
}

TEST(SbHeModelVz, StampsChangeOnlyWhenTheModelChanges)
{
    SbHeModelVz fresh;
    SbHeModelVz other;
    // Each new model takes its own stamp when it is made.
    EXPECT_NE(fresh.changeStamp, other.changeStamp);

    // An empty, unbuilt model keeps its stamp on clear.
    const ChangeStamp s0 = fresh.changeStamp;
    fresh.clear();
    EXPECT_EQ(fresh.changeStamp, s0);

    // Adding and finalizing change nothing; clearing a filled model does.
    quad(fresh);
    EXPECT_EQ(fresh.changeStamp, s0);
    fresh.clear();
    const ChangeStamp s1 = fresh.changeStamp;
    EXPECT_NE(s1, s0);
    EXPECT_FALSE(fresh.built);
    EXPECT_EQ(fresh.lastVertexIndex, -1);
    EXPECT_EQ(fresh.lastTriangleIndex, -1);
    EXPECT_TRUE(fresh.halfEdges.empty());

    // An empty but built model: the first clear takes a stamp, the second changes nothing.
    fresh.finalize();
    EXPECT_TRUE(fresh.built);
    fresh.clear();
    const ChangeStamp s2 = fresh.changeStamp;
    EXPECT_NE(s2, s1);
    EXPECT_FALSE(fresh.built);
    fresh.clear();
    EXPECT_EQ(fresh.changeStamp, s2);
}

TEST(SbHeModelVz, RecordsGoBackToThePoolsAndAreReused)
{
    // The pools are static and shared by every model, so live counts are compared with their
    // values on entry.
    const int he = SbHeModelVz::hePool.live();
    const int vtx = SbHeModelVz::vtxPool.live();
    const int tri = SbHeModelVz::triPool.live();
    {
        SbHeModelVz model;
        tetrahedron(model);
        EXPECT_EQ(SbHeModelVz::hePool.live(), he + 12);
        EXPECT_EQ(SbHeModelVz::vtxPool.live(), vtx + 4);
        EXPECT_EQ(SbHeModelVz::triPool.live(), tri + 4);
        model.clear();
        EXPECT_EQ(SbHeModelVz::hePool.live(), he);
        const int blocks = SbHeModelVz::hePool.blockCount();
        // An unchanged block count shows that the released records are handed out again.
        tetrahedron(model); // same size again: nothing new from the heap
        EXPECT_EQ(SbHeModelVz::hePool.blockCount(), blocks);
    }
    EXPECT_EQ(SbHeModelVz::hePool.live(), he);
    EXPECT_EQ(SbHeModelVz::vtxPool.live(), vtx);
    EXPECT_EQ(SbHeModelVz::triPool.live(), tri);
}

TEST(SbHeModelVz, TrianglesThatWouldBreakTheLinksAreSkippedWithAMessage)
{
    const int he = SbHeModelVz::hePool.live();
    {
        SbHeModelVz model;
        for (int i = 0; i < 5; ++i)
            model.add(SbVec3f(float(i % 2), float(i / 2), float(i == 4)), i);
        CaptureStdout capture;
        EXPECT_NE(model.add(0, 1, 2, 0), nullptr);
        EXPECT_EQ(model.add(0, 1, 3, 1), nullptr); // (0, 1) again: inconsistent orientation
        EXPECT_NE(model.add(1, 0, 3, 1), nullptr); // the partner triangle is fine
        // Its edges are 4-1, 1-0 and 0-4, and 1-0 was already taken by (1, 0, 3).
        EXPECT_EQ(model.add(4, 1, 0, 2), nullptr); // third triangle at edge (0, 1)
        EXPECT_EQ(model.add(2, 2, 3, 2), nullptr);
        EXPECT_EQ(model.add(0, 1, 7, 2), nullptr);
        EXPECT_EQ(capture.stop(),
                  "SbHeModelVz::add: triangle (0, 1, 3) skipped: edge (0, 1) already used in this direction\n"
                  "SbHeModelVz::add: triangle (4, 1, 0) skipped: edge (1, 0) already used in this direction\n"
                  "SbHeModelVz::add: triangle (2, 2, 3) skipped: repeated corner\n"
                  "SbHeModelVz::add: triangle (0, 1, 7) skipped: vertex index out of range\n");
        // A rejected triangle returns nullptr, prints one line and leaves the triangle list and
        // lastTriangleIndex as they were.
        EXPECT_EQ(model.triangles.size(), 2u);
        EXPECT_EQ(model.lastTriangleIndex, 1);
        model.finalize();
        expectConsistent(model);
        for (const HeVertex* v : model.vertices)
            EXPECT_LE(v->valence(), 3);
        // Vertex 4 lies in no triangle, so its ring is empty and its normal stays zero.
        EXPECT_EQ(model.vertices[4]->valence(), 0);
        EXPECT_EQ(model.vertices[4]->normal, SbVec3f(0, 0, 0));
    }
    EXPECT_EQ(SbHeModelVz::hePool.live(), he);
}

TEST(SbHeModelVz, PointParametersInTheEdgeFrame)
{
    SbHeModelVz model;
    model.add(SbVec3f(1, 1, 1), 0);
    model.add(SbVec3f(3, 1, 1), 1);
    model.add(SbVec3f(1, 2, 3), 2);
    model.add(0, 1, 2, 0);
    model.finalize();
    // Here v0 = (1,1,1), e1 = (2,0,0) and e2 = (0,1,2), and p = v0 + s e1 + t e2. For example (2,
    // 1.5, 2) = v0 + 0.5 e1 + 0.5 e2, and (0, 1, 1) = v0 - 0.5 e1.
    const HeTriangle& t = *model.triangles[0];
    struct Case {
        SbVec3f p;
        float s, t;
    } cases[] = {{SbVec3f(1, 1, 1), 0, 0},
                 {SbVec3f(3, 1, 1), 1, 0},
                 {SbVec3f(1, 2, 3), 0, 1},
                 {SbVec3f(2, 1.5f, 2), 0.5f, 0.5f},
                 // lifted off the plane along the normal: same parameters
                 {SbVec3f(2, 1.5f, 2) + t.normal * 0.7f, 0.5f, 0.5f},
                 {SbVec3f(0, 1, 1), -0.5f, 0}};
    for (const Case& c : cases) {
        // The -9 starting values make it visible if either output is left unwritten.
        float s = -9, u = -9;
        t.pointParameters(c.p, s, u);
        EXPECT_NEAR(s, c.s, 1e-6f);
        EXPECT_NEAR(u, c.t, 1e-6f);
    }
}

TEST(SbHeModelVz, HalfEdgesInsertedByHandAreFoundListedReplacedAndReturned)
{
    const int he = SbHeModelVz::hePool.live();
    {
        SbHeModelVz model;
        for (int i = 0; i < 4; ++i)
            model.add(SbVec3f(float(i % 2), float(i / 2), 0), i);
        HeVertex* v[4] = {model.vertices[0], model.vertices[1], model.vertices[2], model.vertices[3]};
        // Without a face or a partner, nothing but the map knows where these start.
        HalfEdge* a = model.insertEdge(v[0], v[1], nullptr);
        HalfEdge* b = model.insertEdge(v[2], v[0], nullptr);
        EXPECT_EQ(v[0]->outgoing, a);
        EXPECT_EQ(v[2]->outgoing, b);
        EXPECT_EQ(model.findEdge(v[0], v[1]), a);
        EXPECT_EQ(model.findEdge(v[1], v[0]), nullptr);
        // The map entry now names c, and a keeps its fields but is reachable only through v0's
        // outgoing.
        HalfEdge* c = model.insertEdge(v[0], v[1], nullptr); // replaces a under (v0, v1)
        EXPECT_EQ(model.findEdge(v[0], v[1]), c);
        EXPECT_EQ(v[0]->outgoing, a);
        EXPECT_EQ(a->to, v[1]);
        EXPECT_EQ(a->ringNext, nullptr);
        EXPECT_EQ(a->next, nullptr);
        EXPECT_EQ(a->partner, nullptr);
        EXPECT_EQ(a->face, nullptr);

        CaptureStdout capture;
        // The key (v0, v1) is already held by c, so add rejects this triangle just as it rejects
        // one that repeats an added triangle's edge.
        EXPECT_EQ(model.add(0, 1, 3, 0), nullptr); // (v0, v1) is taken
        // This adds half-edges 1-0, 0-3 and 3-1; no partners exist yet because finalize is never
        // called.
        EXPECT_NE(model.add(1, 0, 3, 0), nullptr);
        EXPECT_EQ(capture.stop(),
                  "SbHeModelVz::add: triangle (0, 1, 3) skipped: edge (0, 1) already used in this direction\n");

        std::set<std::pair<int, int>> pairs;
        for (const auto& e : model.halfEdges) {
            EXPECT_EQ(e.second->to, e.first.second);
            pairs.emplace(e.first.first->index, e.first.second->index);
        }
        EXPECT_EQ(pairs, (std::set<std::pair<int, int>>{{0, 1}, {2, 0}, {1, 0}, {0, 3}, {3, 1}}));
        EXPECT_EQ(SbHeModelVz::hePool.live(), he + 6); // a is out of the map, so it stays out of the pool
        model.clear();
        // Clear returns only the records in the map, so a stays live until it is released by hand.
        EXPECT_EQ(SbHeModelVz::hePool.live(), he + 1);
        SbHeModelVz::hePool.release(a);
    }
    EXPECT_EQ(SbHeModelVz::hePool.live(), he);
}

TEST(SbHeModelVz, LinksNameTheNeighbourAcrossEveryEdgeAndTheCorners)
{
    // A closed torus, an open cylinder (borders) and the quad (two triangles, mostly border).
    SbHeModelVz torus, cylinder, square;
    testsurfaces::jitteredTorus(torus, 2.0, 0.5, 12, 8);
    testsurfaces::cylinder(cylinder, 1.0, 8, 4, 2.0);
    quad(square);
    for (const SbHeModelVz* model : {&torus, &cylinder, &square}) {
        ASSERT_TRUE(model->hasLinks());
        int borders = 0;
        for (std::size_t i = 0; i < model->triangles.size(); ++i) {
            const HeTriangle* t = model->triangles[i];
            // Row i holds, for each k, the index of v[k] and the index of the triangle across the
            // edge from v[k] to the next corner, or -1 on a border.
            const HeTriangleLinks& l = model->links[i];
            const HalfEdge* h = t->first;
            for (int k = 0; k < 3; ++k, h = h->next) {
                EXPECT_EQ(l.corner[k], t->v[k]->index);
                const HeTriangle* across = h->partner->face;
                EXPECT_EQ(l.neighbour[k], across ? across->index : -1) << "triangle " << i << " edge " << k;
                borders += across ? 0 : 1;
            }
        }
        // Every -1 neighbour matches exactly one border half-edge.
        EXPECT_EQ(borders, boundaryHalfEdges(*model));
    }
    square.clear();
    EXPECT_TRUE(square.links.empty());
    EXPECT_FALSE(square.hasLinks());
}

TEST(SbHeModelVz, NoLinksWhenAnIndexIsNotAPositionOrBeforeFinalize)
{
    struct Case {
        int vertexIndex[4];
        int triangleIndex[2];
        const char* what;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1}, "indices are positions"},
        {{0, 1, 2, 3}, {1, 0}, "triangle indices swapped"},
        {{0, 1, 2, 7}, {0, 1}, "a vertex index beyond the positions"},
    };
    for (const Case& c : cases) {
        SbHeModelVz model;
        const SbVec3f corner[4] = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(1, 1, 0), SbVec3f(0, 1, 0)};
        for (int i = 0; i < 4; ++i)
            model.add(corner[i], c.vertexIndex[i]);
        model.add(0, 1, 2, c.triangleIndex[0]);
        model.add(0, 2, 3, c.triangleIndex[1]);
        EXPECT_FALSE(model.hasLinks()) << c.what;
        model.finalize();
        // Links exist only after finalize, and only when every triangle index and vertex index
        // equals its position. Swapped triangle indices or a vertex index of 7 leave them out.
        const bool positions = c.triangleIndex[0] == 0 && c.vertexIndex[3] == 3;
        EXPECT_EQ(model.hasLinks(), positions) << c.what;
        EXPECT_EQ(model.links.size(), positions ? 2u : 0u) << c.what;
    }
}
