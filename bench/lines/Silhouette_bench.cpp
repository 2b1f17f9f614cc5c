// Milliseconds per silhouette extraction on sphere meshes of 10k, 100k and 1M faces, for
// orthographic and perspective cameras, beside a brute-force scan over every edge; and the
// visibility test of the self-drawing mode per frame on a 100k-face model at 800 x 600.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/lines/lines_bench
#include "OffscreenGL.h"

#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWingedEdge.h"
#include "lines/LineModes.h"
#include "lines/SoGenerateSilhouette.h"
#include "mesh/SoWingedEdgeElement.h"
#include "mesh/initLibraryClasses.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

// A UV sphere of about `faces` triangles, built as the generator builds one strip set.
struct SphereMesh {
    std::vector<SbVec3f> points;
    std::vector<int32_t> triangles; // three indices each
    SbWingedEdge mesh;

    explicit SphereMesh(int faces)
    {
        // faces = 2 * segments * (rings - 1) with segments = 2 * rings.
        const int rings = std::max(3, int(std::lround(std::sqrt(faces / 4.0))) + 1);
        const int segments = 2 * (rings - 1);
        for (int j = 1; j < rings; ++j)
            for (int i = 0; i < segments; ++i) {
                const float theta = float(M_PI) * j / rings, phi = 2 * float(M_PI) * i / segments;
                points.emplace_back(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                    std::cos(theta));
            }
        const int north = int(points.size());
        points.emplace_back(0, 0, 1);
        const int south = int(points.size());
        points.emplace_back(0, 0, -1);
        auto at = [&](int j, int i) { return (j - 1) * segments + (i % segments); };
        auto tri = [&](int a, int b, int c) { triangles.insert(triangles.end(), {a, b, c}); };
        for (int i = 0; i < segments; ++i)
            tri(north, at(1, i), at(1, i + 1));
        for (int j = 1; j < rings - 1; ++j)
            for (int i = 0; i < segments; ++i) {
                tri(at(j, i), at(j + 1, i), at(j + 1, i + 1));
                tri(at(j, i), at(j + 1, i + 1), at(j, i + 1));
            }
        for (int i = 0; i < segments; ++i)
            tri(south, at(rings - 1, i + 1), at(rings - 1, i));
        std::vector<int32_t> lengths(triangles.size() / 3, 3);
        mesh.buildFromTriangleStrips(0, points, {}, {SbVec3f(0, 0, 0)}, triangles, lengths);
        mesh.copyCurrent = 1;
    }
};

SphereMesh& sphere(int faces)
{
    static std::map<int, std::unique_ptr<SphereMesh>> meshes;
    std::unique_ptr<SphereMesh>& m = meshes[faces];
    if (!m)
        m.reset(new SphereMesh(faces));
    return *m;
}

void publish(void* mesh, SoAction* action)
{
    if (action->isOfType(SoGLRenderAction::getClassTypeId()))
        SoWingedEdgeElement::set(action->getState(), action->getCurPathTail(),
                                 static_cast<SbWingedEdge*>(mesh));
}

const SbVec3f viewDirection(-0.48f, -0.6f, -0.64f);

// A scene of a camera, the mesh publisher and the silhouette node, drawn offscreen.
class ExtractionScene {
public:
    ExtractionScene(SphereMesh& model, bool orthographic, int width, int height, bool drawModel)
        : surface(width, height), viewport(short(width), short(height))
    {
        root = new SoSeparator;
        root->ref();
        if (orthographic) {
            SoOrthographicCamera* c = new SoOrthographicCamera;
            c->height = 2.4f;
            camera = c;
        } else {
            camera = new SoPerspectiveCamera;
        }
        camera->position = -3.5f * viewDirection;
        camera->orientation = SbRotation(SbVec3f(0, 0, -1), viewDirection);
        camera->nearDistance = 0.5f;
        camera->farDistance = 10.0f;
        root->addChild(camera);
        if (drawModel) {
            root->addChild(new SoDirectionalLight);
            SoCoordinate3* coords = new SoCoordinate3;
            coords->point.setValues(0, int(model.points.size()), model.points.data());
            SoIndexedFaceSet* faces = new SoIndexedFaceSet;
            std::vector<int32_t> index;
            for (size_t i = 0; i < model.triangles.size(); i += 3)
                index.insert(index.end(), {model.triangles[i], model.triangles[i + 1],
                                           model.triangles[i + 2], -1});
            faces->coordIndex.setValues(0, int(index.size()), index.data());
            SoSeparator* shape = new SoSeparator;
            shape->addChild(coords);
            shape->addChild(faces);
            root->addChild(shape);
        }
        SoCallback* publisher = new SoCallback;
        publisher->setCallback(publish, &model.mesh);
        root->addChild(publisher);
        node = new SoGenerateSilhouette;
        root->addChild(node);
    }
    ~ExtractionScene() { root->unref(); }

    bool frame()
    {
        if (!surface.makeCurrent())
            return false;
        static const uint32_t context = SoGLCacheContextElement::getUniqueCacheContext();
        SoGLRenderAction action(viewport);
        action.setCacheContext(context);
        glViewport(0, 0, viewport.getWindowSize()[0], viewport.getWindowSize()[1]);
        glEnable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        action.apply(root);
        glFinish();
        surface.restore();
        return true;
    }

    GLSurface surface;
    SbViewportRegion viewport;
    SoSeparator* root;
    SoCamera* camera;
    SoGenerateSilhouette* node;
};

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
