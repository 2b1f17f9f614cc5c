// Streamline placement: strokes, points and milliseconds of one computation of SoStreamlinerVz
// on a 100k-triangle torus at the default separation, and on a flat 100 x 100 field at the
// separations 3.5, 2.0, 1.0 and 0.5, beside CGAL's evenly spaced streamlines (Stream_lines_2 on a
// regular grid of the same field, Runge-Kutta integrator, saturation ratio 1.6) in the same run;
// the torus again with each taper measure; and, with the application's settings, a fine model
// against a coarse one of the same shape (points per stroke length and time).
// CGAL runs at 3.5 and 2.0 only: below a separation times saturation ratio of 1 its seeding
// loop steps by 0 and never ends.  "usPerPoint" is the time per placed point.
//
// The node works in GL render traversals: run under Xvfb,
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/strokes/streamliner_bench
#include "QuietStdout.h"
#include "OffscreenGL.h"
#include "TestSurfaces.h"
#include "base/fields/SbCurvatureVz.h"
#include "base/fields/SbFlowFieldVz.h"
#include "base/halfedge/SbHeModelVz.h"
#include "mesh/initLibraryClasses.h"
#include "strokes/SoFlowFieldElementVz.h"
#include "strokes/SoHeModelElementVz.h"
#include "strokes/SoStreamlinerVz.h"

#include <Inventor/SoDB.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <benchmark/benchmark.h>

#ifdef LUMETRA_BENCH_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Regular_grid_2.h>
#include <CGAL/Runge_kutta_integrator_2.h>
#include <CGAL/Stream_lines_2.h>
#endif

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <ctime>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const double pi = 3.14159265358979323846;

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The flat field's direction at (x, y): smooth, without singular points.
double fieldAngle(double x, double y)
{
    return pi / 5 * std::sin(x / 17.0) + pi / 7 * std::cos(y / 23.0) + 0.3;
}

// A model and its flow field.
struct Input {
    SbHeModelVz model;
    SbFlowFieldVz field;
};

Input& torusInput()
{
    static std::unique_ptr<Input> input;
    if (input)
        return *input;
    input.reset(new Input);
    const int nu = 250, nv = 200; // 100 000 triangles
    const double R = 2.0, r = 0.5;
    SbHeModelVz& model = input->model;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const double u = 2 * pi * i / nu, v = 2 * pi * j / nv;
            model.add(SbVec3f(float((R + r * std::cos(v)) * std::cos(u)),
                              float((R + r * std::cos(v)) * std::sin(u)), float(r * std::sin(v))),
                      j * nu + i);
        }
    auto id = [&](int i, int j) { return (j % nv) * nu + (i % nu); };
    int t = 0;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            model.add(id(i, j), id(i + 1, j), id(i + 1, j + 1), t++);
            model.add(id(i, j), id(i + 1, j + 1), id(i, j + 1), t++);
        }
    model.finalize();
    SbCurvatureVz curvature;
    Quiet quiet;
    curvature.from(model);
    input->field.reset(model, curvature); // the principal directions
    return *input;
}

Input& flatInput()
{
    static std::unique_ptr<Input> input;
    if (input)
        return *input;
    input.reset(new Input);
    const int n = 101; // 100 x 100 units
    SbHeModelVz& model = input->model;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            model.add(SbVec3f(float(i), float(j), 0.0f), j * n + i);
    int t = 0;
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i;
            model.add(a, a + 1, a + n + 1, t++);
            model.add(a, a + n + 1, a + n, t++);
        }
    model.finalize();
    SbFlowFieldVz& field = input->field;
    for (const HeVertex* v : model.vertices) {
        const double a = fieldAngle(v->position[0], v->position[1]);
        FlowVertex* f = SbFlowFieldVz::pool.alloc();
        f->direction0 = SbVec3f(float(std::cos(a)), float(std::sin(a)), 0.0f);
        f->direction1 = f->direction0.cross(v->normal);
        f->selected = false;
        f->measure = 0.0f;
        field.vertices.push_back(f);
    }
    field.modelStamp = model.changeStamp;
    return *input;
}

void publish(void* data, SoAction* action)
{
    const Input* input = static_cast<const Input*>(data);
    SoHeModelElementVz::set(action->getState(), nullptr, &input->model);
    SoFlowFieldElementVz::set(action->getState(), nullptr, &input->field);
}

