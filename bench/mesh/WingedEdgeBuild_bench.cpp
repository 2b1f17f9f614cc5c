// Winged-edge construction beside OpenMesh, on the same strips: a million-triangle torus of long
// strips and a real model stripped by the converter (Meshwend).  OpenMesh builds the same
// triangles (the same strip parity) into its array-kernel half-edge mesh with face and vertex
// normals, which is what the winged-edge construction delivers too.
//
// Every figure comes from a child process that builds one mesh, so the two peers start alike:
// "cold" children build once in a fresh process; "warm" children build and free one mesh first
// (allocator and pools primed) and time the second build.  Each child reports the build time
// and how far its resident-set high-water mark rose above its resident size before it built
// anything (the strip data and the parent's heap do not count).  One benchmark iteration runs both peers,
// so the ratios are measured in the same run.  "mesh_B/tri" is the live size of the built
// winged-edge records, the least any build with these pointer-linked records can peak at.
#include "base/wingededge/SbWingedEdge.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/initLibraryClasses.h"

#include "HeModel.h"
#include "HeVertex.h"
#include "Load3ds.h"
#include "ProcessStatus.h"
#include "StripModel.h"
#include "buildStrips.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

namespace {

// Strips as the generator hands them to the construction: flat indices and strip lengths.
struct Strips {
    std::vector<SbVec3f> coordinates;
    std::vector<std::int32_t> coordIndices;
    std::vector<std::int32_t> normalIndices;
    std::vector<std::int32_t> stripLengths;
    std::size_t triangles = 0;
};

// Splits an index list at -1 into flat indices and strip lengths.
Strips split(const std::vector<SbVec3f>& coordinates, const std::vector<std::int32_t>& separated)
{
    Strips s;
    s.coordinates = coordinates;
    std::int32_t length = 0;
    for (std::int32_t i : separated) {
        if (i >= 0) {
            s.coordIndices.push_back(i);
            ++length;
            continue;
        }
        if (length > 0) {
            s.stripLengths.push_back(length);
            s.triangles += std::size_t(std::max(length - 2, 0));
        }
        length = 0;
    }
    if (length > 0) {
        s.stripLengths.push_back(length);
        s.triangles += std::size_t(std::max(length - 2, 0));
    }
    s.normalIndices.assign(s.coordIndices.size(), 0);
    return s;
}

const Strips& torus()
{
    static const Strips strips = [] {
        const StripModel model = StripModel::torus(1000, 500);
        return split(model.coordinates, model.coordIndex);
    }();
    return strips;
}

// A real model as the converter strips it.
const Strips& realModel()
{
    static const Strips strips = [] {
        HeModel model;
        Load3ds reader((std::string(LUMETRA_MODELS) + "/fandisk.3ds").c_str(), &model);
        std::vector<SbVec3f> coordinates;
        for (const HeVertex* v : model.vertices)
            coordinates.emplace_back(v->position[0], v->position[1], v->position[2]);
        return split(coordinates, buildStrips(model));
    }();
    return strips;
}

std::size_t meshBytes(const SbWingedEdge& mesh)
{
    std::size_t bytes = 0;
    for (const SbWEObject& o : mesh.objects) {
        bytes += o.vertices.size() * sizeof(SbWEVertex) + o.edges.size() * sizeof(SbWEEdge) +
                 o.faces.size() * sizeof(SbWEFace);
        for (const SbWEVertex& v : o.vertices)
            if (v.edges.capacity() > v.edges.inlineCapacity)
                bytes += v.edges.capacity() * sizeof(SbWEEdge*);
        for (const SbWEFace& f : o.faces)
            if (f.edges.capacity() > f.edges.inlineCapacity)
                bytes += f.edges.capacity() * sizeof(SbWEEdge*);
    }
    return bytes;
}

// Builds the mesh and returns the live size of its records.
double buildWingedEdge(const Strips& s)
{
    SbWingedEdge mesh;
    mesh.buildFromTriangleStrips(0, s.coordinates, s.normalIndices, {SbVec3f(0, 0, 0)},
                                 s.coordIndices, s.stripLengths);
    benchmark::DoNotOptimize(mesh.getNumFaces());
    return double(meshBytes(mesh));
}

using OmMesh = OpenMesh::TriMesh_ArrayKernelT<>;

double buildOpenMesh(const Strips& s)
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
    return 0;
}

struct Figures {
    double seconds = -1;
    double peakBytes = -1;
    double result = 0; // what the build returned
};

