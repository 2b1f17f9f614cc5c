// Frames of the Strakel window (800 x 600, as the program opens it) for each sample model:
//   Frame/full        the whole scene with strokes, once they are computed (the strokes, the
//                     flow field and the mesh are reused from frame to frame)
//   Frame/silhouettes silhouettes only: no streamliner, no flow-field display
//   FirstFrame        the first frame after loading, which builds the mesh, the half-edge model,
//                     the curvature, the flow field and the strokes
// "fps" is frames per wall-clock second; each runs 5 times, reporting the median and the minimum.
// At the end, per model, the ratio of the full frame to the silhouettes-only frame (medians of the
// same run, one right after the other).
//
// Run under Xvfb (llvmpipe):
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/Strakel/strakel_bench
#include "QuietStdout.h"
#include "StrakelApplication.h"
#include "StrakelBenchWindow.h"

#include "base/support/HeapRetention.h"

#include "strokes/SoFlowFieldVz.h"
#include "strokes/SoGenerateHeModelVz.h"
#include "strokes/SoStreamlinerVz.h"

#include <Inventor/Qt/SoQt.h>
#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QApplication>
#include <QGLWidget>

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using strakelbench::findNode;
using strakelbench::frame;
using strakelbench::glWidget;
using strakelbench::window;


std::string modelFile(const std::string& stem)
{
    return std::string(STRAKEL_MODELS_DIR) + "/" + stem + ".iv";
}

void setStrokes(bool on)
{
    findNode<SoStreamlinerVz>()->doComputation = on ? TRUE : FALSE;
    findNode<SoFlowFieldVz>()->sendLines = on ? TRUE : FALSE;
}

std::string loaded;

// Loads the model unless it is the current one, and draws its first frame.
void useModel(const std::string& stem)
{
    if (loaded == stem)
        return;
    Quiet quiet;
    window->openModelFile(QString::fromStdString(modelFile(stem)));
    loaded = stem;
}

void BM_Frame(benchmark::State& state, const std::string& stem, bool strokes)
{
    useModel(stem);
    setStrokes(strokes);
    {
        Quiet quiet;
        frame(); // computes what the mode needs
        for (auto _ : state)
            frame();
    }
    setStrokes(true);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FirstFrame(benchmark::State& state, const std::string& stem)
{
    SoQtExaminerViewer* viewer = window->getViewer();
    SoGenerateHeModelVz* heModel = findNode<SoGenerateHeModelVz>();
    SoSeparator* empty = new SoSeparator;
    empty->ref();
    {
        Quiet quiet;
        for (auto _ : state) {
            // Load as the File menu does, with the viewer on an empty scene, then time the
            // first frame of the real scene.
            state.PauseTiming();
            viewer->setSceneGraph(empty);
            window->loadModel(modelFile(stem).c_str());
            viewer->setSceneGraph(window->getSceneRoot());
            heModel->built = false;
            state.ResumeTiming();
            frame();
        }
    }
    empty->unref();
    loaded = stem;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv)
{
    retainFreedHeapMemory(); // as the program starts
    QApplication app(argc, argv);
    strakelbench::openWindow(app);
    const QSize viewerSize = window->getViewer()->getGLWidget()->size();
    std::printf("window 800 x 600, viewer %d x %d\n", viewerSize.width(), viewerSize.height());

    const std::vector<std::string> models = {"woody", "cow", "spot", "teapot", "fandisk"};
    auto configure = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->ComputeStatistics("min", strakelbench::minimum);
    };
    for (const std::string& stem : models) {
        configure(benchmark::RegisterBenchmark(("Frame/full/" + stem).c_str(), BM_Frame, stem, true));
        configure(benchmark::RegisterBenchmark(("Frame/silhouettes/" + stem).c_str(), BM_Frame,
                                               stem, false));
        configure(benchmark::RegisterBenchmark(("FirstFrame/" + stem).c_str(), BM_FirstFrame, stem)
                      ->Iterations(1));
    }
    benchmark::Initialize(&argc, argv);
    strakelbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string& stem : models) {
        const auto full = reporter.medians.find("Frame/full/" + stem);
        const auto silhouettes = reporter.medians.find("Frame/silhouettes/" + stem);
        if (full == reporter.medians.end() || silhouettes == reporter.medians.end() ||
            !(silhouettes->second > 0.0))
            continue;
        std::printf("%-8s full / silhouettes-only frame: %.2fx (%.2f ms / %.2f ms, medians)\n",
                    stem.c_str(), full->second / silhouettes->second, full->second,
                    silhouettes->second);
    }
    delete window;
    return 0;
}
