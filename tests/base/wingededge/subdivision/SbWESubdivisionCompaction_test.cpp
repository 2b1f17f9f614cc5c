// Compaction after subdivision: the entry points give exactly the mesh that the object drivers
// followed by a copy in list order give (ids, order, references, attributes, bits of every
// position and normal), while moving no record of an id-consistent mesh; every pass keeps such
// a mesh id-consistent; meshes whose ids do not lead back to their records are still copied.
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/subdivision/SbWESubdivisionScheme.h"

#include "CaptureStdout.h"
#include "StripModel.h"
#include "WingedEdgeChecker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace SbWESubdivisionScheme;

namespace {

// Every record in list order with its id, object id, flags, stamp, bits of its vectors and the
// list positions of everything it names (-1 null, -2 not in the object).
std::vector<std::int64_t> describe(const SbWingedEdge& mesh)
{
    // Flattens every object into one integer list so that two meshes compare with a single
    // EXPECT_EQ. References become list positions rather than addresses, so a compacted mesh and a
    // copy can match even when their records sit at different addresses.
    std::vector<std::int64_t> out;
    // Stores each coordinate's raw bit pattern through memcpy, so the comparison is exact: 0.0 and
    // -0.0 differ, and two NaNs with the same bits match, unlike float ==.
    auto bits = [&](const SbVec3f& v) {
        for (int c = 0; c < 3; ++c) {
            std::uint32_t b = 0;
            std::memcpy(&b, &v[c], sizeof b);
            out.push_back(b);
        }
    };
    for (const SbWEObject& o : mesh.objects) {
        // One map per object holds the records of all three kinds. Positions restart at 0 for the
        // vertices, the edges and the faces. A pointer to a record in another object is not found
        // and gives -2.
        std::map<const void*, std::int64_t> at;
        std::int64_t i = 0;
        for (const SbWEVertex& v : o.vertices)
            at[&v] = i++;
        i = 0;
        for (const SbWEEdge& e : o.edges)
            at[&e] = i++;
        i = 0;
        for (const SbWEFace& f : o.faces)
            at[&f] = i++;
        auto ix = [&](const void* p) -> std::int64_t {
            if (!p)
                return -1;
            const auto found = at.find(p);
            return found == at.end() ? -2 : found->second;
        };
        // The counters come first, so counters that differ fail the comparison even when the lists
        // agree.
        out.insert(out.end(), {o.objectId, o.numVertices, o.numEdges, o.numFaces});
        for (const SbWEVertex& v : o.vertices) {
            // The ring length is written before the ring, so rings of different lengths cannot run
            // together into the same flat sequence.
            out.insert(out.end(), {v.id, v.objectId, v.flags, std::int64_t(v.edges.size())});
            bits(v.position);
            bits(v.normal);
            for (const SbWEEdge* e : v.edges)
                out.push_back(ix(e));
        }
        for (const SbWEEdge& e : o.edges)
            out.insert(out.end(), {e.id, e.objectId, e.flags, e.silhouetteStamp, ix(e.prev1), ix(e.next1), ix(e.prev2),
                                   ix(e.next2), ix(e.vertex1), ix(e.vertex2), ix(e.face1), ix(e.face2)});
        for (const SbWEFace& f : o.faces) {
            out.insert(out.end(), {f.id, f.objectId, f.flags, std::int64_t(f.edges.size())});
            bits(f.normal);
            for (const SbWEEdge* e : f.edges)
                out.push_back(ix(e));
        }
    }
    return out;
}

// Lists every record's address in list order. An equal list before and after a call means no
// record moved or changed places.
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
    return out;
}

// Each builder is called twice per run, which gives two identical but independent meshes.
struct Fixture {
    const char* name;
    std::function<void(SbWingedEdge&)> build;
};

