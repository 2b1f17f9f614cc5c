// The silhouette searches beside the flat-array scan, on a torus and a sphere built from long
// strips, the camera orbiting one degree a frame: the perspective search (front flags kept in the
// face records, clusters culled) and the orthographic Gauss-map search against the best plain
// loops over the same flat arrays, both prepared once and warm, timed frame by frame in the same
// run, with the ratio and whether every frame gave the same edges.  Then the node's whole
// extraction frame on the same meshes, the first frame of many small objects, and the
// visibility test of the self-drawing mode on a 100k-face model at 800 x 600.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/lines/lines_bench --benchmark_filter=Silhouette
#include "SilhouetteScene.h"

#include "lines/LineModes.h"
#include "mesh/initLibraryClasses.h"

#include <Inventor/SoDB.h>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <ctime>

namespace {

// The thread's own processor time: on a shared machine, time spent waiting for a processor is
// charged to neither side.
struct Clock {
    using time_point = double; // milliseconds
    static time_point now()
    {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    }
};

double msSince(Clock::time_point a, Clock::time_point b)
{
    return b - a;
}

// Arguments: mesh (1 torus, 0 sphere), faces, projection (1 orthographic, 0 perspective).
void BM_SilhouetteSearchAgainstScan(benchmark::State& state)
{
    const bool torus = state.range(0) != 0;
    const bool orthographic = state.range(2) != 0;
    StripMesh& model = stripMesh(torus, int(state.range(1)));
    SbWEObject& object = model.mesh.objects.front();
    SilhouetteObjectArrays arrays;
    arrays.build(object, -1.0);

    // Both prepared once: our search's arrays (timed), the scan's.
    FrontFaceClusters clusters;
    GaussArcMap gaussMap;
    // The map is built as the node builds it, from the records; it gives up the pairs it is
    // handed, and the scan still needs them.
    HugeVector<FacePair> pairs = orthographic ? arrays.pairs : HugeVector<FacePair>();
    const Clock::time_point p0 = Clock::now();
    if (orthographic) {
        gaussMap.build(arrays.edges, std::move(pairs), true);
    } else {
        HugeVector<FrontFaceClusters::Plane> planes;
        HugeVector<SbVec3f> corners;
        arrays.planes(planes, corners);
        clusters.build(arrays.faces, planes, corners, arrays.pairs);
    }
    const double prepareMs = msSince(p0, Clock::now());
    FlatScan scan(arrays);

    // One orbit of frames, each side alone over runs of frames (both warm: each keeps its own
    // data in the caches from frame to frame), then both interleaved frame by frame (both cold:
    // each runs after the other has filled the caches with its own data).
    const int orbit = 360;
    std::vector<std::vector<std::int32_t>> oursEdges(orbit), scanEdges(orbit);
    GaussArcMap::View view;
    // What our search looked at per frame: bounds (or blocks of arc pieces), faces (or arc pieces),
    // edges, records written.
    double work[4] = {0, 0, 0, 0};
    auto runOurs = [&](int frame) {
        const SbVec3f eye = orbitEye(frame, model.orbitRadius);
        if (orthographic) {
            SbVec3f d = -eye;
            d.normalize();
            view.set(d);
            gaussMap.search(view, oursEdges[frame]);
            work[0] += double(gaussMap.work().blocksTested);
            work[1] += double(gaussMap.work().piecesTested);
            work[2] += double(gaussMap.work().edgesTested);
        } else {
            clusters.search(eye, oursEdges[frame]);
            const FrontFaceClusters::Work& w = clusters.work();
            work[0] += double(w.boundsTested);
            work[1] += double(w.facesTested);
            work[2] += double(w.edgesTested);
            work[3] += double(w.flagsWritten);
        }
    };
    auto runScan = [&](int frame) {
        const SbVec3f eye = orbitEye(frame, model.orbitRadius);
        if (orthographic) {
            SbVec3f d = -eye;
            d.normalize();
            scan.orthographic(d, scanEdges[frame]);
        } else {
            scan.perspective(eye, scanEdges[frame]);
        }
    };
    for (int frame = 0; frame < 10; ++frame) { // warm up
        runOurs(frame);
        runScan(frame);
    }
    std::fill(work, work + 4, 0.0);
    double oursMs = 0, scanMs = 0, oursColdMs = 0, scanColdMs = 0;
    long frames = 0, mismatched = 0, edges = 0;
    const int run = 36;
    for (auto _ : state) {
        for (int first = 0; first < orbit; first += run) {
            const Clock::time_point t = Clock::now();
            for (int frame = first; frame < first + run; ++frame)
                runOurs(frame);
            const Clock::time_point u = Clock::now();
            for (int frame = first; frame < first + run; ++frame)
                runScan(frame);
            oursMs += msSince(t, u);
            scanMs += msSince(u, Clock::now());
        }
        for (int frame = 0; frame < orbit; ++frame) {
            if (orthographic) // the scan's order: by edge number
                std::sort(oursEdges[frame].begin(), oursEdges[frame].end());
            if (oursEdges[frame] != scanEdges[frame])
                ++mismatched;
            edges += long(scanEdges[frame].size());
        }
        for (int frame = 0; frame < orbit; ++frame) {
            const Clock::time_point t = Clock::now();
            runOurs(frame);
            const Clock::time_point u = Clock::now();
            runScan(frame);
            oursColdMs += msSince(t, u);
            scanColdMs += msSince(u, Clock::now());
        }
        frames += orbit;
    }
    const double faces = double(object.faces.size());
    state.counters["faces"] = faces;
    state.counters["edges"] = double(edges) / double(frames);
    state.counters["ours_ms"] = oursMs / double(frames);
    state.counters["scan_ms"] = scanMs / double(frames);
    state.counters["speedup"] = scanMs / std::max(oursMs, 1e-9);
    state.counters["ours_cold_ms"] = oursColdMs / double(frames);
    state.counters["scan_cold_ms"] = scanColdMs / double(frames);
    state.counters["speedup_cold"] = scanColdMs / std::max(oursColdMs, 1e-9);
    state.counters["mismatched_frames"] = double(mismatched);
    state.counters["prepare_ms"] = prepareMs;
    // Per frame; the scan tests every face and interior edge.
    const double runs = 2.0 * double(frames);
    if (orthographic) {
        state.counters["blocks_tested"] = work[0] / runs;
        state.counters["pieces_tested"] = work[1] / runs;
        state.counters["edges_tested"] = work[2] / runs;
    } else {
        state.counters["bounds_tested"] = work[0] / runs;
        state.counters["faces_tested"] = work[1] / runs;
        state.counters["edges_tested"] = work[2] / runs;
        state.counters["flags_written"] = work[3] / runs;
    }
    state.counters["ours_B/face"] =
        double(orthographic ? gaussMap.bytes() : clusters.bytes()) / faces;
    state.counters["scan_B/face"] = double(scan.bytes(!orthographic)) / faces;
    state.SetLabel(std::string(torus ? "torus, " : "sphere, ") +
                   (orthographic ? "orthographic Gauss map" : "perspective clusters") +
                   " / flat scan, orbit 1 deg a frame");
    if (mismatched)
        state.SkipWithError("the search and the scan found different edges");
}

// The node's whole frame (extraction with both repairs, the line set appended) with the camera
// orbiting, on the same meshes.
void BM_SilhouetteNodeFrame(benchmark::State& state)
{
    const bool torus = state.range(0) != 0;
    const bool orthographic = state.range(2) != 0;
    StripMesh& model = stripMesh(torus, int(state.range(1)));
    ExtractionScene scene(model.mesh, orthographic, 64, 64);
    if (orthographic)
        static_cast<SoOrthographicCamera*>(scene.camera)->height = 2.5f * model.orbitRadius / 3.5f;
    int frame = 0;
    scene.look(orbitEye(frame++, model.orbitRadius));
    if (!scene.frame()) { // prepares
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        scene.look(orbitEye(frame++, model.orbitRadius));
        scene.frame();
    }
    state.counters["faces"] = model.mesh.getNumFaces();
    state.SetLabel(std::string(torus ? "torus, " : "sphere, ") +
                   (orthographic ? "orthographic" : "perspective") + ", whole frame");
}

// The frame without the extraction (doComputation FALSE): what the node frames above include
// besides the extraction itself.
void BM_SilhouetteEmptyFrame(benchmark::State& state)
{
    ExtractionScene scene(stripMesh(true, 10000).mesh, true, 64, 64);
    scene.node->doComputation = FALSE;
    if (!scene.frame()) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state)
        scene.frame();
    state.SetLabel("render traversal without extraction");
}

