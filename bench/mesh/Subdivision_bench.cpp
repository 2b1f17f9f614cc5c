// Subdivision (Catmull-Clark, Doo-Sabin, Loop, modified Butterfly) beside CGAL's
// Subdivision_method_3 and OpenMesh's uniform subdividers doing the same levels on the same
// input: three levels on a 5,120-face icosphere, a 6,400-face torus (80 x 40) and the fandisk
// sample model (converted by the Meshwend program), two on an 81,920-face icosphere.  Every iteration starts from a
// fresh copy of the input and throws the result away afterwards; neither the copy nor the
// clean-up is timed, for ours or the peers.  All run equally cold: our freed records go back to
// the system, and so does the peers' freed heap (see coldHeap).  Reports output faces per
// second, the minor page faults of the timed part per iteration ("faults"; ours take most of
// their records' pages as 2 MB huge pages, one fault each) and the kernel time of the timed part
// per iteration ("sys_ms": mostly the zeroing of fresh pages); after the runs, the ratios of
// our times to the peers' times, measured in this run (the fastest of the repetitions of each,
// since the machine is shared).
//
// Ours does more output work than the peers: the object driver runs the steps, then triangulates
// the quad schemes' result and computes face and vertex normals; the peers stop after their
// steps (quads stay quads, no normals); "SameWork" gives OpenMesh's Catmull-Clark that work too.
// The "+compact" variant is the mesh entry point, which also compacts the mesh afterwards.
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Subdivision_method_3/subdivision_methods_3.h>
#include <CGAL/Surface_mesh.h>
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/CatmullClarkT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/LoopT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/ModifiedButterFlyT.hh>

#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/subdivision/SbWESubdivisionScheme.h"

#include "PeerMeshes.h"
#include "ConvertedModel.h"
#include "StripModel.h"

#include "FastestRunReporter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <malloc.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using CgalMesh = CGAL::Surface_mesh<Kernel::Point_3>;
using OmPoly = OpenMesh::PolyMesh_ArrayKernelT<>;
using OmTri = OpenMesh::TriMesh_ArrayKernelT<>;
namespace SM3 = CGAL::Subdivision_method_3;
constexpr int inputCount = 4;

const SbWingedEdge& input(int which)
{
    static const SbWingedEdge sphere = [] {
        SbWingedEdge m;
        StripModel::icosphere(1.0f, 4).buildInto(m);
        return m;
    }();
    static const SbWingedEdge torus = [] {
        SbWingedEdge m;
        StripModel::torus(80, 40).buildInto(m);
        return m;
    }();
    static const SbWingedEdge bigSphere = [] {
        SbWingedEdge m;
        StripModel::icosphere(1.0f, 6).buildInto(m);
        return m;
    }();
    static const SbWingedEdge fandisk = [] {
        SbWingedEdge m;
        ConvertedModel::strips("fandisk").buildInto(m);
        return m;
    }();
    const SbWingedEdge* inputs[inputCount] = {&sphere, &torus, &bigSphere, &fandisk};
    return *inputs[which];
}
const char* inputName(int which)
{
    const char* names[inputCount] = {"sphere", "torus", "sphere81k", "fandisk"};
    return names[which];
}
// Levels of every run on an input; the large sphere's third level would hold 5 million faces.
int levelsOf(int which) { return which == 2 ? 2 : 3; }

// Our records come from pool blocks that go back to the system when a mesh is freed, so every
// run of ours starts on fresh pages.  Memory freed to the C heap (the peers' meshes, our longer
// edge lists) would stay mapped and make later runs warm; handing it back after every run keeps
// both sides equally cold.
void coldHeap() { malloc_trim(0); }

// Minor page faults of this process so far: the timed part's count shows how many fresh pages
// a side touches per iteration (the kernel zeroes each one).
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}
// Kernel time of this process so far, in milliseconds.
double sysMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec * 1e-3;
}

void faceRate(benchmark::State& state, std::size_t faces, long faults, double sysSpent)
{
    state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
    state.counters["sys_ms"] = benchmark::Counter(sysSpent, benchmark::Counter::kAvgIterations);
    state.counters["out_faces"] = double(faces);
    state.counters["faces/s"] = benchmark::Counter(double(faces), benchmark::Counter::kIsIterationInvariantRate);
}

void ours(benchmark::State& state, const std::function<void(SbWingedEdge&, int)>& run)
{
    std::size_t faces = 0;
    long faults = 0;
    double sysSpent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SbWingedEdge mesh = input(int(state.range(0)));
        state.ResumeTiming();
        const long before = minorFaults();
        const double sysBefore = sysMs();
        run(mesh, levelsOf(int(state.range(0))));
        faults += minorFaults() - before;
        sysSpent += sysMs() - sysBefore;
        faces = std::size_t(mesh.getNumFaces());
        state.PauseTiming();
        mesh.clear();
        coldHeap();
        state.ResumeTiming();
    }
    faceRate(state, faces, faults, sysSpent);
}

