// Flow-field optimisation on a torus of 50k vertices, measured beside the principal-curvature fit
// of the same mesh in the same run: one energy-and-gradient evaluation, and `optimize` from the
// curvature directions and from directions turned by up to +-30 degrees, each with the solver's
// iterations and evaluations and the mean angle of direction0 to the true principal direction
// before and after.  Times are also given as multiples of the fit ("xFit").
//
// The torus's cells are split along alternating diagonals: with every cell split the same way
// the stencils are lopsided and the energy's optimum twists away from the principal directions.
#include "QuietStdout.h"
#include "base/fields/SbCurvatureVz.h"
#include "base/fields/SbFlowFieldVz.h"
#include "base/halfedge/SbHeModelVz.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

const double pi = 3.14159265358979323846;
const double R = 2.0, r = 0.5;
const int nu = 250, nv = 200; // 50 000 vertices

SbHeModelVz& torusModel()
{
    static SbHeModelVz model;
    if (model.built)
        return model;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const double u = 2 * pi * i / nu, v = 2 * pi * j / nv;
            model.add(SbVec3f(float((R + r * std::cos(v)) * std::cos(u)),
                              float((R + r * std::cos(v)) * std::sin(u)), float(r * std::sin(v))),
                      j * nu + i);
        }
    auto id = [](int i, int j) { return (j % nv) * nu + (i % nu); };
    int t = 0;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            if ((i + j) % 2 == 1) {
                model.add(id(i, j), id(i + 1, j), id(i, j + 1), t++);
                model.add(id(i + 1, j), id(i + 1, j + 1), id(i, j + 1), t++);
            } else {
                model.add(id(i, j), id(i + 1, j), id(i + 1, j + 1), t++);
                model.add(id(i, j), id(i + 1, j + 1), id(i, j + 1), t++);
            }
        }
    model.finalize();
    return model;
}

const SbCurvatureVz& torusCurvature()
{
    static SbCurvatureVz curvature;
    if (curvature.curvatures.empty()) {
        Quiet quiet;
        curvature.from(torusModel());
    }
    return curvature;
}

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void fitAll(std::vector<VertexCurvature>& records)
{
    const SbHeModelVz& model = torusModel();
    records.resize(model.vertices.size());
    for (std::size_t i = 0; i < model.vertices.size(); ++i)
        SbCurvatureVz::fitVertex(*model.vertices[i], &records[i]);
}

// The fit's time in this run: the best of five.
double fitMs()
{
    static double best = 0.0;
    if (best > 0.0)
        return best;
    std::vector<VertexCurvature> records;
    best = 1e300;
    for (int k = 0; k < 5; ++k) {
        const double start = nowMs();
        fitAll(records);
        benchmark::DoNotOptimize(records.data());
        best = std::min(best, nowMs() - start);
    }
    return best;
}

// Mean angle in degrees between direction0 and the direction around the tube (larger curvature).
double meanAngle(const SbFlowFieldVz& field)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < field.vertices.size(); ++i) {
        const double u = 2 * pi * (i % nu) / nu, v = 2 * pi * (i / nu) / nv;
        const SbVec3f around(float(-std::sin(v) * std::cos(u)), float(-std::sin(v) * std::sin(u)),
                             float(std::cos(v)));
        const SbVec3f& d = field.vertices[i]->direction0;
        const double c = std::fabs(d.dot(around)) / d.length();
        sum += std::acos(std::min(1.0, c)) * 180.0 / pi;
    }
    return sum / double(field.vertices.size());
}

double jitter(int i)
{
    const double s = std::sin(12.9898 * i + 78.233) * 43758.5453;
    return 2.0 * (s - std::floor(s)) - 1.0;
}

// The field reset from the curvature (every vertex free on a torus), optionally turned.
void prepare(SbFlowFieldVz& field, bool turned)
{
    const SbHeModelVz& model = torusModel();
    {
        Quiet quiet;
        field.reset(model, torusCurvature());
    }
    if (!turned)
        return;
    for (std::size_t i = 0; i < field.vertices.size(); ++i) {
        FlowVertex& v = *field.vertices[i];
        const SbVec3f& n = model.vertices[i]->normal;
        v.direction0 = SbFlowFieldVz::rotateAbout(v.direction0, n, float(pi / 6 * jitter(int(i))));
        v.direction1 = v.direction0.cross(n);
    }
}

void BM_CurvatureFit(benchmark::State& state)
{
    std::vector<VertexCurvature> records;
    fitMs(); // builds the torus outside the timed loop
    for (auto _ : state) {
        fitAll(records);
        benchmark::ClobberMemory();
    }
    state.counters["fitMs"] = fitMs();
    state.SetItemsProcessed(state.iterations() * int64_t(torusModel().vertices.size()));
}
BENCHMARK(BM_CurvatureFit)->Unit(benchmark::kMillisecond);

void BM_FlowEnergyEvaluation(benchmark::State& state)
{
    SbFlowFieldVz field;
    prepare(field, true);
    const SbFlowFieldVz::Energy energy(torusModel(), field, 0.0);
    std::vector<double> x(energy.size(), 0.0), g(energy.size());
    double best = 1e300;
    for (auto _ : state) {
        const double start = nowMs();
        benchmark::DoNotOptimize(energy.evaluate(x.data(), g.data()));
        best = std::min(best, nowMs() - start);
    }
    state.counters["evalMs"] = best;
    state.counters["xFit"] = best / fitMs();
}
BENCHMARK(BM_FlowEnergyEvaluation)->Unit(benchmark::kMillisecond);

void optimizeFrom(benchmark::State& state, bool turned)
{
    SbFlowFieldVz field;
    SbFlowFieldVz::OptimizeResult result;
    double before = 0.0, after = 0.0, best = 1e300;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(field, turned);
        before = meanAngle(field);
        state.ResumeTiming();
        const double start = nowMs();
        {
            Quiet quiet;
            result = field.optimize(torusModel(), 0.0f);
        }
        best = std::min(best, nowMs() - start);
        state.PauseTiming();
        after = meanAngle(field);
        state.ResumeTiming();
    }
    state.counters["iterations"] = result.iterations;
    state.counters["evaluations"] = result.evaluations;
    state.counters["ms"] = best;
    state.counters["xFit"] = best / fitMs();
    state.counters["angleBefore"] = before;
    state.counters["angleAfter"] = after;
    state.counters["failed"] = result.failed ? 1 : 0;
}

void BM_OptimizeFromCurvatureDirections(benchmark::State& state)
{
    optimizeFrom(state, false);
}
BENCHMARK(BM_OptimizeFromCurvatureDirections)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OptimizeFromTurnedDirections(benchmark::State& state)
{
    optimizeFrom(state, true);
}
BENCHMARK(BM_OptimizeFromTurnedDirections)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