// The first orthographic frame (preparation and extraction) of a mesh of many small objects, all
// of them above the large-mesh face limit together: one-triangle objects (no interior edge) and
// tetrahedra (six interior edges each).  Time and heap bytes per object.
void BM_SilhouetteManyObjects(benchmark::State& state)
{
    const int objects = int(state.range(0));
    const bool tetrahedra = state.range(1) != 0;
    SbWingedEdge mesh;
    const StripModel shape =
        tetrahedra ? StripModel::tetrahedron()
                   : StripModel::triangles({SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0)},
                                           {{{0, 1, 2}}});
    for (int i = 0; i < objects; ++i)
        shape.buildInto(mesh, i);
    mesh.copyCurrent = 1;
    ExtractionScene scene(mesh, true, 64, 64);
    scene.look(SbVec3f(3, 2, 5));
    double heap = 0;
    long runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.silhouettesPrepared = 0;
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        if (!scene.frame()) {
            state.SkipWithError("no GL context");
            return;
        }
        state.PauseTiming();
        heap += double(mallinfo2().uordblks) - double(before);
        ++runs;
        state.ResumeTiming();
    }
    state.counters["faces"] = mesh.getNumFaces();
    state.counters["us/object"] =
        benchmark::Counter(double(objects) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
    state.counters["heap_B/object"] = heap / double(std::max(runs, 1L)) / objects;
    state.SetLabel(tetrahedra ? "tetrahedra, first orthographic frame"
                              : "one-triangle objects, first orthographic frame");
}

// The self-drawing mode with the visibility test: one frame draws the model, extracts, reads the
// depth tiles it needs, samples and bisects, and draws the visible pieces.  Beside it the frame
// that draws only the model, and the one that draws every result edge without the test.
void BM_VisibilityFrame(benchmark::State& state)
{
    const int mode = int(state.range(0)); // 0 model only, 1 all edges drawn, 2 visibility test
    SphereMesh& model = sphere(100000);
    ExtractionScene scene(model.mesh, false, 800, 600, &model);
    scene.node->sendLines = FALSE;
    scene.node->displaySilhouette = mode == 2;
    scene.node->doComputation = mode != 0;
    if (!scene.frame()) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state)
        scene.frame();
    const char* labels[] = {"800 x 600, model only", "800 x 600, extraction, all edges drawn",
                            "800 x 600, extraction, visibility test, visible pieces drawn"};
    state.SetLabel(labels[mode]);
}

} // namespace

BENCHMARK(BM_SilhouetteSearchAgainstScan)
    ->ArgsProduct({{1, 0}, {100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SilhouetteNodeFrame)
    ->ArgsProduct({{1, 0}, {1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SilhouetteEmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SilhouetteManyObjects)
    ->ArgsProduct({{10000, 41000}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibilityFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    SoDB::init();
    initLibraryClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