template <class Run>
void cgal(benchmark::State& state, Run run)
{
    const CgalMesh source = toCgal<Kernel>(input(int(state.range(0))).objects.front());
    std::size_t faces = 0;
    long faults = 0;
    double sysSpent = 0;
    std::optional<CgalMesh> mesh;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.emplace(source);
        state.ResumeTiming();
        const long before = minorFaults();
        const double sysBefore = sysMs();
        run(*mesh, levelsOf(int(state.range(0))));
        faults += minorFaults() - before;
        sysSpent += sysMs() - sysBefore;
        faces = mesh->number_of_faces();
        state.PauseTiming();
        mesh.reset();
        coldHeap();
        state.ResumeTiming();
    }
    faceRate(state, faces, faults, sysSpent);
}

// With `sameWork`, the peer also does what our object driver does after its steps: the result
// is triangulated and gets face and vertex normals.
template <class Mesh, class Subdivider, bool sameWork = false>
void openMesh(benchmark::State& state)
{
    const Mesh source = toOpenMesh<Mesh>(input(int(state.range(0))).objects.front());
    std::size_t faces = 0;
    long faults = 0;
    double sysSpent = 0;
    std::optional<Mesh> mesh;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.emplace(source);
        Subdivider subdivider;
        state.ResumeTiming();
        const long before = minorFaults();
        const double sysBefore = sysMs();
        subdivider.attach(*mesh);
        subdivider(levelsOf(int(state.range(0))));
        subdivider.detach();
        if (sameWork) {
            mesh->triangulate();
            mesh->request_face_normals();
            mesh->request_vertex_normals();
            mesh->update_normals();
        }
        faces = mesh->n_faces();
        faults += minorFaults() - before;
        sysSpent += sysMs() - sysBefore;
        state.PauseTiming();
        mesh.reset();
        coldHeap();
        state.ResumeTiming();
    }
    faceRate(state, faces, faults, sysSpent);
}

void BM_CatmullClark(benchmark::State& state)
{
    ours(state, [](SbWingedEdge& m, int levels) { m.objects.front().subdivideCatmullClark(levels, true); });
}
void BM_CatmullClarkCompact(benchmark::State& state)
{
    ours(state, [](SbWingedEdge& m, int levels) { m.subdivide(SbWESubdivisionScheme::CATMULL_CLARK, levels); });
}
void BM_CgalCatmullClark(benchmark::State& state)
{
    cgal(state, [](CgalMesh& m, int levels) {
        SM3::CatmullClark_subdivision(m, CGAL::parameters::number_of_iterations(levels));
    });
}
void BM_OpenMeshCatmullClark(benchmark::State& state)
{
    openMesh<OmPoly, OpenMesh::Subdivider::Uniform::CatmullClarkT<OmPoly>>(state);
}
void BM_OpenMeshCatmullClarkSameWork(benchmark::State& state)
{
    openMesh<OmPoly, OpenMesh::Subdivider::Uniform::CatmullClarkT<OmPoly>, true>(state);
}
void BM_DooSabin(benchmark::State& state)
{
    ours(state, [](SbWingedEdge& m, int levels) { m.objects.front().subdivideDooSabin(levels); });
}
void BM_DooSabinCompact(benchmark::State& state)
{
    ours(state, [](SbWingedEdge& m, int levels) { m.subdivide(SbWESubdivisionScheme::DOO_SABIN, levels); });
}
void BM_CgalDooSabin(benchmark::State& state)
{
    cgal(state, [](CgalMesh& m, int levels) {
        SM3::DooSabin_subdivision(m, CGAL::parameters::number_of_iterations(levels));
    });
}

void BM_Loop(benchmark::State& state)
{
    ours(state, [](SbWingedEdge& m, int levels) { m.objects.front().subdivideLoop(levels); });
}
void BM_LoopCompact(benchmark::State& state)
{
    ours(state, [](SbWingedEdge& m, int levels) { m.subdivide(SbWESubdivisionScheme::LOOP, levels); });
}
void BM_CgalLoop(benchmark::State& state)
{
    cgal(state, [](CgalMesh& m, int levels) {
        SM3::Loop_subdivision(m, CGAL::parameters::number_of_iterations(levels));
    });
}
void BM_OpenMeshLoop(benchmark::State& state)
{
    openMesh<OmTri, OpenMesh::Subdivider::Uniform::LoopT<OmTri>>(state);
}
void BM_Butterfly(benchmark::State& state)
{
    ours(state, [](SbWingedEdge& m, int levels) { m.objects.front().subdivideButterfly(levels); });
}
void BM_ButterflyCompact(benchmark::State& state)
{
    ours(state, [](SbWingedEdge& m, int levels) { m.subdivide(SbWESubdivisionScheme::BUTTERFLY, levels); });
}
void BM_OpenMeshButterfly(benchmark::State& state)
{
    openMesh<OmTri, OpenMesh::Subdivider::Uniform::ModifiedButterflyT<OmTri>>(state);
}