const std::vector<Fixture>& fixtures()
{
    // The static list is built once, on the first call.
    static const std::vector<Fixture> list = {
        {"icosphere", [](SbWingedEdge& m) { StripModel::icosphere(1.0f, 1).buildInto(m); }},
        {"torus", [](SbWingedEdge& m) { StripModel::torus(12, 8).buildInto(m); }},
        {"open height field",
         [](SbWingedEdge& m) {
             StripModel::heightField(3, 0.5f, [](float x, float y) { return 0.2f * x * y; }).buildInto(m);
         }},
        {"open cylinder", [](SbWingedEdge& m) { StripModel::cylinder(1.0f, 10, 4, 2.0f).buildInto(m); }},
        {"cube with sharp edges",
         [](SbWingedEdge& m) {
             StripModel::cubeStrips().buildInto(m);
             // The pass runs with sharp flags already set on some edges.
             m.markSharpEdges(60.0);
         }},
        {"cube of quads",
         [](SbWingedEdge& m) {
             StripModel::cubeStrips().buildInto(m);
             m.polygonate(0.2);
         }},
        {"two objects",
         [](SbWingedEdge& m) {
             // Two builds into one mesh give two objects, so the passes and the compaction must
             // handle more than the front object.
             StripModel::octahedron().buildInto(m, 0);
             StripModel::torus(6, 4).buildInto(m, 1);
         }},
    };
    return list;
}

// Pairs one entry-point call with the per-object driver calls expected to match it.
struct Pass {
    const char* name;
    std::function<void(SbWingedEdge&)> entry;  // through the mesh's entry point
    std::function<void(SbWEObject&)> drivers; // the same work, object by object, uncompacted
};

const std::vector<Pass>& passes()
{
    // This immediately invoked lambda gives 8 passes for each of steps 1 and 2, plus the
    // triangulation-only pass: 17 in all.
    static const std::vector<Pass> list = [] {
        std::vector<Pass> l;
        for (std::int32_t steps : {1, 2}) {
            // Capturing by value with [=] keeps each lambda's own copy of steps once the loop
            // variable is gone.
            l.push_back({"subdivide Loop", [=](SbWingedEdge& m) { m.subdivide(LOOP, steps); },
                         [=](SbWEObject& o) { o.subdivideLoop(steps, true, false); }});
            l.push_back({"subdivide Butterfly", [=](SbWingedEdge& m) { m.subdivide(BUTTERFLY, steps); },
                         [=](SbWEObject& o) { o.subdivideButterfly(steps, true, false); }});
            l.push_back({"subdivide Catmull-Clark", [=](SbWingedEdge& m) { m.subdivide(CATMULL_CLARK, steps); },
                         [=](SbWEObject& o) { o.subdivideCatmullClark(steps, true); }});
            l.push_back({"subdivide Doo-Sabin", [=](SbWingedEdge& m) { m.subdivide(DOO_SABIN, steps); },
                         [=](SbWEObject& o) { o.subdivideDooSabin(steps); }});
            l.push_back({"divide Loop", [=](SbWingedEdge& m) { m.divide(LOOP, steps); },
                         [=](SbWEObject& o) { o.subdivideLoop(steps, false, false); }});
            l.push_back({"divide Catmull-Clark", [=](SbWingedEdge& m) { m.divide(CATMULL_CLARK, steps); },
                         [=](SbWEObject& o) { o.subdivideCatmullClark(steps, false); }});
            // The criterion, angle and last argument are passed identically on both sides, so both
            // do the same adaptive work.
            l.push_back({"adaptive Loop", [=](SbWingedEdge& m) { m.subdivideAdaptive(LOOP, steps, true, 0, 20.0, nullptr); },
                         [=](SbWEObject& o) { o.subdivideLoop(steps, true, true, 0, 20.0, nullptr); }});
            l.push_back({"adaptive Butterfly",
                         [=](SbWingedEdge& m) { m.subdivideAdaptive(BUTTERFLY, steps, false, 0, 20.0, nullptr); },
                         [=](SbWEObject& o) { o.subdivideButterfly(steps, false, true, 0, 20.0, nullptr); }});
        }
        // A step count of -1 is passed to both sides alike.
        l.push_back({"triangulation only", [](SbWingedEdge& m) { m.subdivide(CATMULL_CLARK, -1); },
                     [](SbWEObject& o) { o.subdivideCatmullClark(-1, true); }});
        return l;
    }();
    return list;
}

} // namespace