// One build in a child process; warm builds and frees one mesh first.
Figures measure(const std::function<double()>& build, bool warm)
{
    int fd[2];
    if (pipe(fd) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fd[0]);
        { std::ofstream("/proc/self/clear_refs") << "5"; } // reset the high-water mark
        const long before = statusKb("VmRSS:");
        if (warm)
            build();
        const auto t0 = std::chrono::steady_clock::now();
        const double result = build();
        const auto t1 = std::chrono::steady_clock::now();
        const long peak = statusKb("VmHWM:");
        Figures f;
        f.result = result;
        f.seconds = std::chrono::duration<double>(t1 - t0).count();
        f.peakBytes = before >= 0 && peak >= 0 ? double(peak - before) * 1024.0 : -1.0;
        if (write(fd[1], &f, sizeof f) != ssize_t(sizeof f))
            _exit(1);
        _exit(0);
    }
    close(fd[1]);
    Figures f;
    if (child < 0 || read(fd[0], &f, sizeof f) != ssize_t(sizeof f))
        f = Figures();
    close(fd[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return f;
}

void compare(benchmark::State& state, const Strips& (*model)(), bool warm)
{
    const Strips& s = model();
    double floorBytes = 0;
    double ours = 0, peer = 0, oursPeak = 0, peerPeak = 0;
    for (auto _ : state) {
        const Figures a = measure([&] { return buildWingedEdge(s); }, warm);
        const Figures b = measure([&] { return buildOpenMesh(s); }, warm);
        floorBytes = a.result;
        state.SetIterationTime(a.seconds);
        ours += a.seconds;
        peer += b.seconds;
        oursPeak = std::max(oursPeak, a.peakBytes);
        peerPeak = std::max(peerPeak, b.peakBytes);
    }
    const double n = double(state.iterations());
    const double t = double(s.triangles);
    state.counters["triangles"] = t;
    state.counters["ours_ms"] = 1000.0 * ours / n;
    state.counters["openmesh_ms"] = 1000.0 * peer / n;
    state.counters["time_ratio"] = ours / peer;
    state.counters["ours_B/tri"] = oursPeak / t;
    state.counters["openmesh_B/tri"] = peerPeak / t;
    state.counters["peak_ratio"] = oursPeak / peerPeak;
    state.counters["mesh_B/tri"] = floorBytes / t;
    state.counters["peak/mesh"] = oursPeak / floorBytes;
}

void BM_TorusCold(benchmark::State& state) { compare(state, torus, false); }
void BM_TorusWarm(benchmark::State& state) { compare(state, torus, true); }
void BM_RealModelCold(benchmark::State& state) { compare(state, realModel, false); }
void BM_RealModelWarm(benchmark::State& state) { compare(state, realModel, true); }
// Two meshes at once, a built mesh and its copy: what the generator held when it kept the mesh
// as built beside the working copy.
void BM_TorusWithWorkingCopy(benchmark::State& state)
{
    const Strips& s = torus();
    double peak = 0;
    for (auto _ : state) {
        const Figures f = measure(
            [&] {
                SbWingedEdge built;
                built.buildFromTriangleStrips(0, s.coordinates, s.normalIndices, {SbVec3f(0, 0, 0)},
                                              s.coordIndices, s.stripLengths);
                SbWingedEdge working(built);
                return double(working.getNumFaces());
            },
            false);
        state.SetIterationTime(f.seconds);
        peak = std::max(peak, f.peakBytes);
    }
    state.counters["triangles"] = double(s.triangles);
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
    state.counters["B/tri"] = peak / double(s.triangles);
}

// The generator node on the same torus in a scene (Coordinate3 and IndexedTriangleStripSet): the
// peak of its first traversal, which builds the mesh into the working copy it publishes.
void BM_TorusGeneratorNode(benchmark::State& state)
{
    const Strips& s = torus();
    SoCoordinate3* points = new SoCoordinate3;
    points->point.setValues(0, int(s.coordinates.size()), s.coordinates.data());
    std::vector<std::int32_t> separated;
    std::size_t at = 0;
    for (std::int32_t n : s.stripLengths) {
        separated.insert(separated.end(), s.coordIndices.begin() + std::ptrdiff_t(at),
                         s.coordIndices.begin() + std::ptrdiff_t(at + std::size_t(n)));
        separated.push_back(-1);
        at += std::size_t(n);
    }
    SoIndexedTriangleStripSet* strips = new SoIndexedTriangleStripSet;
    strips->coordIndex.setValues(0, int(separated.size()), separated.data());
    SoGenerateWingedEdge* generator = new SoGenerateWingedEdge;
    generator->ref();
    generator->addChild(points);
    generator->addChild(strips);
    double peak = 0;
    for (auto _ : state) {
        const Figures f = measure(
            [&] {
                SoCallbackAction action{SbViewportRegion(64, 64)};
                action.apply(generator);
                return double(generator->getNumOriginalFaces());
            },
            false);
        state.SetIterationTime(f.seconds);
        peak = std::max(peak, f.peakBytes);
    }
    generator->unref();
    state.counters["triangles"] = double(s.triangles);
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
    state.counters["B/tri"] = peak / double(s.triangles);
}

// Refreshing the working copy from the strips (what the generator does now) beside copying a
// built mesh (what keeping two meshes costs), both warm, in one process.
void BM_TorusWorkingCopyRefresh(benchmark::State& state)
{
    const Strips& s = torus();
    SbWingedEdge built, working;
    built.buildFromTriangleStrips(0, s.coordinates, s.normalIndices, {SbVec3f(0, 0, 0)},
                                  s.coordIndices, s.stripLengths);
    working = built;
    double rebuild = 0, copy = 0;
    for (auto _ : state) {
        working.clear();
        const auto t0 = std::chrono::steady_clock::now();
        working.buildFromTriangleStrips(0, s.coordinates, s.normalIndices, {SbVec3f(0, 0, 0)},
                                        s.coordIndices, s.stripLengths);
        const auto t1 = std::chrono::steady_clock::now();
        working.clear();
        const auto t2 = std::chrono::steady_clock::now();
        working = built;
        const auto t3 = std::chrono::steady_clock::now();
        rebuild += std::chrono::duration<double>(t1 - t0).count();
        copy += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = double(state.iterations());
    state.counters["rebuild_ms"] = 1000.0 * rebuild / n;
    state.counters["copy_ms"] = 1000.0 * copy / n;
    state.counters["rebuild/copy"] = rebuild / copy;
}

BENCHMARK(BM_TorusCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_TorusWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_RealModelCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_RealModelWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_TorusWithWorkingCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_TorusGeneratorNode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_TorusWorkingCopyRefresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    SoDB::init();
    initLibraryClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
