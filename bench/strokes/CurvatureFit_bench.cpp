// Vertices per second of the principal-curvature fit on a torus of 100k vertices, and of CGAL's
// jet fitting (degree 2, the vertex and its one-ring) on the same mesh.  Each benchmark also
// reports its accuracy against the analytic curvatures of the torus: the largest and the mean
// absolute error of kMax and kMin.
#include "base/fields/SbCurvatureVz.h"
#include "base/halfedge/SbHeModelVz.h"

#include <benchmark/benchmark.h>

#ifdef LUMETRA_BENCH_CGAL
#include <CGAL/Monge_via_jet_fitting.h>
#include <CGAL/Simple_cartesian.h>
#endif

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const double pi = 3.14159265358979323846;
const double R = 2.0, r = 0.5;
const int nu = 400, nv = 250; // 100 000 vertices: nu around the axis, nv around the tube

// The torus as a regular grid, every cell split along the same diagonal.
const SbHeModelVz& torusModel()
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
            model.add(id(i, j), id(i + 1, j), id(i + 1, j + 1), t++);
            model.add(id(i, j), id(i + 1, j + 1), id(i, j + 1), t++);
        }
    model.finalize();
    return model;
}

struct Accuracy {
    double maxMax = 0, sumMax = 0, maxMin = 0, sumMin = 0;
    int n = 0;
    void add(int index, double kMax, double kMin)
    {
        const double v = 2 * pi * (index / nu) / nv;
        const double eMax = std::fabs(kMax - 1 / r);
        const double eMin = std::fabs(kMin - std::cos(v) / (R + r * std::cos(v)));
        maxMax = std::max(maxMax, eMax);
        maxMin = std::max(maxMin, eMin);
        sumMax += eMax;
        sumMin += eMin;
        ++n;
    }
    void report(benchmark::State& state) const
    {
        state.counters["kMaxErrMax"] = maxMax;
        state.counters["kMaxErrMean"] = sumMax / n;
        state.counters["kMinErrMax"] = maxMin;
        state.counters["kMinErrMean"] = sumMin / n;
    }
};

void BM_SbCurvatureVzFit(benchmark::State& state)
{
    const SbHeModelVz& model = torusModel();
    std::vector<VertexCurvature> records(model.vertices.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < model.vertices.size(); ++i)
            SbCurvatureVz::fitVertex(*model.vertices[i], &records[i]);
        benchmark::ClobberMemory();
    }
    Accuracy acc;
    for (std::size_t i = 0; i < records.size(); ++i)
        acc.add(int(i), records[i].kMax, records[i].kMin);
    acc.report(state);
    state.SetItemsProcessed(state.iterations() * int64_t(model.vertices.size()));
}
BENCHMARK(BM_SbCurvatureVzFit)->Unit(benchmark::kMillisecond);

#ifdef LUMETRA_BENCH_CGAL
void BM_CgalJetFitting(benchmark::State& state)
{
    using Kernel = CGAL::Simple_cartesian<double>;
    using Fitting = CGAL::Monge_via_jet_fitting<Kernel>;
    const SbHeModelVz& model = torusModel();
    std::vector<double> kMax(model.vertices.size()), kMin(model.vertices.size());
    std::vector<Kernel::Point_3> points;
    Fitting fitting;
    for (auto _ : state) {
        for (std::size_t i = 0; i < model.vertices.size(); ++i) {
            const HeVertex& v = *model.vertices[i];
            points.clear();
            points.emplace_back(v.position[0], v.position[1], v.position[2]);
            const HalfEdge* h = v.outgoing;
            do {
                const SbVec3f& q = h->to->position;
                points.emplace_back(q[0], q[1], q[2]);
                h = h->ringNext;
            } while (h && h != v.outgoing);
            Fitting::Monge_form form = fitting(points.begin(), points.end(), 2, 2);
            // CGAL's patch is z = (k1 x^2 + k2 y^2) / 2 along its normal: oriented by the inward
            // normal, a convex surface has positive curvatures, as with our outward normals.
            form.comply_wrt_given_normal(Kernel::Vector_3(-v.normal[0], -v.normal[1], -v.normal[2]));
            kMax[i] = form.principal_curvatures(0);
            kMin[i] = form.principal_curvatures(1);
        }
        benchmark::ClobberMemory();
    }
    Accuracy acc;
    for (std::size_t i = 0; i < kMax.size(); ++i)
        acc.add(int(i), std::max(kMax[i], kMin[i]), std::min(kMax[i], kMin[i]));
    acc.report(state);
    state.SetItemsProcessed(state.iterations() * int64_t(model.vertices.size()));
}
BENCHMARK(BM_CgalJetFitting)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
