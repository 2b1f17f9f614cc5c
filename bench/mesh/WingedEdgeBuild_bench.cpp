// Builds a winged-edge mesh from the triangle strips of a million-triangle torus and reports
// triangles per second and peak memory; beside it OpenMesh builds the same triangles (the same
// strip parity) into its array-kernel half-edge mesh with face and vertex normals, which is what
// the winged-edge construction delivers too.
//
// Peak memory is measured in a child process per peer: the child resets its resident-set high
// water mark, builds once and reports how far the mark rose above its resident size before the
// build, so the strip data and the parent's heap do not count.
#include "base/wingededge/SbWingedEdge.h"

#include "StripModel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef LUMETRA_BENCH_OPENMESH
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#endif

namespace {

// The torus as the generator hands strips to the construction: flat indices and strip lengths.
struct Strips {
    std::vector<SbVec3f> coordinates;
    std::vector<std::int32_t> coordIndices;
    std::vector<std::int32_t> normalIndices;
    std::vector<std::int32_t> stripLengths;
    std::size_t triangles = 0;
};

const Strips& torus()
{
    static const Strips strips = [] {
        // The test suite's stripped torus, split at -1 into flat indices and strip lengths.
        const StripModel model = StripModel::torus(1000, 500);
        Strips s;
        s.coordinates = model.coordinates;
        std::int32_t length = 0;
        for (std::int32_t i : model.coordIndex) {
            if (i >= 0) {
                s.coordIndices.push_back(i);
                ++length;
                continue;
            }
            s.stripLengths.push_back(length);
            s.triangles += std::size_t(length - 2);
            length = 0;
        }
        s.normalIndices.assign(s.coordIndices.size(), 0);
        return s;
    }();
    return strips;
}

void buildWingedEdge(const Strips& s)
{
    SbWingedEdge mesh;
    mesh.buildFromTriangleStrips(0, s.coordinates, s.normalIndices, {SbVec3f(0, 0, 0)},
                                 s.coordIndices, s.stripLengths);
    benchmark::DoNotOptimize(mesh.getNumFaces());
}

#ifdef LUMETRA_BENCH_OPENMESH
using OmMesh = OpenMesh::TriMesh_ArrayKernelT<>;

void buildOpenMesh(const Strips& s)
{
    OmMesh mesh;
    std::vector<OmMesh::VertexHandle> vh;
    vh.reserve(s.coordinates.size());
    for (const SbVec3f& p : s.coordinates)
        vh.push_back(mesh.add_vertex(OmMesh::Point(p[0], p[1], p[2])));
    std::size_t at = 0;
    for (std::int32_t n : s.stripLengths) {
        for (std::int32_t t = 0; t + 2 < n; ++t) {
            std::int32_t a = s.coordIndices[at + t], b = s.coordIndices[at + t + 1],
                         c = s.coordIndices[at + t + 2];
            if (t & 1)
                std::swap(a, c);
            if (a != b && b != c && a != c)
                mesh.add_face(vh[a], vh[b], vh[c]);
        }
        at += std::size_t(n);
    }
    mesh.request_face_normals();
    mesh.request_vertex_normals();
    mesh.update_normals();
    benchmark::DoNotOptimize(mesh.n_faces());
}
#endif

long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0)
            return std::stol(line.substr(n));
    return -1;
}

// Peak resident memory of one build, in MB, measured in a child process; -1 if unavailable.
double peakBuildMemoryMb(const std::function<void()>& build)
{
    int fd[2];
    if (pipe(fd) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fd[0]);
        { std::ofstream("/proc/self/clear_refs") << "5"; } // reset the high-water mark
        const long before = statusKb("VmRSS:");
        build();
        const long peak = statusKb("VmHWM:");
        const long rise = before >= 0 && peak >= 0 ? peak - before : -1;
        if (write(fd[1], &rise, sizeof rise) != ssize_t(sizeof rise))
            _exit(1);
        _exit(0);
    }
    close(fd[1]);
    long rise = -1;
    if (child < 0 || read(fd[0], &rise, sizeof rise) != ssize_t(sizeof rise))
        rise = -1;
    close(fd[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return rise < 0 ? -1.0 : double(rise) / 1024.0;
}

// The peers' peak memory, measured once in fresh children before the benchmarks build anything
// in this process (memory they keep for reuse would otherwise be counted as already there).
enum Peer { wingedEdge, openMesh };
double peakMb(Peer peer)
{
    static const std::vector<double> figures = [] {
        torus();
        std::vector<double> f;
        f.push_back(peakBuildMemoryMb([] { buildWingedEdge(torus()); }));
#ifdef LUMETRA_BENCH_OPENMESH
        f.push_back(peakBuildMemoryMb([] { buildOpenMesh(torus()); }));
#else
        f.push_back(-1);
#endif
        return f;
    }();
    return figures[peer];
}

void report(benchmark::State& state, Peer peer, const std::function<void()>& build)
{
    const Strips& s = torus();
    const double peak = peakMb(peer);
    for (auto _ : state)
        build();
    state.counters["triangles/s"] =
        benchmark::Counter(double(s.triangles), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = peak;
    state.counters["bytes/triangle"] = peak * 1024.0 * 1024.0 / double(s.triangles);
}

void BM_WingedEdgeFromStrips(benchmark::State& state)
{
    report(state, wingedEdge, [] { buildWingedEdge(torus()); });
}
BENCHMARK(BM_WingedEdgeFromStrips)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

#ifdef LUMETRA_BENCH_OPENMESH
void BM_OpenMeshFromStrips(benchmark::State& state)
{
    report(state, openMesh, [] { buildOpenMesh(torus()); });
}
BENCHMARK(BM_OpenMeshFromStrips)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
#endif

} // namespace

BENCHMARK_MAIN();
