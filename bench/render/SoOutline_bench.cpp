// The outline node around a sphere of 64 x 32 slices (a quad mesh, solid, lit) in a 512 x 512
// view, beside the plain render of the same sphere under a separator, in one loop, alternating
// which goes first; every frame is cleared, drawn and finished.
//
//   extraction: the first frame of a new outline node (its feedback buffer grows from 5000
//     floats in 5 passes, then the tessellation) beside the first frame of a new separator.
//     Counters: extraction_ms, plain_ms, ratio (target at most 5), passes.
//   reused: a frame that keeps the outline (same camera) beside a plain frame, both nodes
//     warm.  Counters: reused_ms, plain_ms, ratio (target at most 1.3).
//   turning: the camera turns at every frame, so every frame extracts with a buffer that
//     fits (one pass).  Counters: turning_ms, plain_ms, ratio.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/render/render_bench
//       --benchmark_filter=outline --benchmark_repetitions=3
#include "OffscreenGL.h"

#include "render/SoOutline.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShapeHints.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

const int viewSize = 512;

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// A unit sphere of 64 slices and 32 stacks: 33 rows of 65 vertices from pole to pole.
SoGroup* slicedSphere()
{
    const int slices = 64, stacks = 32;
    std::vector<SbVec3f> points;
    for (int row = 0; row <= stacks; ++row) {
        const double phi = -M_PI / 2 + M_PI * row / stacks;
        for (int column = 0; column <= slices; ++column) {
            const double theta = 2 * M_PI * column / slices;
            points.emplace_back(float(std::cos(phi) * std::cos(theta)), float(std::sin(phi)),
                                float(std::cos(phi) * std::sin(theta)));
        }
    }
    SoGroup* group = new SoGroup;
    SoShapeHints* solid = new SoShapeHints;
    solid->vertexOrdering = SoShapeHints::COUNTERCLOCKWISE;
    solid->shapeType = SoShapeHints::SOLID;
    group->addChild(solid);
    SoMaterial* grey = new SoMaterial;
    grey->diffuseColor.setValue(0.7f, 0.7f, 0.7f);
    group->addChild(grey);
    SoCoordinate3* coordinates = new SoCoordinate3;
    coordinates->point.setValues(0, int(points.size()), points.data());
    group->addChild(coordinates);
    SoQuadMesh* mesh = new SoQuadMesh;
    mesh->verticesPerRow = slices + 1;
    mesh->verticesPerColumn = stacks + 1;
    group->addChild(mesh);
    return group;
}

void countFeedback(void* data, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode == GL_FEEDBACK)
        ++*static_cast<int*>(data);
}

// One GL surface and render action for all frames; camera and light at the top, then the node.
class OutlineBenchFrame {
public:
    OutlineBenchFrame()
        : surface(new GLSurface(viewSize, viewSize)),
          action(SbViewportRegion(viewSize, viewSize))
    {
        action.setCacheContext(SoGLCacheContextElement::getUniqueCacheContext());
        root = new SoSeparator;
        root->ref();
        camera = new SoOrthographicCamera;
        camera->position.setValue(0, 0, 10);
        camera->height = 2.5f;
        root->addChild(camera);
        root->addChild(new SoDirectionalLight);
    }
    ~OutlineBenchFrame() { root->unref(); }

    bool valid() const { return surface->valid(); }
    void turnTo(float degrees)
    {
        const float angle = degrees * float(M_PI) / 180.0f;
        camera->orientation.setValue(SbRotation(SbVec3f(0, 1, 0), angle));
        camera->position.setValue(10.0f * std::sin(angle), 0.0f, 10.0f * std::cos(angle));
    }
    // Clears, draws node below the camera, waits until drawn; returns the milliseconds.
    double draw(SoNode* node)
    {
        surface->makeCurrent();
        root->addChild(node);
        const auto start = std::chrono::steady_clock::now();
        glViewport(0, 0, viewSize, viewSize);
        glEnable(GL_DEPTH_TEST);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        action.apply(root);
        glFinish();
        const double ms = millisecondsSince(start);
        root->removeChild(node);
        return ms;
    }

private:
    std::unique_ptr<GLSurface> surface;
    SoGLRenderAction action;
    SoSeparator* root;
    SoOrthographicCamera* camera;
};

// Ours and the plain render, alternating which goes first; ours and plain are called with the
// iteration number and return their milliseconds.
template <class Ours, class Plain>
void alternate(benchmark::State& state, const char* oursName, Ours ours, Plain plain)
{
    double oursMs = 0.0, plainMs = 0.0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (runs % 2 == 0))
                oursMs += ours(runs);
            else
                plainMs += plain(runs);
        }
        ++runs;
    }
    state.counters[oursName] = oursMs / double(runs);
    state.counters["plain_ms"] = plainMs / double(runs);
    state.counters["ratio"] = oursMs / std::max(plainMs, 1e-9);
}

void outlineExtractionBesidePlainRender(benchmark::State& state)
{
    OutlineBenchFrame frame;
    if (!frame.valid()) {
        state.SkipWithError("no offscreen GL context (run under xvfb-run)");
        return;
    }
    SoGroup* sphere = slicedSphere();
    sphere->ref();
    int passes = 0;
    SoCallback* counter = new SoCallback;
    counter->ref();
    counter->setCallback(countFeedback, &passes);
    int lastPasses = 0;
    alternate(
        state, "extraction_ms",
        [&](std::int64_t) {
            SoOutline* outline = new SoOutline;
            outline->ref();
            outline->addChild(counter);
            outline->addChild(sphere);
            passes = 0;
            const double ms = frame.draw(outline);
            lastPasses = passes;
            outline->unref();
            return ms;
        },
        [&](std::int64_t) {
            SoSeparator* plain = new SoSeparator;
            plain->ref();
            plain->addChild(sphere);
            const double ms = frame.draw(plain);
            plain->unref();
            return ms;
        });
    state.counters["passes"] = lastPasses;
    counter->unref();
    sphere->unref();
}

// Reused (turning false) or extracted with a buffer that fits (turning true) frames.
void outlineFramesBesidePlainRender(benchmark::State& state)
{
    const bool turning = state.range(0) != 0;
    OutlineBenchFrame frame;
    if (!frame.valid()) {
        state.SkipWithError("no offscreen GL context (run under xvfb-run)");
        return;
    }
    SoGroup* sphere = slicedSphere();
    SoOutline* outline = new SoOutline;
    outline->ref();
    outline->addChild(sphere);
    SoSeparator* plain = new SoSeparator;
    plain->ref();
    plain->addChild(sphere);
    for (int warm = 0; warm < 5; ++warm) {
        frame.draw(outline);
        frame.draw(plain);
    }
    alternate(
        state, turning ? "turning_ms" : "reused_ms",
        [&](std::int64_t run) {
            if (turning)
                frame.turnTo(float(run % 360));
            return frame.draw(outline);
        },
        [&](std::int64_t run) {
            if (turning)
                frame.turnTo(float(run % 360));
            return frame.draw(plain);
        });
    outline->unref();
    plain->unref();
}

BENCHMARK(outlineExtractionBesidePlainRender)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(outlineFramesBesidePlainRender)
    ->ArgName("turning")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace
