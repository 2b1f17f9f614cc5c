// libFuzzer target over the 3DS reader, the half-edge model, the point welder, the strip builder
// and the writer.  Every input either fails with a MeshwendError or gives a finalized model whose
// links are consistent, whose joined points keep every triangle at its positions and have one fan of
// triangles each, and whose strips hold every triangle exactly once, in its orientation; anything
// else aborts.  Build and run with scripts/fuzz-meshwend.sh <seconds> [build-dir].
//
// Longer run (clang 14, -O1, ASan + UBSan, one process, fresh corpus from fuzz/seeds):
//   rm -rf build/fuzz-meshwend && bash scripts/fuzz-meshwend.sh 600
//   Done 6308090 runs in 601 second(s), 10495 exec/s, cov 532, corpus 267 inputs / 140 KB,
//   peak RSS 464 MB, exit 0: no crash, leak, timeout, sanitizer report or failed check.
#include "HeModel.h"
#include "Load3ds.h"
#include "MeshwendError.h"
#include "buildStrips.h"
#include "weldPoints.h"
#include "writeInventor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzzMeshwend: %s\n", what);
        std::abort();
    }
}

void checkModel(const HeModel& model)
{
    require(model.finalized, "model not finalized");
    require(model.lastVertexIndex + 1 == int32_t(model.vertices.size()), "vertex count");
    require(model.lastTriangleIndex + 1 == int32_t(model.triangles.size()), "triangle count");
    for (const HeTriangle* t : model.triangles) {
        const HalfEdge* h = t->first;
        for (int e = 0; e < 3; ++e) {
            require(h->face == t, "half-edge of another triangle");
            require(h->to == t->v[(e + 1) % 3], "half-edge target");
            require(h->partner && h->partner->partner == h, "partner link");
            require(h->partner->to == t->v[e], "partner target is not the origin");
            require(h->ringNext && h->ringNext->partner->to == t->v[e], "ring leaves another vertex");
            h = h->next;
        }
        require(h == t->first, "triangle cycle");
    }
    for (const HeVertex* v : model.vertices)
        require(!v->outgoing || v->outgoing->partner->to == v, "outgoing half-edge leaves another vertex");
}

// What the model held before its points were joined.
struct ReadModel {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<int32_t, 3>> corners;
    std::vector<bool> used;
};

ReadModel copyOf(const HeModel& model)
{
    ReadModel m;
    for (const HeVertex* v : model.vertices) {
        m.positions.push_back({v->position[0], v->position[1], v->position[2]});
        m.used.push_back(v->outgoing != nullptr);
    }
    for (const HeTriangle* t : model.triangles)
        m.corners.push_back({t->v[0]->index, t->v[1]->index, t->v[2]->index});
    return m;
}

// The joined model holds the same triangles at the same positions, and every point that joined
// two or more used vertices has its triangles in one fan: its ring, followed from its outgoing
// half-edge, meets all of them.
void checkWeld(const ReadModel& read, const std::vector<int32_t>& map, int32_t joined, const HeModel& welded)
{
    require(welded.vertices.size() + joined == read.positions.size(), "count of joined points");
    require(welded.triangles.size() == read.corners.size(), "joining changed the triangle count");
    std::vector<int> joinedVertices(welded.vertices.size(), 0), corners(welded.vertices.size(), 0);
    for (std::size_t v = 0; v < read.positions.size(); ++v) {
        const HeVertex* w = welded.vertices[map[v]];
        require(std::memcmp(read.positions[v].data(), w->position, sizeof w->position) == 0, "joined points differ");
        if (read.used[v])
            ++joinedVertices[w->index];
    }
    for (std::size_t t = 0; t < read.corners.size(); ++t)
        for (int c = 0; c < 3; ++c) {
            require(welded.triangles[t]->v[c]->index == map[read.corners[t][c]], "corner not mapped");
            ++corners[welded.triangles[t]->v[c]->index];
        }
    for (const HeVertex* v : welded.vertices) {
        if (joinedVertices[v->index] < 2)
            continue;
        int met = 0;
        const HalfEdge* h = v->outgoing;
        while (h && h->face && met <= corners[v->index]) {
            ++met;
            h = h->ringNext;
            if (h == v->outgoing)
                break;
        }
        require(met == corners[v->index], "joined point with more than one fan");
    }
}

using Face = std::array<int32_t, 3>;

Face rotated(Face f)
{
    std::rotate(f.begin(), std::min_element(f.begin(), f.end()), f.end());
    return f;
}

void checkStrips(const HeModel& model, const std::vector<int32_t>& indices)
{
    const std::size_t n = model.triangles.size();
    require(!indices.empty() && indices.back() == -1, "index list does not end with -1");
    require(indices.size() <= 4 * n + 1, "index list longer than its bound");

    std::vector<Face> expected, found;
    for (const HeTriangle* t : model.triangles)
        expected.push_back(rotated({t->v[0]->index, t->v[1]->index, t->v[2]->index}));
    std::size_t start = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] == -1) {
            require(i >= start + 3, "strip shorter than a triangle");
            start = i + 1;
            continue;
        }
        require(indices[i] >= 0 && indices[i] <= model.lastVertexIndex, "id out of range");
        if (i < start + 2)
            continue;
        Face f{indices[i - 2], indices[i - 1], indices[i]};
        if ((i - start) % 2 == 1)
            std::swap(f[0], f[1]);
        if (f[0] != f[1] && f[1] != f[2] && f[2] != f[0])
            found.push_back(rotated(f));
    }
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    require(found == expected, "strips do not hold every triangle once in its orientation");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The degenerate-triangle note goes to standard output; keep the fuzzer's console readable.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::vector<uint8_t> copy(data, data + size); // fmemopen wants a writable buffer
    auto model = std::make_unique<HeModel>();
    try {
        Load3ds reader(fmemopen(copy.data(), size, "rb"), model.get());
    } catch (const MeshwendError&) {
        return 0;
    }
    checkModel(*model);
    if (model->lastTriangleIndex < 0)
        return 0;

    const ReadModel read = copyOf(*model);
    const std::vector<int32_t> map = weldMap(*model);
    const int32_t joined = weldPoints(model);
    require(joined >= 0, "negative count of joined points");
    if (joined > 0)
        checkModel(*model);
    checkWeld(read, map, joined, *model);

    const std::vector<int32_t> indices = buildStrips(*model);
    checkStrips(*model, indices);

    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    require(out && writeInventor(out, *model, indices), "write failed");
    require(std::fclose(out) == 0, "close failed");
    require(length >= 4 && std::memcmp(text + length - 4, "\t}\n}", 4) == 0, "file not closed");
    std::free(text);
    return 0;
}