#define SUBDIVISION_BENCHMARK(fn) \
    BENCHMARK(fn)->DenseRange(0, inputCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)

SUBDIVISION_BENCHMARK(BM_CatmullClark);
SUBDIVISION_BENCHMARK(BM_CatmullClarkCompact);
SUBDIVISION_BENCHMARK(BM_CgalCatmullClark);
SUBDIVISION_BENCHMARK(BM_OpenMeshCatmullClark);
SUBDIVISION_BENCHMARK(BM_OpenMeshCatmullClarkSameWork);
SUBDIVISION_BENCHMARK(BM_DooSabin);
SUBDIVISION_BENCHMARK(BM_DooSabinCompact);
SUBDIVISION_BENCHMARK(BM_CgalDooSabin);
SUBDIVISION_BENCHMARK(BM_Loop);
SUBDIVISION_BENCHMARK(BM_LoopCompact);
SUBDIVISION_BENCHMARK(BM_CgalLoop);
SUBDIVISION_BENCHMARK(BM_OpenMeshLoop);
SUBDIVISION_BENCHMARK(BM_Butterfly);
SUBDIVISION_BENCHMARK(BM_ButterflyCompact);
SUBDIVISION_BENCHMARK(BM_OpenMeshButterfly);

// Prints the ratios of the fastest repetitions at the end.
class RatioReporter : public FastestRunReporter {
public:
    void ratio(const std::string& ours, const std::string& peer) const
    {
        for (int which = 0; which < inputCount; ++which) {
            const std::string suffix = "/" + std::to_string(which) + "/real_time";
            const auto a = seconds.find(ours + suffix);
            const auto b = seconds.find(peer + suffix);
            if (a == seconds.end() || b == seconds.end())
                continue;
            // Throughput ratio: their time per output face over ours (above 1: ours is faster).
            const double fa = outFaces.at(a->first), fb = outFaces.at(b->first);
            const double throughput = fa > 0 && fb > 0 ? (b->second / fb) / (a->second / fa) : 0.0;
            std::printf("%-24s / %-24s %-9s time %6.2f   faces/s %6.2f\n", ours.c_str(), peer.c_str(),
                        inputName(which), a->second / b->second, throughput);
        }
    }
};

// The repetitions of all benchmarks run in random order unless the command line says otherwise,
// so that ours and the peer's (or the uniform pass's) share the machine's load alike: on a
// shared machine a minute of heavy load would otherwise fall on one side's repetitions only.
char interleaveFlag[] = "--benchmark_enable_random_interleaving=true";

std::vector<char*> withInterleavedRepetitions(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0;
    if (!given)
        args.insert(args.begin() + 1, interleaveFlag);
    return args;
}

} // namespace

int main(int argc, char** argv)
{
    SoDB::init();
    std::vector<char*> args = withInterleavedRepetitions(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nOurs against each peer: time ratio (ours / peer, below 1: ours is faster) and output\n"
                "faces per second ratio (ours / peer, above 1: ours is faster; ours end in triangles):\n");
    reporter.ratio("BM_CatmullClark", "BM_CgalCatmullClark");
    reporter.ratio("BM_CatmullClark", "BM_OpenMeshCatmullClark");
    reporter.ratio("BM_CatmullClark", "BM_OpenMeshCatmullClarkSameWork");
    reporter.ratio("BM_CatmullClarkCompact", "BM_CgalCatmullClark");
    std::printf("\n");
    reporter.ratio("BM_DooSabin", "BM_CgalDooSabin");
    reporter.ratio("BM_DooSabinCompact", "BM_CgalDooSabin");
    reporter.ratio("BM_Loop", "BM_CgalLoop");
    reporter.ratio("BM_Loop", "BM_OpenMeshLoop");
    reporter.ratio("BM_LoopCompact", "BM_CgalLoop");
    reporter.ratio("BM_Butterfly", "BM_OpenMeshButterfly");
    reporter.ratio("BM_ButterflyCompact", "BM_OpenMeshButterfly");
    benchmark::Shutdown();
    return 0;
}
