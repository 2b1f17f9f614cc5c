// Speed and strip length of the converter on the real models, beside meshoptimizer's and OpenMesh's
// stripifiers on the same faces.  Counters: "tris/s" (triangles per second) and "idx/tri" (strip
// index entries per triangle; for the converter and meshoptimizer every strip's -1 / restart index
// is counted, for OpenMesh, which returns separate strips, one separator per strip is added).
#include "HeModel.h"
#include "Load3ds.h"
#include "buildStrips.h"
#include "weldPoints.h"
#include "writeInventor.h"

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Core/System/omstream.hh>
#include <OpenMesh/Tools/Utils/StripifierT.hh>
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using OpenMeshTriMesh = OpenMesh::TriMesh_ArrayKernelT<>;

struct Model {
    std::string bytes;                 // the 3DS file
    std::vector<float> points;         // x, y, z per vertex
    std::vector<unsigned> indices;     // three vertex ids per face, as the file gives them
    std::size_t triangles() const { return indices.size() / 3; }
};

std::unique_ptr<HeModel> readModel(const std::string& bytes)
{
    auto model = std::make_unique<HeModel>();
    std::string copy = bytes;
    Load3ds reader(fmemopen(copy.data(), copy.size(), "rb"), model.get());
    return model;
}

Model load(const std::string& name)
{
    Model m;
    std::ifstream in(std::string(MESHWEND_MODELS) + "/" + name + ".3ds", std::ios::binary);
    m.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const auto model = readModel(m.bytes);
    for (const HeVertex* v : model->vertices)
        m.points.insert(m.points.end(), v->position, v->position + 3);
    for (const HeTriangle* t : model->triangles)
        for (const HeVertex* v : t->v)
            m.indices.push_back(unsigned(v->index));
    return m;
}

// 3DS chunks, little-endian as the format has them.
std::string u16(unsigned v)
{
    return std::string{char(v & 0xff), char((v >> 8) & 0xff)};
}
std::string u32(uint32_t v)
{
    return u16(v & 0xffff) + u16(v >> 16);
}
std::string f32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(bits);
}
std::string chunk(unsigned id, const std::string& content)
{
    return u16(id) + u32(uint32_t(6 + content.size())) + content;
}

// A torus of `rows` x 1000 quads (two triangles each) as a 3DS file: bands of 32 rows, one
// object per band so that every object's point and face counts fit the format's 16 bits, the way big models
// come out of modellers.
Model generatedTorus(int rows)
{
    const int around = 1000, band = 32; // 33,000 points and 64,000 faces per object
    Model m;
    std::string objects;
    for (int j0 = 0; j0 < rows; j0 += band) {
        const int n = std::min(band, rows - j0);
        const auto base = unsigned(m.points.size() / 3);
        std::string points = u16(unsigned((n + 1) * around)), faces = u16(unsigned(2 * n * around));
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i < around; ++i) {
                const double u = 6.283185307179586 * i / around, v = 6.283185307179586 * (j0 + j) / rows;
                const float p[3] = {float((2 + 0.5 * std::cos(v)) * std::cos(u)),
                                    float((2 + 0.5 * std::cos(v)) * std::sin(u)), float(0.5 * std::sin(v))};
                points += f32(p[0]) + f32(p[1]) + f32(p[2]);
                m.points.insert(m.points.end(), p, p + 3);
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < around; ++i) {
                const unsigned a = unsigned(j * around + i), b = unsigned(j * around + (i + 1) % around);
                const std::array<unsigned, 3> pair[2] = {{a, b, b + around}, {a, b + around, a + around}};
                for (const std::array<unsigned, 3>& f : pair) {
                    faces += u16(f[0]) + u16(f[1]) + u16(f[2]) + u16(7);
                    for (unsigned c : f)
                        m.indices.push_back(base + c);
                }
            }
        objects += chunk(0x4000, "band" + std::to_string(j0) + std::string(1, '\0') +
                                     chunk(0x4100, chunk(0x4110, points) + chunk(0x4120, faces)));
    }
    m.bytes = chunk(0x4D4D, chunk(0x3D3D, objects));
    return m;
}

// The finalized converter model of an index buffer.
std::unique_ptr<HeModel> buildModel(const Model& m)
{
    auto model = std::make_unique<HeModel>();
    for (std::size_t i = 0; i < m.points.size() / 3; ++i)
        model->add(&m.points[3 * i], int32_t(i));
    for (std::size_t t = 0; t < m.triangles(); ++t)
        model->add(int32_t(m.indices[3 * t]), int32_t(m.indices[3 * t + 1]), int32_t(m.indices[3 * t + 2]),
                   int32_t(t));
    model->finalize();
    return model;
}

