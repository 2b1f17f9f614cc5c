// The hidden-line remover per frame at 800 x 600 over the 100k-face sphere model of the
// silhouette visibility benchmark:
// - on that model's silhouettes sent as lines, beside the silhouette node's own visibility test
//   of the same frame (its self-drawing mode), each as its share of the frame, measured in the
//   same run: the frame with the work minus the same frame without it (medians); and the
//   remover's own time, once the drawing before it has finished;
// - on 10k and 100k line vertices of strokes laid over the model, half of them on its far side,
//   as the frame's difference and alone.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/lines/lines_bench
//       --benchmark_filter=Remover
#include "SilhouetteScene.h"

#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineHiddenLineRemover.h"

#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoSwitch.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// Draws the current line set as GL lines, as a line shape would.
void drawLineSet(void*, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    SoState* state = action->getState();
    SoCacheElement::invalidate(state);
    const SbLineArray<int32_t> lines = SoLineCoordinateIndexElement::get(state);
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glColor3f(0, 1, 0);
    glBegin(GL_LINES);
    for (int32_t i = 0; i + 1 < lines.num; ++i)
        if (lines[i] >= 0 && lines[i + 1] >= 0) {
            glVertex3fv(coords->get3(lines[i]).getValue());
            glVertex3fv(coords->get3(lines[i + 1]).getValue());
        }
    glEnd();
    glPopAttrib();
}

SoCallback* newDrawer()
{
    SoCallback* node = new SoCallback;
    node->setCallback(drawLineSet, nullptr);
    return node;
}

// Strokes along latitude circles just above the unit sphere, in polylines of 20 vertices about
// 3 pixels apart at 800 x 600.
struct Strokes {
    std::vector<SbVec3f> coords;
    std::vector<int32_t> indices;

    explicit Strokes(int vertices)
    {
        std::srand(5);
        const int perLine = 20;
        const float step = 0.012f;
        while (int(coords.size()) + perLine <= vertices) {
            const float z = 2.0f * std::rand() / float(RAND_MAX) - 1.0f;
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            if (r < 0.2f)
                continue;
            const float phi0 = 2.0f * float(M_PI) * std::rand() / float(RAND_MAX);
            for (int i = 0; i < perLine; ++i) {
                const float phi = phi0 + i * step / r;
                indices.push_back(int32_t(coords.size()));
                coords.emplace_back(1.005f * r * std::cos(phi), 1.005f * r * std::sin(phi),
                                    1.005f * z);
            }
            indices.push_back(-1);
        }
    }

    static void publish(void* data, SoAction* action)
    {
        if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
            return;
        Strokes* s = static_cast<Strokes*>(data);
        SoState* state = action->getState();
        SoCacheElement::invalidate(state);
        SoNode* node = action->getCurPathTail();
        SoCoordinateElement::set3(state, node, int32_t(s->coords.size()), s->coords.data());
        SoLineCoordinateIndexElement::set(state, node, int32_t(s->indices.size()),
                                          s->indices.data());
    }
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double nowMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Callbacks around a node that time it alone: the first finishes the drawing queued before it
// (which the node's first depth read would wait for), the second records the time since.
struct NodeTimer {
    double start = 0;
    std::vector<double> ms;