TEST(SbWESubdivisionCompaction, EntryPointsGiveTheDriversResultCopiedInListOrder)
{
    // 7 fixtures times 17 passes gives 119 runs, each named by SCOPED_TRACE.
    for (const Fixture& fixture : fixtures()) {
        for (const Pass& pass : passes()) {
            SCOPED_TRACE(std::string(fixture.name) + ", " + pass.name);
            SbWingedEdge mesh, drivers;
            fixture.build(mesh);
            fixture.build(drivers);
            // The built mesh must be id-consistent, so compaction is expected to work in place
            // rather than fall back to a copy.
            ASSERT_TRUE(mesh.idsConsistent());
            // Stamps that the compaction must reset.
            for (SbWEObject& o : mesh.objects)
                for (SbWEEdge& e : o.edges)
                    e.silhouetteStamp = 7;

            // Only mesh goes through the entry point. The drivers mesh is run object by object and
            // never compacted.
            pass.entry(mesh);
            for (SbWEObject& o : drivers.objects)
                pass.drivers(o);
            EXPECT_TRUE(drivers.idsConsistent()); // the passes keep the ids consistent
            // The drivers mesh keeps its stamps unset, so a compaction that left the stamps at 7
            // would fail the comparison below.
            const SbWingedEdge copied = drivers;  // the compaction as a copy in list order
            EXPECT_EQ(describe(mesh), describe(copied));
            // Polygonation leaves the counters as they were, and triangulation alone adds to them.
            WingedEdgeChecker::Options options;
            options.countersEqualLengths = false;
            // Counters need not equal the list lengths here; the checker otherwise checks the full
            // structure.
            EXPECT_TRUE(WingedEdgeChecker::check(mesh, options));
        }
    }
}

TEST(SbWESubdivisionCompaction, RecordsStayWhereTheIdsLeadBackToThemAndAreCopiedOtherwise)
{
    // Each case spoils the front object one way and states the expected consistency and whether
    // compact moves records.
    struct Case {
        const char* name;
        std::function<void(SbWEObject&)> spoil;
        bool consistent; // idsConsistent afterwards
        bool inPlace;    // compact keeps the records where they are
    };
    const Case cases[] = {
        {"as built", [](SbWEObject&) {}, true, true},
        {"gaps in the ids",
         [](SbWEObject& o) {
             // Multiplying by 3 keeps the ids distinct and nonnegative (0, 1, 2 become 0, 3, 6).
             // The mesh is then not id-consistent, yet compact is still expected to keep its
             // records in place.
             for (SbWEVertex& v : o.vertices)
                 v.id *= 3;
         },
         false, true},
        {"a repeated face id", [](SbWEObject& o) { o.faces.back().id = o.faces.front().id; }, false, false},
        {"a negative edge id", [](SbWEObject& o) { o.edges.front().id = -4; }, false, false},
        {"a wing into another object",
         [](SbWEObject& o) {
             // The static edge keeps the pointer valid through copyObjects and compact, and it
             // lies in no object's lists.
             static SbWEEdge stranger;
             stranger.id = 0;
             o.edges.back().next1 = &stranger;
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SbWingedEdge mesh;
        // Each case starts from a fresh cube, so one case's spoiling never leaks into the next.
        StripModel::cubeStrips().buildInto(mesh);
        c.spoil(mesh.objects.front());
        EXPECT_EQ(mesh.idsConsistent(), c.consistent);
        const std::vector<const void*> before = addresses(mesh);
        SbWingedEdge expected;
        // The expected result is copied before compact, so it reflects the spoilt state that
        // compact starts from.
        expected.copyObjects(mesh);
        mesh.compact();
        // Equal address lists mean compact left the records where they were; a copy gives new
        // addresses.
        EXPECT_EQ(addresses(mesh) == before, c.inPlace);
        // Whether compact moves the records or not, the result must match a plain copy.
        EXPECT_EQ(describe(mesh), describe(expected));
    }
}