void report(benchmark::State& state, const Model& m, std::size_t stripIndices)
{
    state.counters["tris/s"] =
        benchmark::Counter(double(m.triangles()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["per tri"] = benchmark::Counter(double(m.triangles()) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["idx/tri"] = double(stripIndices) / double(m.triangles());
}

// Reading the 3DS file from memory: chunks, model checks, finalize.
void meshwendRead(benchmark::State& state, const Model* m)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readModel(m->bytes));
    report(state, *m, buildStrips(*buildModel(*m)).size());
}

// The strip builder alone, on the finalized model.
void meshwendStrips(benchmark::State& state, const Model* m)
{
    const auto model = buildModel(*m);
    std::size_t n = 0;
    for (auto _ : state) {
        const std::vector<int32_t> strips = buildStrips(*model);
        n = strips.size();
        benchmark::DoNotOptimize(strips.data());
    }
    report(state, *m, n);
}

// From an index buffer to strips, as meshopt_stripify works: the model with its adjacency, then strips.
void meshwendModelAndStrips(benchmark::State& state, const Model* m)
{
    std::size_t n = 0;
    for (auto _ : state) {
        const auto model = buildModel(*m);
        n = buildStrips(*model).size();
        benchmark::DoNotOptimize(n);
    }
    report(state, *m, n);
}

// The whole conversion, 3DS bytes in memory to Inventor text in memory.
void meshwendConvert(benchmark::State& state, const Model* m)
{
    std::size_t n = 0;
    for (auto _ : state) {
        auto model = readModel(m->bytes);
        weldPoints(model);
        const std::vector<int32_t> strips = buildStrips(*model);
        n = strips.size();
        char* text = nullptr;
        std::size_t length = 0;
        std::FILE* out = open_memstream(&text, &length);
        writeInventor(out, *model, strips);
        std::fclose(out);
        benchmark::DoNotOptimize(length);
        std::free(text);
    }
    report(state, *m, n);
}

void meshoptStripify(benchmark::State& state, const Model* m)
{
    std::vector<unsigned> strips(meshopt_stripifyBound(m->indices.size()));
    std::size_t n = 0;
    for (auto _ : state) {
        n = meshopt_stripify(strips.data(), m->indices.data(), m->indices.size(), m->points.size() / 3, ~0u);
        benchmark::DoNotOptimize(strips.data());
    }
    report(state, *m, n);
}

// The thread's own processor time in nanoseconds: time spent waiting for a processor on a shared
// machine is charged to neither side.
double threadNs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The strip builder and meshopt_stripify on the same faces, call by call in turn (both warm), so
// that both see the same machine: "speedup" is meshoptimizer's time over ours.
void meshwendStripsAgainstMeshopt(benchmark::State& state, const Model* m)
{
    const auto model = buildModel(*m);
    std::vector<unsigned> strips(meshopt_stripifyBound(m->indices.size()));
    double ours = 0, theirs = 0;
    std::size_t n = 0;
    for (auto _ : state) {
        const double t0 = threadNs();
        const std::vector<int32_t> built = buildStrips(*model);
        const double t1 = threadNs();
        const std::size_t k =
            meshopt_stripify(strips.data(), m->indices.data(), m->indices.size(), m->points.size() / 3, ~0u);
        const double t2 = threadNs();
        benchmark::DoNotOptimize(built.data());
        benchmark::DoNotOptimize(strips.data());
        ours += t1 - t0;
        theirs += t2 - t1;
        n = built.size() + 0 * k;
    }
    report(state, *m, n);
    const double runs = double(state.iterations()) * double(m->triangles());
    state.counters["ours ns/tri"] = ours / runs;
    state.counters["meshopt ns/tri"] = theirs / runs;
    state.counters["speedup"] = theirs / std::max(ours, 1.0);
}

// meshoptimizer's documented use: stripify a list first ordered for the vertex cache.
void meshoptStripifyCacheOrdered(benchmark::State& state, const Model* m)
{
    std::vector<unsigned> ordered(m->indices.size());
    meshopt_optimizeVertexCache(ordered.data(), m->indices.data(), m->indices.size(), m->points.size() / 3);
    std::vector<unsigned> strips(meshopt_stripifyBound(ordered.size()));
    std::size_t n = 0;
    for (auto _ : state) {
        n = meshopt_stripify(strips.data(), ordered.data(), ordered.size(), m->points.size() / 3, ~0u);
        benchmark::DoNotOptimize(strips.data());
    }
    report(state, *m, n);
}

OpenMeshTriMesh openMeshOf(const Model& m)
{
    OpenMeshTriMesh mesh;
    std::vector<OpenMeshTriMesh::VertexHandle> handles;
    for (std::size_t i = 0; i < m.points.size(); i += 3)
        handles.push_back(mesh.add_vertex(OpenMeshTriMesh::Point(m.points[i], m.points[i + 1], m.points[i + 2])));
    for (std::size_t i = 0; i < m.indices.size(); i += 3)
        mesh.add_face(handles[m.indices[i]], handles[m.indices[i + 1]], handles[m.indices[i + 2]]);
    return mesh;
}

std::size_t openMeshStripIndices(const OpenMesh::StripifierT<OpenMeshTriMesh>& stripifier)
{
    std::size_t n = 0;
    for (auto s = stripifier.begin(); s != stripifier.end(); ++s)
        n += s->size() + 1;
    return n;
}

// OpenMesh's stripifier on a mesh built beforehand.  OpenMesh leaves out faces that would make a
// vertex non-manifold (teapot has such vertices): "faces" is the share it kept, and "idx/tri" counts
// per kept face.
void openMeshStripify(benchmark::State& state, const Model* m)
{
    OpenMeshTriMesh mesh = openMeshOf(*m);
    std::size_t n = 0;
    for (auto _ : state) {
        OpenMesh::StripifierT<OpenMeshTriMesh> stripifier(mesh);
        stripifier.stripify();
        n = openMeshStripIndices(stripifier);
    }
    report(state, *m, n);
    state.counters["idx/tri"] = double(n) / double(mesh.n_faces());
    state.counters["faces"] = double(mesh.n_faces()) / double(m->triangles());
}

// OpenMesh from the index buffer: the mesh with its adjacency, then strips.
void openMeshModelAndStripify(benchmark::State& state, const Model* m)
{
    std::size_t n = 0;
    for (auto _ : state) {
        OpenMeshTriMesh mesh = openMeshOf(*m);
        OpenMesh::StripifierT<OpenMeshTriMesh> stripifier(mesh);
        stripifier.stripify();
        n = openMeshStripIndices(stripifier);
    }
    report(state, *m, n);
    const OpenMeshTriMesh mesh = openMeshOf(*m);
    state.counters["idx/tri"] = double(n) / double(mesh.n_faces());
    state.counters["faces"] = double(mesh.n_faces()) / double(m->triangles());
}

} // namespace