// CPU time of the calling thread: on a loaded machine the wall clock also counts the time the
// thread waits for a core.
double threadMs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
}

// The source and the streamliner, traversed by a plain GL render action.
class Scene {
public:
    explicit Scene(Input& input) : surface(16, 16), viewport(16, 16)
    {
        root = new SoSeparator;
        root->ref();
        SoCallback* source = new SoCallback;
        source->setCallback(publish, &input);
        root->addChild(source);
        node = new SoStreamlinerVz;
        node->stepSize = 0.025f; // the application's step
        node->taperMethod = SoStreamlinerVz::TM_NONE;
        root->addChild(node);
    }
    ~Scene() { root->unref(); }

    // One recomputation; false without a GL context.  With cpuMs, the thread CPU time of the
    // traversal alone, without switching the GL context.
    bool compute(double* cpuMs = nullptr)
    {
        if (!surface.makeCurrent())
            return false;
        node->computed = false;
        SoGLRenderAction action(viewport);
        {
            Quiet quiet;
            const double start = cpuMs ? threadMs() : 0.0;
            action.apply(root);
            if (cpuMs)
                *cpuMs = threadMs() - start;
        }
        surface.restore();
        return true;
    }
    int strokes() const
    {
        int n = 0;
        for (int32_t i : node->strokeIndices)
            n += i < 0 ? 1 : 0;
        return n;
    }

    GLSurface surface;
    SbViewportRegion viewport;
    SoSeparator* root;
    SoStreamlinerVz* node;
};

#ifdef LUMETRA_BENCH_CGAL
using CgalKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalField = CGAL::Regular_grid_2<CgalKernel>;
using CgalIntegrator = CGAL::Runge_kutta_integrator_2<CgalField>;
using CgalStreamLines = CGAL::Stream_lines_2<CgalField, CgalIntegrator>;

struct CgalRun {
    int lines = 0;
    int points = 0;
    double ms = 0.0;
};

// The flat field of flatInput() on CGAL's 101 x 101 grid over the same 100 x 100 square.
CgalField cgalFlatField()
{
    const int n = 101;
    CgalField field(n, n, 100.0, 100.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double a = fieldAngle(i, j);
            field.set_field(i, j, CgalKernel::Vector_2(std::cos(a), std::sin(a)));
        }
    return field;
}

// The lines and points of a CGAL placement.
void countCgalLines(CgalStreamLines& streamLines, int& lines, int& points)
{
    lines = 0;
    points = 0;
    for (auto it = streamLines.begin(); it != streamLines.end(); ++it) {
        ++lines;
        for (auto p = it->first; p != it->second; ++p)
            ++points;
    }
}

// CGAL's placement on the same field, the best of ten.
CgalRun cgalStreamLines(double separation)
{
    const CgalField field = cgalFlatField();
    CgalIntegrator integrator;
    CgalRun run;
    run.ms = 1e300;
    for (int k = 0; k < 10; ++k) {
        const double start = nowMs();
        CgalStreamLines streamLines(field, integrator, separation, 1.6);
        run.ms = std::min(run.ms, nowMs() - start);
        countCgalLines(streamLines, run.lines, run.points);
    }
    return run;
}

void BM_CgalStreamLines(benchmark::State& state)
{
    const double separation = double(state.range(0)) / 10.0;
    CgalRun run;
    for (auto _ : state)
        run = cgalStreamLines(separation);
    state.counters["strokes"] = run.lines;
    state.counters["points"] = run.points;
    state.counters["ms"] = run.ms;
    state.counters["usPerPoint"] = run.points > 0 ? 1000.0 * run.ms / run.points : 0.0;
    state.counters["separation"] = separation;
}
BENCHMARK(BM_CgalStreamLines)->Arg(35)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

