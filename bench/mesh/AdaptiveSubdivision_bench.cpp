// The adaptive Loop pass (dihedral angle above 45 degrees, three steps) beside the uniform Loop
// pass on every sample model (fandisk with its sharp creases, cow, spot, teapot, woody),
// converted from data/models by the Meshwend program and read back with Coin's reader.  Both passes are the mesh entry points
// (compaction included) and start each iteration from a fresh copy (copying is not timed).
// Reports output faces and, for the adaptive pass, the faces marked before each step; after the
// runs, the time per output face of the adaptive pass over the uniform one's (target: at most 1),
// measured in this run (the fastest repetition of each, since the machine is shared).
#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/subdivision/AdaptiveCriterion.h"
#include "base/wingededge/subdivision/SbWESubdivisionScheme.h"

#include "ConvertedModel.h"

#include <Inventor/SoDB.h>

#include "FastestRunReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int steps = 3;
const char* const modelNames[] = {"fandisk", "cow", "spot", "teapot", "woody"};
constexpr int modelCount = 5;

const SbWingedEdge& input(int which)
{
    static std::map<int, std::unique_ptr<SbWingedEdge>> meshes;
    std::unique_ptr<SbWingedEdge>& m = meshes[which];
    if (!m)
        m = ConvertedModel::mesh(modelNames[which]);
    return *m;
}

// The faces the criterion marks before each step, from the driver's own sequence of calls.
std::vector<int> marksPerStep(int which)
{
    SbWingedEdge mesh = input(which);
    std::vector<int> marked;
    for (SbWEObject& o : mesh.objects) {
        o.triangulate();
        o.renumber();
        for (int i = 0; i < steps; ++i) {
            o.markFacesByCriterion(AdaptiveCriterion::DIHEDRAL_ANGLE, 45.0, nullptr, i);
            int n = 0;
            for (const SbWEFace& f : o.faces)
                n += (f.flags & SbWEFaceFlags::MARKED) != 0;
            if (marked.size() <= std::size_t(i))
                marked.push_back(0);
            marked[i] += n;
            o.subdivisionStep(SbWESubdivisionScheme::LOOP, true, true);
        }
    }
    return marked;
}

template <class Run>
void pass(benchmark::State& state, Run run)
{
    const int which = int(state.range(0));
    std::size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SbWingedEdge mesh = input(which);
        state.ResumeTiming();
        run(mesh);
        faces = std::size_t(mesh.getNumFaces());
        state.PauseTiming();
        mesh.clear();
        state.ResumeTiming();
    }
    state.counters["in_faces"] = double(input(which).getNumFaces());
    state.counters["out_faces"] = double(faces);
    state.SetLabel(modelNames[which]);
}

void BM_AdaptiveLoop(benchmark::State& state)
{
    pass(state, [](SbWingedEdge& m) { m.subdivideAdaptive(SbWESubdivisionScheme::LOOP, steps, true); });
    const std::vector<int> marked = marksPerStep(int(state.range(0)));
    for (std::size_t i = 0; i < marked.size(); ++i)
        state.counters["marked" + std::to_string(i)] = double(marked[i]);
}

void BM_UniformLoop(benchmark::State& state)
{
    pass(state, [](SbWingedEdge& m) { m.subdivide(SbWESubdivisionScheme::LOOP, steps); });
}

BENCHMARK(BM_AdaptiveLoop)->DenseRange(0, modelCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_UniformLoop)->DenseRange(0, modelCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

// Prints the per-face ratios of the fastest repetitions at the end.
class RatioReporter : public FastestRunReporter {
public:
    void ratios() const
    {
        std::printf("\nAdaptive / uniform Loop, %d steps (ms; output faces; time per output face ratio, "
                    "target <= 1):\n",
                    steps);
        for (int which = 0; which < modelCount; ++which) {
            const std::string suffix = "/" + std::to_string(which) + "/real_time";
            const auto a = seconds.find("BM_AdaptiveLoop" + suffix);
            const auto u = seconds.find("BM_UniformLoop" + suffix);
            if (a == seconds.end() || u == seconds.end())
                continue;
            const double fa = outFaces.at(a->first), fu = outFaces.at(u->first);
            const double perFace = fa > 0 && fu > 0 ? (a->second / fa) / (u->second / fu) : 0.0;
            std::printf("%-8s adaptive %8.2f ms %8.0f faces   uniform %8.2f ms %8.0f faces   per face %5.2f\n",
                        modelNames[which], a->second, fa, u->second, fu, perFace);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    SoDB::init();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ratios();
    benchmark::Shutdown();
    return 0;
}