int main(int argc, char** argv)
{
    // OpenMesh reports every face it cannot add (a vertex whose faces do not form one fan) on its
    // error stream; the counters below say how many it kept.
    omerr().disable();
    static std::vector<std::pair<std::string, Model>> models;
    for (const char* name : {"cow", "fandisk", "spot", "teapot", "woody"})
        models.emplace_back(name, load(name));
    for (const auto& [name, m] : models) {
        benchmark::RegisterBenchmark(("meshwend_read/" + name).c_str(), meshwendRead, &m);
        benchmark::RegisterBenchmark(("meshwend_strips/" + name).c_str(), meshwendStrips, &m);
        benchmark::RegisterBenchmark(("meshwend_model_strips/" + name).c_str(), meshwendModelAndStrips, &m);
        benchmark::RegisterBenchmark(("meshwend_convert/" + name).c_str(), meshwendConvert, &m);
        benchmark::RegisterBenchmark(("meshopt_stripify/" + name).c_str(), meshoptStripify, &m);
        benchmark::RegisterBenchmark(("meshwend_strips_vs_meshopt/" + name).c_str(),
                                     meshwendStripsAgainstMeshopt, &m);
        benchmark::RegisterBenchmark(("meshopt_stripify_cache_ordered/" + name).c_str(), meshoptStripifyCacheOrdered, &m);
        benchmark::RegisterBenchmark(("openmesh_stripify/" + name).c_str(), openMeshStripify, &m);
        benchmark::RegisterBenchmark(("openmesh_mesh_stripify/" + name).c_str(), openMeshModelAndStripify, &m);
    }
    // The whole conversion at two sizes of one generated shape: the time per triangle stays
    // about the same from half a million to two million triangles.
    static std::vector<std::pair<std::string, Model>> tori;
    tori.emplace_back("torus-512k", generatedTorus(256));
    tori.emplace_back("torus-2M", generatedTorus(1024));
    for (const auto& [name, m] : tori)
        benchmark::RegisterBenchmark(("meshwend_convert/" + name).c_str(), meshwendConvert, &m)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