void run(benchmark::State& state, Input& input, float separationFraction, double cgalSeparation = 0.0,
         int taperMethod = SoStreamlinerVz::TM_NONE)
{
    Scene scene(input);
    scene.node->taperMethod = taperMethod;
    scene.node->seperationDist = separationFraction;
    scene.node->probeDist = separationFraction * 1.2f;
    double best = 1e300;
    for (auto _ : state) {
        const double start = nowMs();
        if (!scene.compute()) {
            state.SkipWithError("no GL context (run under xvfb-run)");
            return;
        }
        best = std::min(best, nowMs() - start);
    }
    const double points = double(scene.node->strokeCoordinates.size());
    state.counters["strokes"] = scene.strokes();
    state.counters["points"] = points;
    state.counters["ms"] = best;
    state.counters["usPerPoint"] = points > 0 ? 1000.0 * best / points : 0.0;
    state.counters["separation"] = scene.node->separation;
#ifdef LUMETRA_BENCH_CGAL
    // Time per point against CGAL's, measured now on the same field.
    if (cgalSeparation > 0.0 && points > 0) {
        const CgalRun cgal = cgalStreamLines(cgalSeparation);
        const double cgalUs = cgal.points > 0 ? 1000.0 * cgal.ms / cgal.points : 0.0;
        state.counters["cgalUsPerPoint"] = cgalUs;
        state.counters["xCgal"] = cgalUs > 0 ? (1000.0 * best / points) / cgalUs : 0.0;
    }
#else
    (void)cgalSeparation;
#endif
}