    static void begin(void* data, SoAction* action)
    {
        if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
            return;
        SoCacheElement::invalidate(action->getState());
        glFinish();
        static_cast<NodeTimer*>(data)->start = nowMs();
    }
    static void end(void* data, SoAction* action)
    {
        if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
            return;
        SoCacheElement::invalidate(action->getState());
        NodeTimer* timer = static_cast<NodeTimer*>(data);
        timer->ms.push_back(nowMs() - timer->start);
    }
};

double frameMs(ExtractionScene& scene)
{
    const double start = nowMs();
    scene.frame();
    return nowMs() - start;
}

// Frames of the 100k-face model at 800 x 600 in one scene (one silhouette node, so its
// preparation is shared): the node drawing all its edges, drawing only their visible pieces (its
// visibility test), sending them as lines that are drawn, and sending them through the remover
// before they are drawn.
void BM_RemoverOnSilhouettes(benchmark::State& state)
{
    SphereMesh& model = sphere(100000);
    ExtractionScene scene(model.mesh, false, 800, 600, &model);
    SoSwitch* after = new SoSwitch;
    after->addChild(newDrawer());
    SoSeparator* removing = new SoSeparator;
    NodeTimer timer;
    SoCallback* begin = new SoCallback;
    begin->setCallback(NodeTimer::begin, &timer);
    SoCallback* end = new SoCallback;
    end->setCallback(NodeTimer::end, &timer);
    removing->addChild(begin);
    removing->addChild(new SoLineHiddenLineRemover);
    removing->addChild(end);
    removing->addChild(newDrawer());
    after->addChild(removing);
    scene.root->addChild(after);
    auto configure = [&](int mode) { // 0 all drawn, 1 tested, 2 sent, 3 sent and removed
        scene.node->sendLines = mode >= 2;
        scene.node->displaySilhouette = mode == 1;
        after->whichChild = mode == 2 ? 0 : mode == 3 ? 1 : SO_SWITCH_NONE;
    };
    for (int mode = 0; mode < 4; ++mode) {
        configure(mode);
        if (!scene.frame()) {
            state.SkipWithError("no GL context");
            return;
        }
    }
    // Medians over the iterations: the machine may be shared.
    std::vector<double> ms[4];
    for (auto _ : state)
        for (int mode = 0; mode < 4; ++mode) {
            configure(mode);
            ms[mode].push_back(frameMs(scene));
        }
    const double visibility = median(ms[1]) - median(ms[0]);
    const double remover = median(ms[3]) - median(ms[2]);
    state.counters["frame_ms"] = median(ms[1]);
    state.counters["visibility_test_ms"] = visibility;
    state.counters["remover_ms"] = remover;
    state.counters["remover_per_visibility"] = visibility > 0 ? remover / visibility : 0;
    state.counters["remover_alone_ms"] = median(timer.ms);
    state.SetLabel("100k faces, 800 x 600; four frames per iteration; target: ratio <= 1.5");
}

// Frames of the model with strokes laid over it, drawn without and with the remover.
void BM_RemoverOnStrokes(benchmark::State& state)
{
    const int vertices = int(state.range(0));
    Strokes strokes(vertices);
    SphereMesh& model = sphere(100000);
    ExtractionScene scene(model.mesh, false, 800, 600, &model);
    scene.node->doComputation = FALSE;
    SoCallback* source = new SoCallback;
    source->setCallback(Strokes::publish, &strokes);
    scene.root->addChild(source);
    NodeTimer timer;
    SoCallback* begin = new SoCallback;
    begin->setCallback(NodeTimer::begin, &timer);
    SoCallback* end = new SoCallback;
    end->setCallback(NodeTimer::end, &timer);
    SoLineHiddenLineRemover* remover = new SoLineHiddenLineRemover;
    scene.root->addChild(begin);
    scene.root->addChild(remover);
    scene.root->addChild(end);
    scene.root->addChild(newDrawer());
    if (!scene.frame()) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<double> without, with;
    for (auto _ : state) {
        remover->active = FALSE;
        without.push_back(frameMs(scene));
        timer.ms.pop_back(); // only the remover's working frames count
        remover->active = TRUE;
        with.push_back(frameMs(scene));
    }
    state.counters["line_vertices"] = double(strokes.coords.size());
    state.counters["frame_ms"] = median(with);
    state.counters["remover_ms"] = median(with) - median(without);
    state.counters["remover_alone_ms"] = median(timer.ms);
    state.SetLabel("800 x 600 over the 100k-face model; two frames per iteration");
}

} // namespace

BENCHMARK(BM_RemoverOnSilhouettes)->MinTime(5.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoverOnStrokes)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);
