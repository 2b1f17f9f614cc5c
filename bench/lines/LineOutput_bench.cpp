// Milliseconds per PDF write of the line output in each steganographic mode beside the plain
// (NO_STEGANO) write of the same line set in the same run, and the file sizes.  The line sets are
// the concatenated silhouettes of the converted cow and teapot models and of a million-triangle
// torus seen obliquely (orthographic, 800 x 600), extracted once and published by a source node;
// every iteration is one render traversal that writes one uncompressed PDF with the default
// code (to /dev/shm).  At the end the ratio of each mode's fastest write to the plain one's, in real and in CPU
// time (target: at most 5).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/lines/line_output_bench
#include "FastestRunReporter.h"
#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "OffscreenGL.h"
#include "QuietStdout.h"
#include "SampleModel.h"
#include "StripModel.h"

#include "base/wingededge/SbWingedEdge.h"
#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineConcatenator.h"
#include "lines/SoLineOutput.h"
#include "mesh/SoWingedEdgeElement.h"
#include "mesh/initLibraryClasses.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int width = 800, height = 600;
// The converted sample models, and a million-triangle torus for a drawing of many lines.
const char* const modelNames[] = {"cow", "teapot", "torus"};
const int numModels = 3;
const char* const modeNames[] = {"NO_STEGANO",    "STEGANO_WIDTH",  "STEGANO_RATIO",
                                 "STEGANO_ANGLE", "STEGANO_LENGTH", "STEGANO_COLOR"};

void publishMesh(void* mesh, SoAction* action)
{
    if (action->isOfType(SoGLRenderAction::getClassTypeId()))
        SoWingedEdgeElement::set(action->getState(), action->getCurPathTail(),
                                 static_cast<SbWingedEdge*>(mesh));
}

// Draws a scene offscreen, one traversal per frame.  The output frames draw nothing, so they skip
// the clear: the timings then hold the traversal and the write.
class Frame {
public:
    explicit Frame(bool clear = true)
        : surface(width, height), viewport(short(width), short(height)), clear(clear)
    {
    }
    bool draw(SoNode* root)
    {
        if (!surface.makeCurrent())
            return false;
        SoGLRenderAction action(viewport);
        action.setCacheContext(context);
        glViewport(0, 0, width, height);
        glEnable(GL_DEPTH_TEST);
        if (clear)
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        action.apply(root);
        glFinish();
        surface.restore();
        return true;
    }

private:
    GLSurface surface;
    SbViewportRegion viewport;
    bool clear;
    uint32_t context = SoGLCacheContextElement::getUniqueCacheContext();
};

SoOrthographicCamera* camera(const SbBox3f& box)
{
    SbVec3f direction(-0.3f, -0.5f, -0.81f);
    direction.normalize();
    float dx, dy, dz;
    box.getSize(dx, dy, dz);
    const float diagonal = SbVec3f(dx, dy, dz).length();
    SoOrthographicCamera* c = new SoOrthographicCamera;
    c->height = diagonal;
    c->position = box.getCenter() - 2.0f * diagonal * direction;
    c->orientation = SbRotation(SbVec3f(0, 0, -1), direction);
    c->nearDistance = 0.5f * diagonal;
    c->farDistance = 4.0f * diagonal;
    return c;
}

struct Lines {
    LineSetSnapshot set;
    SbBox3f box;
    std::string error;
};

// A model's silhouettes, concatenated into polylines as the application's pipeline draws them.
const Lines& modelLines(int which)
{
    static std::unique_ptr<Lines> cache[numModels];
    std::unique_ptr<Lines>& lines = cache[which];
    if (lines)
        return *lines;
    lines.reset(new Lines);
    StripModel model;
    if (which == 2)
        model = StripModel::torus(1000, 500);
    else if (!SampleModel::load(modelNames[which], model, lines->error))
        return *lines;
    for (const SbVec3f& p : model.coordinates)
        lines->box.extendBy(p);
    SbWingedEdge mesh;
    model.buildInto(mesh);
    mesh.copyCurrent = 1;
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(camera(lines->box));
    SoCallback* publisher = new SoCallback;
    publisher->setCallback(publishMesh, &mesh);
    root->addChild(publisher);
    root->addChild(new SoGenerateSilhouette);
    root->addChild(new SoLineConcatenator);
    root->addChild(newLineSetProbe(&lines->set));
    {
        Quiet quiet;
        Frame frame;
        if (!frame.draw(root))
            lines->error = "no GL context";
    }
    root->unref();
    if (lines->error.empty() && lines->set.indices.empty())
        lines->error = "no silhouettes";
    return *lines;
}

void BM_LineOutputPdf(benchmark::State& state)
{
    const int which = int(state.range(0)), mode = int(state.range(1));
    const Lines& lines = modelLines(which);
    if (!lines.error.empty()) {
        state.SkipWithError(lines.error.c_str());
        return;
    }
    // In memory where the system has it: the disk's latency, the same for every mode and several
    // times the write itself on a busy machine, would bury the work.
    const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const std::string path =
        folder + "/lumetra-line-output-bench." + std::to_string(::getpid()) + ".pdf";
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(camera(lines.box));
    root->addChild(newLineSetSource(&lines.set));
    SoLineOutput* output = new SoLineOutput;
    output->filename = path.c_str();
    output->steganoMode = mode;
    root->addChild(output);
    Frame frame(false);
    bool written = true;
    {
        Quiet quiet; // the announcement and width mode's summary
        for (auto _ : state) {
            output->requestPdfOutput();
            frame.draw(root);
            written = written && output->written;
        }
    }
    root->unref();
    struct stat file;
    const double bytes = ::stat(path.c_str(), &file) == 0 ? double(file.st_size) : 0.0;
    std::remove(path.c_str());
    if (!written) {
        state.SkipWithError("the PDF was not written");
        return;
    }
    state.SetLabel(std::string(modelNames[which]) + ", " + modeNames[mode]);
    state.counters["file_kB"] = bytes / 1024.0;
    state.counters["polylines"] = double(lines.set.polylines().size());
}

// Prints each mode's fastest write against the plain one's.
class RatioReporter : public FastestRunReporter {
public:
    void ratios() const
    {
        std::printf("\nPDF write per mode against the plain write (target <= 5):\n");
        for (int which = 0; which < numModels; ++which) {
            auto name = [&](int mode) {
                return "BM_LineOutputPdf/" + std::to_string(which) + "/" + std::to_string(mode) +
                       "/real_time";
            };
            const auto plain = seconds.find(name(0));
            if (plain == seconds.end())
                continue;
            const double plainCpu = cpuSeconds.at(name(0));
            for (int mode = 1; mode <= 5; ++mode) {
                const auto m = seconds.find(name(mode));
                if (m != seconds.end())
                    std::printf("%-7s %-15s %8.2f ms (plain %8.2f)  ratio %5.2f   CPU ratio %5.2f\n",
                                modelNames[which], modeNames[mode], m->second, plain->second,
                                m->second / plain->second,
                                cpuSeconds.at(name(mode)) / plainCpu);
            }
        }
    }
};

} // namespace

BENCHMARK(BM_LineOutputPdf)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3);

int main(int argc, char** argv)
{
    SoDB::init();
    initLibraryClasses();
    installCoinOffscreenContexts();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ratios();
    benchmark::Shutdown();
    return 0;
}
