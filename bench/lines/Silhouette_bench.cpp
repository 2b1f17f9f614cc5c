// Milliseconds per silhouette extraction on sphere meshes of 10k, 100k and 1M faces, for
// orthographic and perspective cameras, beside a brute-force scan over every edge; and the
// visibility test of the self-drawing mode per frame on a 100k-face model at 800 x 600.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/lines/lines_bench
#include "SilhouetteScene.h"

#include "base/wingededge/SbWEFaceFlags.h"

#include "lines/LineModes.h"
#include "mesh/initLibraryClasses.h"

#include <Inventor/SoDB.h>

#include <benchmark/benchmark.h>

namespace {

void BM_Extraction(benchmark::State& state)
{
    const int faces = int(state.range(0));
    const bool orthographic = state.range(1) != 0;
    const int search = int(state.range(2)); // orthographic: 0 automatic, 1 per-face lists
    SphereMesh& model = sphere(faces);
    ExtractionScene scene(model, orthographic, 64, 64, false);
    if (search == 1)
        scene.node->setLargeMeshFaceLimit(INT32_MAX);
    meshZigZagMode = triangleChunkMode = 1;
    if (!scene.frame()) { // prepares
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state)
        scene.frame();
    meshZigZagMode = triangleChunkMode = 0;
    state.counters["faces"] = model.mesh.getNumFaces();
    state.SetLabel(orthographic ? (search == 1 ? "orthographic, per-face lists" : "orthographic")
                                : "perspective");
}

// The frame without the extraction (doComputation FALSE): what the figures above include besides
// the extraction itself.
void BM_EmptyFrame(benchmark::State& state)
{
    ExtractionScene scene(sphere(10000), true, 64, 64, false);
    scene.node->doComputation = FALSE;
    if (!scene.frame()) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state)
        scene.frame();
    state.SetLabel("render traversal without extraction");
}

// Every edge tested every frame: border, sharp and the facing test written out directly.
void BM_BruteForce(benchmark::State& state)
{
    const int faces = int(state.range(0));
    const bool orthographic = state.range(1) != 0;
    SphereMesh& model = sphere(faces);
    const SbVec3f eye = -3.5f * viewDirection;
    const float cosSharp = std::cos(65.0f * float(M_PI) / 180.0f);
    std::vector<const SbWEEdge*> result;
    for (auto _ : state) {
        result.clear();
        for (SbWEObject& object : model.mesh.objects) {
            if (!orthographic)
                for (SbWEFace& f : object.faces) {
                    SbVec3f toEye = eye - f.edges.front()->vertex1->position;
                    toEye.normalize();
                    f.flags = f.normal.dot(toEye) > 0 ? SbWEFaceFlags::FRONT : 0;
                }
            for (const SbWEEdge& e : object.edges) {
                if (!e.face1 || !e.face2) {
                    result.push_back(&e);
                    continue;
                }
                bool silhouette;
                if (orthographic)
                    silhouette = (e.face1->normal.dot(viewDirection) > 0) !=
                                 (e.face2->normal.dot(viewDirection) > 0);
                else
                    silhouette = e.face1->flags != e.face2->flags;
                if (silhouette || e.face1->normal.dot(e.face2->normal) < cosSharp)
                    result.push_back(&e);
            }
            if (!orthographic)
                for (SbWEFace& f : object.faces)
                    f.flags = 0;
        }
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["edges"] = double(result.size());
    state.SetLabel(orthographic ? "orthographic brute force" : "perspective brute force");
}

// The self-drawing mode with the visibility test: one frame draws the model, extracts, reads the
// depth tiles it needs, samples and bisects, and draws the visible pieces.  Beside it the frame
// that draws only the model, and the one that draws every result edge without the test.
void BM_VisibilityFrame(benchmark::State& state)
{
    const int mode = int(state.range(0)); // 0 model only, 1 all edges drawn, 2 visibility test
    SphereMesh& model = sphere(100000);
    ExtractionScene scene(model, false, 800, 600, true);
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

BENCHMARK(BM_Extraction)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}, {0}})
    ->Args({1000000, 1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForce)->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})->Unit(benchmark::kMillisecond);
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
