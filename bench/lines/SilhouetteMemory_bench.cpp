// Memory of the silhouette preparation on the strip-built torus and sphere of a million faces:
// the node's first frame (preparation and extraction) in a perspective and an orthographic view,
// both preparations step by step (the object's flat arrays, then the clusters or the Gauss map),
// and the clusters' build time from the records alone beside their build from given planes.
//
// Counters (MB):
//   peak      rise of the resident-set high-water mark above the resident size before the step
//   held      heap bytes in use after the step, above those before it (after ten more frames
//             for the node: what a running view keeps); held_resident, the resident size's rise
//   *_MB      bytes held by one structure afterwards (capacity, not size)
// The process returns freed large blocks to the system at once (fixed mmap and trim
// thresholds), so the resident size follows the bytes in use.
//
//   scripts/with-display.sh build/bench/lines/silhouette_memory_bench
#include "ProcessStatus.h"
#include "SilhouetteScene.h"

#include "mesh/initLibraryClasses.h"

#include <Inventor/SoDB.h>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>

namespace {

double mb(double bytes) { return bytes / (1024.0 * 1024.0); }

double heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

// The thread's own processor time, in milliseconds.
double threadMs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Heap and high-water-mark rise of one step.
struct Rise {
    double peak = 0, held = 0;
};

Rise measure(const std::function<void()>& step)
{
    malloc_trim(0);
    const double heap = heapInUse();
    { std::ofstream("/proc/self/clear_refs") << "5"; } // reset the high-water mark
    const long rss = statusKb("VmRSS:");
    step();
    Rise r;
    r.peak = double(statusKb("VmHWM:") - rss) * 1024.0;
    r.held = heapInUse() - heap;
    return r;
}

template <class V>
double capacityBytes(const V& v)
{
    return double(v.capacity() * sizeof(typename V::value_type));
}

// Arguments: mesh (1 torus, 0 sphere), projection (1 orthographic, 0 perspective).
void BM_SilhouetteFirstFrameMemory(benchmark::State& state)
{
    const bool torus = state.range(0) != 0;
    const bool orthographic = state.range(1) != 0;
    StripMesh& model = stripMesh(torus, 1000000);
    Rise first, running;
    double residentHeld = 0;
    for (auto _ : state) {
        ExtractionScene scene(model.mesh, orthographic, 64, 64);
        if (orthographic)
            static_cast<SoOrthographicCamera*>(scene.camera)->height =
                2.5f * model.orbitRadius / 3.5f;
        // The GL surface and the traversal's own memory first, without the extraction.
        scene.node->doComputation = FALSE;
        scene.look(orbitEye(0, model.orbitRadius));
        if (!scene.frame()) {
            state.SkipWithError("no GL context");
            return;
        }
        scene.node->doComputation = TRUE;
        model.mesh.silhouettesPrepared = 0;
        malloc_trim(0);
        const double heap = heapInUse();
        const long rss = statusKb("VmRSS:");
        first = measure([&] { scene.frame(); });
        for (int frame = 1; frame <= 10; ++frame) {
            scene.look(orbitEye(frame, model.orbitRadius));
            scene.frame();
        }
        malloc_trim(0);
        running.held = heapInUse() - heap;
        residentHeld = double(statusKb("VmRSS:") - rss) * 1024.0;
    }
    const double faces = double(model.mesh.getNumFaces());
    state.counters["faces"] = faces;
    state.counters["peak_MB"] = mb(first.peak);
    state.counters["held_first_MB"] = mb(first.held);
    state.counters["held_MB"] = mb(running.held);
    state.counters["held_resident_MB"] = mb(residentHeld);
    state.counters["peak_B/face"] = first.peak / faces;
    state.counters["held_B/face"] = running.held / faces;
    state.SetLabel(std::string(torus ? "torus, " : "sphere, ") +
                   (orthographic ? "orthographic" : "perspective") +
                   ", node's first frame and ten more");
}

// The perspective preparation of the torus step by step, as the node makes it (with the time of
// the clusters' build).
void BM_SilhouettePreparationSteps(benchmark::State& state)
{
    StripMesh& model = stripMesh(true, 1000000);
    SbWEObject& object = model.mesh.objects.front();
    Rise arrays, clusters, release;
    double edgesMB = 0, borderSharpMB = 0, clustersMB = 0, buildMs = 0;
    for (auto _ : state) {
        SilhouetteObjectArrays a;
        FrontFaceClusters c;
        arrays = measure([&] { a.build(object, std::cos((180.0 - 115.0) * M_PI / 180.0)); });
        const double t0 = threadMs();
        clusters = measure([&] { c.build(std::move(a.faces), std::move(a.pairs)); });
        buildMs = threadMs() - t0;
        release = measure([&] { a.releaseBuildData(); });
        edgesMB = mb(capacityBytes(a.edges));
        borderSharpMB = mb(capacityBytes(a.border) + capacityBytes(a.sharp));
        clustersMB = mb(double(c.bytes()));
    }
    state.counters["arrays_peak_MB"] = mb(arrays.peak);
    state.counters["arrays_held_MB"] = mb(arrays.held);
    state.counters["clusters_peak_MB"] = mb(clusters.peak);
    state.counters["clusters_held_MB"] = mb(clusters.held);
    state.counters["released_MB"] = mb(-release.held);
    state.counters["edges_MB"] = edgesMB;
    state.counters["border_sharp_MB"] = borderSharpMB;
    state.counters["clusters_MB"] = clustersMB;
    state.counters["clusters_build_ms"] = buildMs;
    state.SetLabel("torus, perspective preparation: arrays, clusters, build data released");
}

// The orthographic preparation of the torus step by step, as the node makes it: the arrays, then
// the Gauss map from the edge records and the pairs.
void BM_SilhouetteOrthographicSteps(benchmark::State& state)
{
    StripMesh& model = stripMesh(true, 1000000);
    SbWEObject& object = model.mesh.objects.front();
    Rise arrays, gauss;
    double mapMB = 0, edgesMB = 0;
    for (auto _ : state) {
        SilhouetteObjectArrays a;
        GaussArcMap map;
        arrays = measure([&] { a.build(object, std::cos((180.0 - 115.0) * M_PI / 180.0)); });
        gauss = measure([&] {
            HugeVector<SbWEFace*>().swap(a.faces);
            map.build(a.edges, std::move(a.pairs), true);
            a.releaseBuildData();
        });
        mapMB = mb(double(map.bytes()));
        edgesMB = mb(capacityBytes(a.edges));
    }
    state.counters["arrays_peak_MB"] = mb(arrays.peak);
    state.counters["arrays_held_MB"] = mb(arrays.held);
    state.counters["gauss_peak_MB"] = mb(gauss.peak);
    state.counters["gauss_held_MB"] = mb(gauss.held);
    state.counters["gauss_map_MB"] = mapMB;
    state.counters["edges_MB"] = edgesMB;
    state.SetLabel("torus, orthographic preparation: arrays, then the Gauss map");
}

// The clusters' build time both ways, alternating, fastest of each: from the records alone (as
// the node builds them) and from planes made beforehand (the planes' making included).
// Argument: mesh (1 torus, 0 sphere).
void BM_SilhouetteClusterBuildTime(benchmark::State& state)
{
    StripMesh& model = stripMesh(state.range(0) != 0, 1000000);
    SbWEObject& object = model.mesh.objects.front();
    double records = 1e30, given = 1e30;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            {
                SilhouetteObjectArrays a;
                a.build(object, -1.0);
                FrontFaceClusters c;
                const double t0 = threadMs();
                c.build(std::move(a.faces), std::move(a.pairs));
                records = std::min(records, threadMs() - t0);
            }
            {
                SilhouetteObjectArrays a;
                a.build(object, -1.0);
                FrontFaceClusters c;
                const double t0 = threadMs();
                HugeVector<FrontFaceClusters::Plane> planes;
                HugeVector<SbVec3f> corners;
                a.planes(planes, corners);
                c.build(a.faces, planes, corners, a.pairs);
                given = std::min(given, threadMs() - t0);
            }
        }
    }
    state.counters["from_records_ms"] = records;
    state.counters["from_planes_ms"] = given;
    state.counters["ratio"] = records / given;
    state.SetLabel(std::string(state.range(0) ? "torus" : "sphere") +
                   ", clusters built from the records / from given planes");
}

} // namespace

BENCHMARK(BM_SilhouetteFirstFrameMemory)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SilhouettePreparationSteps)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SilhouetteOrthographicSteps)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SilhouetteClusterBuildTime)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Large blocks straight from and back to the system, so that the resident size follows
    // the bytes in use.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024);
    SoDB::init();
    initLibraryClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
