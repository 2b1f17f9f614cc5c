// Builds the half-edge model and, beside it on the same input, OpenMesh's array-kernel triangle
// mesh with face and vertex normals (what the model computes too), and prints each figure as a
// ratio to the peer measured in the same run.
//
// Inputs: a million-triangle torus built from long strips, and the cow model as it arrives from a
// file (Meshwend converts data/models/cow.3ds to Inventor strips, which Coin reads back), both as
// winged-edge meshes.  Two pairings on each:
//   FromWingedEdge  the model's build from the mesh; OpenMesh walks the same face rings into the
//                   same fans of triangles;
//   FromTriangles   both take the same vertex and triangle lists (the model through its add and
//                   finalize operations).
// Cold: every build runs in a fresh child process (new pools, nothing kept from an earlier
// build); warm: the child builds once, then times rebuilds into the same model or mesh (records
// kept in the pools, OpenMesh's arrays kept reserved).
//
// Memory is counted by replacing the global allocation functions: the peak of live heap bytes
// (usable size of every block) during a cold build, above what was live before it, per vertex.
// The model's pair map maps its large bucket arrays from the system instead; they live through
// the whole build, so their pages are added to the model's peak.
// The floor is what the model's own records need: its three record types at their sizes, its two
// pointer vectors and one pointer per entry of its pair map.
//
// TorusMemoryParts splits a cold build's memory (MB) into what the model holds and what its build
// only passes through, and does the same for the curvature fit and the flow field made from it:
//   *_peak, *_held   rise of live heap bytes at the top of the step and after it
//   records          the pools' blocks (16 records each) at the records' sizes
//   pool_heap        what the pools' blocks take from the heap beyond that (block lists, headers)
//   vectors, map     the pointer vectors' capacity and the pair map's buckets (control byte and
//                    slot each), 0 while the map has given them back after the build
//   held_after_lookup  held once a lookup has made the map take its buckets again
//   map_buckets/entry  the pair map's buckets per entry after the build (8/7 when it was sized
//                    once for its entries)
#include "QuietStdout.h"
#include "base/fields/SbCurvatureVz.h"
#include "base/fields/SbFlowFieldVz.h"
#include "base/halfedge/SbHeModelVz.h"
#include "base/wingededge/SbWingedEdge.h"

#include "StripModel.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoSeparator.h>

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Core/System/omstream.hh>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <new>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/resource.h>
#include <unordered_map>
#include <vector>

// Counting allocator ------------------------------------------------------------------------------

namespace {
std::size_t liveBytes = 0;
std::size_t peakBytes = 0;

void* countedAlloc(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    liveBytes += malloc_usable_size(p);
    if (liveBytes > peakBytes)
        peakBytes = liveBytes;
    return p;
}

void countedFree(void* p)
{
    if (!p)
        return;
    liveBytes -= malloc_usable_size(p);
    std::free(p);
}
} // namespace

