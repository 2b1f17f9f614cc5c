// The subdivider beside GEOS's densify on one 200k-vertex polyline at a spacing of 5 screen
// units (2.5 units under an orthographic camera that maps one unit to one pixel).  The rules
// differ: GEOS cuts every segment into pieces of at most the tolerance, ours into pieces of at
// least subdivideLength, so GEOS writes more points; both counts are printed.  Ours is timed as
// a render traversal of camera, source and subdivider (projection and element access included),
// with the traversal of camera and source alone beside it; GEOS as GEOSDensify_r on a prepared
// line string, freeing its result.  Both are warm: the first iteration is not timed, and the
// fastest of three repetitions gives the ratio printed at the end.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/lines/line_subdivider_bench
#include "FastestRunReporter.h"
#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "OffscreenGL.h"

#include "lines/SoLineSubdivider.h"
#include "mesh/initLibraryClasses.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {

const int width = 800, height = 600;
const int vertices = 200000;
const float spacing = 5.0f;           // screen units
const double tolerance = spacing / 2; // object units: one unit is two screen units

// A random walk of steps between 0 and 10 units (0 to 20 screen units) that turns by up to
// 60 degrees per step, the same in every run.
const LineSetSnapshot& polyline()
{
    static std::unique_ptr<LineSetSnapshot> line;
    if (!line) {
        line.reset(new LineSetSnapshot);
        std::mt19937 random(2125);
        std::uniform_real_distribution<double> step(0.0, 10.0), turn(-M_PI / 3, M_PI / 3);
        double x = 0, y = 0, heading = 0;
        for (int i = 0; i < vertices; ++i) {
            line->coords.emplace_back(float(x), float(y), 0.0f);
            line->indices.push_back(i);
            heading += turn(random);
            const double d = step(random);
            x += d * std::cos(heading);
            y += d * std::sin(heading);
        }
        line->indices.push_back(-1);
        line->invalidateCaches = false;
    }
    return *line;
}

SoOrthographicCamera* pixelCamera()
{
    SoOrthographicCamera* camera = new SoOrthographicCamera;
    camera->position = SbVec3f(0, 0, 10);
    camera->height = float(height);
    camera->nearDistance = 1;
    camera->farDistance = 20;
    return camera;
}

// Draws a scene offscreen, one traversal per frame.
class Frame {
public:
    Frame() : surface(width, height), viewport(short(width), short(height)) {}
    bool draw(SoNode* root)
    {
        if (!surface.makeCurrent())
            return false;
        SoGLRenderAction action(viewport);
        action.setCacheContext(context);
        glViewport(0, 0, width, height);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        action.apply(root);
        glFinish();
        surface.restore();
        return true;
    }

private:
    GLSurface surface;
    SbViewportRegion viewport;
    uint32_t context = SoGLCacheContextElement::getUniqueCacheContext();
};

void subdivide(benchmark::State& state, bool withSubdivider)
{
    const LineSetSnapshot& line = polyline();
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->renderCaching = SoSeparator::OFF;
    root->addChild(pixelCamera());
    root->addChild(newLineSetSource(&line));
    if (withSubdivider) {
        SoLineSubdivider* node = new SoLineSubdivider;
        node->subdivideLength = spacing;
        root->addChild(node);
    }
    LineSetSnapshot out;
    root->addChild(newLineSetProbe(&out, false));
    Frame frame;
    if (!frame.draw(root)) { // warm: the node's arrays are sized
        state.SkipWithError("no GL context");
        root->unref();
        return;
    }
    const size_t points = out.coords.size();
    root->removeChild(root->getNumChildren() - 1); // the probe copies: leave it out of the timing
    for (auto _ : state)
        frame.draw(root);
    root->unref();
    state.counters["points"] = double(points);
}

void BM_SourceOnly(benchmark::State& state)
{
    subdivide(state, false);
}

void BM_Subdivider(benchmark::State& state)
{
    subdivide(state, true);
}

void BM_GeosDensify(benchmark::State& state)
{
    const LineSetSnapshot& line = polyline();
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos, vertices, 2);
    for (int i = 0; i < vertices; ++i)
        GEOSCoordSeq_setXY_r(geos, sequence, i, line.coords[size_t(i)][0],
                             line.coords[size_t(i)][1]);
    GEOSGeometry* input = GEOSGeom_createLineString_r(geos, sequence); // takes the sequence
    GEOSGeometry* warm = GEOSDensify_r(geos, input, tolerance);
    unsigned points = 0;
    if (warm)
        points = unsigned(GEOSGetNumCoordinates_r(geos, warm));
    GEOSGeom_destroy_r(geos, warm);
    for (auto _ : state) {
        GEOSGeometry* dense = GEOSDensify_r(geos, input, tolerance);
        benchmark::DoNotOptimize(dense);
        GEOSGeom_destroy_r(geos, dense);
    }
    GEOSGeom_destroy_r(geos, input);
    GEOS_finish_r(geos);
    state.counters["points"] = double(points);
}

BENCHMARK(BM_SourceOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_Subdivider)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_GeosDensify)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    SoDB::init();
    initLibraryClasses();
    benchmark::Initialize(&argc, argv);
    FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.seconds.find("BM_Subdivider/real_time");
    const auto source = reporter.seconds.find("BM_SourceOnly/real_time");
    const auto peer = reporter.seconds.find("BM_GeosDensify/real_time");
    if (ours != reporter.seconds.end() && peer != reporter.seconds.end() && peer->second > 0) {
        std::printf("\nSubdivider / GEOSDensify (fastest repetitions): %.2f",
                    ours->second / peer->second);
        if (source != reporter.seconds.end())
            std::printf("; without the source's traversal: %.2f",
                        (ours->second - source->second) / peer->second);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