void BM_StreamlinerTorus100k(benchmark::State& state)
{
    run(state, torusInput(), 0.02f);
}
BENCHMARK(BM_StreamlinerTorus100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same computation with the taper pass, by method (1 sphere, 2 plane, 3 plane average): the
// difference to the run above is the cost of the taper.
void BM_StreamlinerTorus100kTaper(benchmark::State& state)
{
    run(state, torusInput(), 0.02f, 0.0, int(state.range(0)));
}
BENCHMARK(BM_StreamlinerTorus100kTaper)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

// Separation in units of the 100-unit field, times 10.
void BM_StreamlinerFlat100(benchmark::State& state)
{
    const double separation = double(state.range(0)) / 10.0;
    run(state, flatInput(), float(separation / 100.0), separation >= 2.0 ? separation : 0.0);
}
BENCHMARK(BM_StreamlinerFlat100)->Arg(35)->Arg(20)->Arg(10)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(10);

#ifdef LUMETRA_BENCH_CGAL
// Time to cover the flat field at one separation (in units of the field, times 10), ours beside
// CGAL's, both cold: every run builds a new streamliner node (its caches and colliders empty) and
// a new Stream_lines_2 on the ready model and field.  Ours is timed over the render traversal
// that computes the strokes, with the GL context made current beforehand.  The two alternate,
// eleven runs each; each side's median thread CPU time gives "xCgal", the cover-time ratio.
void BM_StreamlinerCoverAgainstCgal(benchmark::State& state)
{
    const double separation = double(state.range(0)) / 10.0;
    Input& input = flatInput();
    const CgalField field = cgalFlatField();
    CgalIntegrator integrator;
    std::vector<double> ours, theirs;
    double points = 0, strokes = 0, cgalPoints = 0, cgalStrokes = 0;
    for (auto _ : state) {
        ours.clear();
        theirs.clear();
        for (int run = 0; run < 11; ++run) {
            {
                Scene scene(input);
                scene.node->seperationDist = float(separation / 100.0);
                scene.node->probeDist = float(separation / 100.0) * 1.2f;
                double ms = 0.0;
                if (!scene.compute(&ms)) {
                    state.SkipWithError("no GL context (run under xvfb-run)");
                    return;
                }
                ours.push_back(ms);
                points = double(scene.node->strokeCoordinates.size());
                strokes = scene.strokes();
            }
            const double start = threadMs();
            CgalStreamLines streamLines(field, integrator, separation, 1.6);
            theirs.push_back(threadMs() - start);
            int lines = 0, cgalPointCount = 0;
            countCgalLines(streamLines, lines, cgalPointCount);
            cgalStrokes = lines;
            cgalPoints = cgalPointCount;
        }
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    const double ourMs = ours[ours.size() / 2], cgalMs = theirs[theirs.size() / 2];
    state.counters["ms"] = ourMs;
    state.counters["cgalMs"] = cgalMs;
    state.counters["xCgal"] = ourMs / cgalMs;
    state.counters["points"] = points;
    state.counters["cgalPoints"] = cgalPoints;
    state.counters["strokes"] = strokes;
    state.counters["cgalStrokes"] = cgalStrokes;
    state.counters["separation"] = separation;
}
BENCHMARK(BM_StreamlinerCoverAgainstCgal)->Arg(35)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

// A shape at two resolutions with the principal directions, after the application's Unify
// when asked: a torus of 80 x 40 cells against 320 x 160 (6,400 against 102,400 triangles), and
// an icosahedron split four times against six (5,120 against 81,920 triangles), on whose coarse
// version at the separation 0.006 a stroke once stepped back and forth across an edge for three
// million points.
Input& shapeInput(int shape, bool fine)
{
    static std::unique_ptr<Input> inputs[2][2];
    std::unique_ptr<Input>& input = inputs[shape][fine ? 1 : 0];
    if (input)
        return *input;
    input.reset(new Input);
    SbHeModelVz& model = input->model;
    if (shape == 0)
        testsurfaces::torus(model, 2.0, 0.5, fine ? 320 : 80, fine ? 160 : 40);
    else
        testsurfaces::icosphere(model, 1.0, fine ? 6 : 4);
    SbCurvatureVz curvature;
    Quiet quiet;
    curvature.from(model);
    input->field.reset(model, curvature);
    if (shape == 1)
        input->field.unify(model);
    return *input;
}

// The application's streamliner settings (separation 0.01 unless given, probe 0.012, strokes of
// at least 0.02, step 0.025, the plane taper).
struct ApplicationRun {
    double ms = 1e300;
    double points = 0.0;
    double strokes = 0.0;
    double pointsPerSeparation = 0.0; // points per separation of stroke length
    double longestShare = 0.0;        // the longest stroke's share of the points
};

bool applicationRun(Input& input, float separation, ApplicationRun& result)
{
    Scene scene(input);
    scene.node->seperationDist = separation;
    scene.node->probeDist = 0.012f;
    scene.node->minLength = 0.02f;
    scene.node->taperMethod = SoStreamlinerVz::TM_PLANE;
    double ms = 0.0;
    if (!scene.compute(&ms))
        return false;
    const SoStreamlinerVz& node = *scene.node;
    double length = 0.0;
    std::size_t longest = 0, current = 0;
    for (std::size_t i = 0; i < node.strokeIndices.size(); ++i) {
        if (node.strokeIndices[i] < 0) {
            longest = std::max(longest, current);
            current = 0;
            continue;
        }
        if (current > 0)
            length += (node.strokeCoordinates[node.strokeIndices[i]] -
                       node.strokeCoordinates[node.strokeIndices[i - 1]]).length();
        ++current;
    }
    result.ms = std::min(result.ms, ms);
    result.points = double(node.strokeCoordinates.size());
    result.strokes = scene.strokes();
    result.pointsPerSeparation = length > 0.0 ? result.points / (length / node.separation) : 0.0;
    result.longestShare = result.points > 0.0 ? double(longest) / result.points : 0.0;
    return true;
}

// Shape 0 the torus, 1 the sphere, and the separation in thousandths: the coarse and the fine
// version alternate, best thread CPU time of each; "xCoarse" is the fine one's time over the
// coarse one's.
void BM_StreamlinerFineAgainstCoarse(benchmark::State& state)
{
    const int shape = int(state.range(0));
    const float separation = float(state.range(1)) / 1000.0f;
    Input& coarse = shapeInput(shape, false);
    Input& fine = shapeInput(shape, true);
    ApplicationRun c, f;
    for (auto _ : state) {
        if (!applicationRun(coarse, separation, c) || !applicationRun(fine, separation, f)) {
            state.SkipWithError("no GL context (run under xvfb-run)");
            return;
        }
    }
    state.counters["coarseTriangles"] = double(coarse.model.triangles.size());
    state.counters["fineTriangles"] = double(fine.model.triangles.size());
    state.counters["coarseMs"] = c.ms;
    state.counters["fineMs"] = f.ms;
    state.counters["xCoarse"] = c.ms > 0.0 ? f.ms / c.ms : 0.0;
    state.counters["coarsePoints"] = c.points;
    state.counters["finePoints"] = f.points;
    state.counters["coarsePointsPerSep"] = c.pointsPerSeparation;
    state.counters["finePointsPerSep"] = f.pointsPerSeparation;
    state.counters["coarseLongest"] = c.longestShare;
    state.counters["fineLongest"] = f.longestShare;
}
BENCHMARK(BM_StreamlinerFineAgainstCoarse)
    ->Args({0, 10})
    ->Args({1, 10})
    ->Args({1, 6})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    SoDB::init();
    initLibraryClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