void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return countedAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { countedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { countedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { countedFree(p); }

namespace {

// Inputs ------------------------------------------------------------------------------------------

// A winged-edge mesh and the triangles the model makes of it, as flat lists.
struct Input {
    SbWingedEdge mesh;
    std::vector<SbVec3f> points;
    std::vector<std::array<int, 3>> triangles;
    std::string error;
};

// The fans the model's build makes of every face, vertex indices running on across objects.
void flatten(Input& in)
{
    std::vector<SbWEVertex*> ring;
    std::unordered_map<std::int32_t, int> index;
    for (const SbWEObject& object : in.mesh.objects) {
        index.clear();
        for (const SbWEVertex& v : object.vertices) {
            index[v.id] = int(in.points.size());
            in.points.push_back(v.position);
        }
        for (const SbWEFace& face : object.faces) {
            face.ringWalk(ring);
            for (std::size_t j = 2; j < ring.size(); ++j)
                in.triangles.push_back({index[ring[0]->id], index[ring[j - 1]->id], index[ring[j]->id]});
        }
    }
}

const Input& torus()
{
    static Input* in = [] {
        auto* i = new Input;
        StripModel::torus(1000, 500).buildInto(i->mesh);
        flatten(*i);
        return i;
    }();
    return *in;
}

// The first node of the given type below root, or null.
SoNode* firstOfType(SoNode* root, SoType type)
{
    SoSearchAction search;
    search.setType(type);
    search.setInterest(SoSearchAction::FIRST);
    search.apply(root);
    return search.getPath() ? search.getPath()->getTail() : nullptr;
}

// Converts data/models/<name>.3ds with the Meshwend program into a temporary Inventor file and
// reads its points and strips back; false with a message in error when any step fails.
bool loadModel(const char* name, StripModel& strips, std::string& error)
{
    char dir[] = "/tmp/halfedge_bench.XXXXXX";
    if (!mkdtemp(dir)) {
        error = "no temporary folder";
        return false;
    }
    const std::string source = std::string(MESHWEND_MODELS) + "/" + name + ".3ds";
    const std::string target = std::string(dir) + "/" + name + ".iv";
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        execl(MESHWEND_PROGRAM, MESHWEND_PROGRAM, source.c_str(), target.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    if (child > 0)
        waitpid(child, &status, 0);
    bool ok = false;
    SoInput input;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "Meshwend failed on " + source;
    } else if (!input.openFile(target.c_str())) {
        error = "cannot open " + target;
    } else if (SoSeparator* root = SoDB::readAll(&input)) {
        root->ref();
        auto* coordinates = static_cast<SoCoordinate3*>(firstOfType(root, SoCoordinate3::getClassTypeId()));
        auto* set = static_cast<SoIndexedTriangleStripSet*>(
            firstOfType(root, SoIndexedTriangleStripSet::getClassTypeId()));
        if (coordinates && set) {
            strips.coordinates.assign(coordinates->point.getValues(0),
                                      coordinates->point.getValues(0) + coordinates->point.getNum());
            strips.coordIndex.assign(set->coordIndex.getValues(0),
                                     set->coordIndex.getValues(0) + set->coordIndex.getNum());
            ok = true;
        } else {
            error = "no points or strips in " + target;
        }
        root->unref();
    } else {
        error = "cannot read " + target;
    }
    input.closeFile();
    unlink(target.c_str());
    rmdir(dir);
    return ok;
}

const Input& cow()
{
    static Input* in = [] {
        auto* i = new Input;
        StripModel strips;
        if (loadModel("cow", strips, i->error)) {
            strips.buildInto(i->mesh);
            flatten(*i);
        }
        return i;
    }();
    return *in;
}

// The peers ---------------------------------------------------------------------------------------

using OmMesh = OpenMesh::TriMesh_ArrayKernelT<>;

void openMeshFromTriangles(OmMesh& mesh, const Input& in)
{
    for (const SbVec3f& p : in.points)
        mesh.add_vertex(OmMesh::Point(p[0], p[1], p[2]));
    for (const std::array<int, 3>& t : in.triangles)
        mesh.add_face(OmMesh::VertexHandle(t[0]), OmMesh::VertexHandle(t[1]), OmMesh::VertexHandle(t[2]));
    mesh.update_normals();
}

// The same walk and fans as the model's build, into OpenMesh; winged-edge vertex ids are mapped
// to handles through a table over their range, as the model maps them to its indices.
void openMeshFromWingedEdge(OmMesh& mesh, const SbWingedEdge& we)
{
    std::vector<SbWEVertex*> ring;
    std::vector<OmMesh::VertexHandle> handle;
    for (const SbWEObject& object : we.objects) {
        std::int32_t lo = 0, hi = -1;
        for (const SbWEVertex& v : object.vertices) {
            lo = hi < lo ? v.id : std::min(lo, v.id);
            hi = std::max(hi, v.id);
        }
        handle.assign(hi >= lo ? std::size_t(hi - lo + 1) : 0, OmMesh::VertexHandle());
        for (const SbWEVertex& v : object.vertices)
            handle[std::size_t(v.id - lo)] =
                mesh.add_vertex(OmMesh::Point(v.position[0], v.position[1], v.position[2]));
        for (const SbWEFace& face : object.faces) {
            face.ringWalk(ring);
            for (std::size_t j = 2; j < ring.size(); ++j)
                mesh.add_face(handle[std::size_t(ring[0]->id - lo)], handle[std::size_t(ring[j - 1]->id - lo)],
                              handle[std::size_t(ring[j]->id - lo)]);
        }
    }
    mesh.update_normals();
}

void modelFromTriangles(SbHeModelVz& model, const Input& in)
{
    model.clear();
    int i = 0;
    for (const SbVec3f& p : in.points)
        model.add(p, i++);
    i = 0;
    for (const std::array<int, 3>& t : in.triangles)
        model.add(t[0], t[1], t[2], i++);
    model.finalize();
}

// Measurements ------------------------------------------------------------------------------------

// Pages of the pair map's bucket arrays that are mapped rather than taken from the heap (the
// counting allocator does not see them), whether or not the map holds them now.
double mappedMapBytes(const SbHeModelVz& model)
{
    const double page = double(HalfEdgeHash::mappedArrayBytes); // mapped in whole huge pages
    double bytes = 0;
    const std::size_t buckets = model.halfEdges.bucket_count();
    for (std::size_t array : {buckets + 16, buckets * sizeof(void*)})
        if (array >= HalfEdgeHash::mappedArrayBytes)
            bytes += std::ceil(double(array) / page) * page;
    return bytes;
}

// The record pools' runs mapped in huge pages (a fresh child's pools hold only this build's).
double mappedPoolBytes()
{
    return double(SbHeModelVz::hePool.mappedBytes() + SbHeModelVz::vtxPool.mappedBytes() +
                  SbHeModelVz::triPool.mappedBytes());
}

struct Figures {
    double ms = -1;        // time of one build
    double bytes = -1;     // peak live heap bytes above the start (cold only)
    double floorBytes = 0; // what the model's records need (model only)
    double faces = -1;     // triangles the build kept
};

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs body in a child process and returns the figures it reports; ms stays -1 on failure.
Figures inChild(const std::function<Figures()>& body)
{
    int fd[2];
    Figures f;
    if (pipe(fd) != 0)
        return f;
    std::fflush(stdout);
    // Give the heap's free pages back first, so the child's build takes fresh pages as a new
    // process would, not copies of pages it shares with this one.
    malloc_trim(0);
    const pid_t child = fork();
    if (child == 0) {
        close(fd[0]);
        const Figures out = body();
        const bool sent = write(fd[1], &out, sizeof out) == ssize_t(sizeof out);
        _exit(sent ? 0 : 1);
    }
    close(fd[1]);
    if (child < 0 || read(fd[0], &f, sizeof f) != ssize_t(sizeof f))
        f = Figures();
    close(fd[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return f;
}

enum class Path { fromWingedEdge, fromTriangles };

void buildModel(SbHeModelVz& model, const Input& in, Path path)
{
    if (path == Path::fromWingedEdge)
        model.build(in.mesh);
    else
        modelFromTriangles(model, in);
    benchmark::DoNotOptimize(model.triangles.data());
}

void buildOpenMesh(OmMesh& mesh, const Input& in, Path path)
{
    if (path == Path::fromWingedEdge)
        openMeshFromWingedEdge(mesh, in.mesh);
    else
        openMeshFromTriangles(mesh, in);
    benchmark::DoNotOptimize(mesh.n_faces());
}

// One cold build in a fresh child; the heap peak is taken from the start of the build.
Figures coldModel(const Input& in, Path path)
{
    return inChild([&] {
        Figures f;
        if (SbHeModelVz::hePool.blockCount() != 0) // the parent never builds a model
            return f;
        const std::size_t base = liveBytes;
        peakBytes = liveBytes;
        const Clock::time_point start = Clock::now();
        {
            SbHeModelVz model;
            buildModel(model, in, path);
            f.ms = msSince(start);
            f.bytes = double(peakBytes - base) + mappedMapBytes(model) + mappedPoolBytes();
            f.faces = double(model.triangles.size());
            const double entries = double(model.halfEdges.size());
            f.floorBytes = double(sizeof(HalfEdge)) * entries +
                           double(sizeof(HeVertex) + sizeof(void*)) * double(model.vertices.size()) +
                           double(sizeof(HeTriangle) + sizeof(void*)) * double(model.triangles.size()) +
                           double(sizeof(void*)) * entries;
        }
        return f;
    });
}

Figures coldOpenMesh(const Input& in, Path path)
{
    return inChild([&] {
        Figures f;
        const std::size_t base = liveBytes;
        peakBytes = liveBytes;
        const Clock::time_point start = Clock::now();
        {
            OmMesh mesh;
            mesh.request_face_normals();
            mesh.request_vertex_normals();
            buildOpenMesh(mesh, in, path);
            f.ms = msSince(start);
            f.bytes = double(peakBytes - base);
            f.faces = double(mesh.n_faces());
        }
        return f;
    });
}

// The mean of `rounds` rebuilds after a first build, in a fresh child.
Figures warmModel(const Input& in, Path path, int rounds)
{
    return inChild([&] {
        SbHeModelVz model;
        buildModel(model, in, path);
        const Clock::time_point start = Clock::now();
        for (int r = 0; r < rounds; ++r)
            buildModel(model, in, path);
        Figures f;
        f.ms = msSince(start) / rounds;
        return f;
    });
}

Figures warmOpenMesh(const Input& in, Path path, int rounds)
{
    return inChild([&] {
        OmMesh mesh;
        mesh.request_face_normals();
        mesh.request_vertex_normals();
        buildOpenMesh(mesh, in, path);
        double total = 0;
        for (int r = 0; r < rounds; ++r) {
            const Clock::time_point start = Clock::now();
            mesh.clean_keep_reservation();
            buildOpenMesh(mesh, in, path);
            total += msSince(start);
        }
        Figures f;
        f.ms = total / rounds;
        return f;
    });
}

// One benchmark: every iteration measures the model and OpenMesh on the same input in the same
// way; the iteration time is the model's, the counters give both and their ratios.
void run(benchmark::State& state, const Input& in, Path path, bool warm)
{
    if (!in.error.empty() || in.triangles.empty()) {
        state.SkipWithError(in.error.empty() ? "no triangles" : in.error.c_str());
        return;
    }
    const int rounds = in.triangles.size() > 100000 ? 2 : 20;
    double ours = 0, peer = 0, oursBytes = 0, peerBytes = 0, floorBytes = 0, oursFaces = 0, peerFaces = 0;
    int n = 0;
    for (auto _ : state) {
        const Figures a = warm ? warmModel(in, path, rounds) : coldModel(in, path);
        const Figures b = warm ? warmOpenMesh(in, path, rounds) : coldOpenMesh(in, path);
        if (a.ms < 0 || b.ms < 0) {
            state.SkipWithError("a child process failed");
            return;
        }
        state.SetIterationTime(a.ms / 1000.0);
        ours += a.ms;
        peer += b.ms;
        oursBytes = a.bytes;
        peerBytes = b.bytes;
        floorBytes = a.floorBytes;
        oursFaces = a.faces;
        peerFaces = b.faces;
        ++n;
    }
    const double vertices = double(in.points.size());
    state.counters["vertices"] = vertices;
    state.counters["triangles"] = double(in.triangles.size());
    state.counters["ours_ms"] = ours / n;
    state.counters["openmesh_ms"] = peer / n;
    state.counters["time_ratio"] = ours / peer;
    if (!warm) {
        state.counters["ours_B/vtx"] = oursBytes / vertices;
        state.counters["openmesh_B/vtx"] = peerBytes / vertices;
        state.counters["mem_ratio"] = oursBytes / peerBytes;
        state.counters["floor_B/vtx"] = floorBytes / vertices;
        state.counters["ours/floor"] = oursBytes / floorBytes;
        // OpenMesh refuses a face at a vertex whose fan it cannot keep manifold; the model keeps it.
        state.counters["ours_faces"] = oursFaces;
        state.counters["openmesh_faces"] = peerFaces;
    }
}

// Live heap bytes while the pools hold their current blocks, and the blocks' own size.
template <class T>
double poolBytes(const MemoryPool<T>& pool)
{
    return double(pool.blockCount()) * MemoryPool<T>::blockSize * sizeof(T);
}

double mbOf(double bytes) { return bytes / (1024.0 * 1024.0); }

// The parts of a cold build of the torus, its curvature and its flow field, in a fresh child.
struct Parts {
    double buildPeak = -1, buildHeld = 0, records = 0, poolHeap = 0, vectors = 0, map = 0, lookupHeld = 0;
    double mapLoad = 0, fitPeak = 0, fitHeld = 0, fitRecords = 0, flowPeak = 0, flowHeld = 0,
           flowRecords = 0;
};

void BM_TorusMemoryParts(benchmark::State& state)
{
    const Input& in = torus();
    Parts parts;
    for (auto _ : state) {
        int fd[2];
        if (pipe(fd) != 0)
            break;
        std::fflush(stdout);
        malloc_trim(0);
        const pid_t child = fork();
        if (child == 0) {
            close(fd[0]);
            Parts p;
            const std::size_t base = liveBytes;
            peakBytes = liveBytes;
            auto* model = new SbHeModelVz;
            model->build(in.mesh);
            const double mapped = mappedMapBytes(*model);
            p.buildPeak = double(peakBytes - base) + mapped;
            p.buildHeld = double(liveBytes - base) + (model->halfEdges.bucketsReleased() ? 0.0 : mapped);
            p.records = poolBytes(SbHeModelVz::hePool) + poolBytes(SbHeModelVz::vtxPool) +
                        poolBytes(SbHeModelVz::triPool);
            p.vectors = double(model->vertices.capacity() + model->triangles.capacity()) * sizeof(void*);
            p.map = model->halfEdges.bucketsReleased()
                        ? 0.0
                        : double(model->halfEdges.bucket_count()) * (1 + sizeof(void*)) + 16;
            p.poolHeap = p.buildHeld - p.records - p.vectors - p.map - double(sizeof(SbHeModelVz));
            p.mapLoad = double(model->halfEdges.bucket_count()) / double(model->halfEdges.size());
            benchmark::DoNotOptimize(model->findEdge(model->vertices[0], model->vertices[1]));
            p.lookupHeld = double(liveBytes - base) + mapped;
            {
                Quiet quiet; // progress lines
                const std::size_t fitBase = liveBytes;
                peakBytes = liveBytes;
                auto* curvature = new SbCurvatureVz;
                curvature->from(*model);
                p.fitPeak = double(peakBytes - fitBase);
                p.fitHeld = double(liveBytes - fitBase);
                p.fitRecords = poolBytes(SbCurvatureVz::pool);
                const std::size_t flowBase = liveBytes;
                peakBytes = liveBytes;
                auto* flow = new SbFlowFieldVz;
                flow->reset(*model, *curvature);
                p.flowPeak = double(peakBytes - flowBase);
                p.flowHeld = double(liveBytes - flowBase);
                p.flowRecords = poolBytes(SbFlowFieldVz::pool);
            }
            // The child ends here; its records are left to the process's end.
            const bool sent = write(fd[1], &p, sizeof p) == ssize_t(sizeof p);
            _exit(sent ? 0 : 1);
        }
        close(fd[1]);
        if (child < 0 || read(fd[0], &parts, sizeof parts) != ssize_t(sizeof parts))
            parts = Parts();
        close(fd[0]);
        if (child > 0)
            waitpid(child, nullptr, 0);
        if (parts.buildPeak < 0) {
            state.SkipWithError("the child process failed");
            return;
        }
    }
    state.counters["build_peak"] = mbOf(parts.buildPeak);
    state.counters["build_held"] = mbOf(parts.buildHeld);
    state.counters["records"] = mbOf(parts.records);
    state.counters["pool_heap"] = mbOf(parts.poolHeap);
    state.counters["vectors"] = mbOf(parts.vectors);
    state.counters["map"] = mbOf(parts.map);
    state.counters["map_buckets/entry"] = parts.mapLoad;
    state.counters["held_after_lookup"] = mbOf(parts.lookupHeld);
    state.counters["fit_peak"] = mbOf(parts.fitPeak);
    state.counters["fit_held"] = mbOf(parts.fitHeld);
    state.counters["fit_records"] = mbOf(parts.fitRecords);
    state.counters["flow_peak"] = mbOf(parts.flowPeak);
    state.counters["flow_held"] = mbOf(parts.flowHeld);
    state.counters["flow_records"] = mbOf(parts.flowRecords);
}

void BM_TorusFromWingedEdgeCold(benchmark::State& s) { run(s, torus(), Path::fromWingedEdge, false); }
void BM_TorusFromWingedEdgeWarm(benchmark::State& s) { run(s, torus(), Path::fromWingedEdge, true); }
void BM_TorusFromTrianglesCold(benchmark::State& s) { run(s, torus(), Path::fromTriangles, false); }
void BM_TorusFromTrianglesWarm(benchmark::State& s) { run(s, torus(), Path::fromTriangles, true); }
void BM_CowFromWingedEdgeCold(benchmark::State& s) { run(s, cow(), Path::fromWingedEdge, false); }
void BM_CowFromWingedEdgeWarm(benchmark::State& s) { run(s, cow(), Path::fromWingedEdge, true); }
void BM_CowFromTrianglesCold(benchmark::State& s) { run(s, cow(), Path::fromTriangles, false); }
void BM_CowFromTrianglesWarm(benchmark::State& s) { run(s, cow(), Path::fromTriangles, true); }

BENCHMARK(BM_TorusMemoryParts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TorusFromWingedEdgeCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TorusFromWingedEdgeWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TorusFromTrianglesCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TorusFromTrianglesWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CowFromWingedEdgeCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CowFromWingedEdgeWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CowFromTrianglesCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CowFromTrianglesWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    SoDB::init();
    omerr().disable(); // a line per refused face would bury the table
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
