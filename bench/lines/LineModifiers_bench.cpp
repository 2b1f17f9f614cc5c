// Milliseconds per frame for the line modifiers that follow silhouette extraction, on the
// silhouettes of a million-triangle torus seen obliquely (orthographic, 800 x 600): the
// concatenator alone, each purifier criterion on the concatenated lines, and the application's
// chain (concatenator, then purifiers for zig-zags, short segments and sharp angles).  The line
// set is extracted once and published by a source node, so the figures hold the modifiers'
// work plus one render traversal; "source only" is that traversal alone.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/lines/line_modifiers_bench
#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "OffscreenGL.h"
#include "StripModel.h"

#include "base/wingededge/SbWingedEdge.h"
#include "lines/LineModes.h"
#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineConcatenator.h"
#include "lines/SoLinePurifier.h"
#include "mesh/SoWingedEdgeElement.h"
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

#include <memory>

namespace {

const int width = 800, height = 600;

void publishMesh(void* mesh, SoAction* action)
{
    if (action->isOfType(SoGLRenderAction::getClassTypeId()))
        SoWingedEdgeElement::set(action->getState(), action->getCurPathTail(),
                                 static_cast<SbWingedEdge*>(mesh));
}

SoOrthographicCamera* obliqueCamera()
{
    const SbVec3f direction(-0.3f, -0.5f, -0.81f);
    SoOrthographicCamera* camera = new SoOrthographicCamera;
    camera->height = 6.0f;
    camera->position = -8.0f * direction;
    camera->orientation = SbRotation(SbVec3f(0, 0, -1), direction);
    camera->nearDistance = 1.0f;
    camera->farDistance = 20.0f;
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
        glEnable(GL_DEPTH_TEST);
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

// The torus's silhouettes as the extraction publishes them: one segment per polyline.
const LineSetSnapshot& silhouettes()
{
    static std::unique_ptr<LineSetSnapshot> lines;
    if (!lines) {
        lines.reset(new LineSetSnapshot);
        SbWingedEdge mesh;
        StripModel::torus(1000, 500).buildInto(mesh);
        mesh.copyCurrent = 1;
        SoSeparator* root = new SoSeparator;
        root->ref();
        root->addChild(obliqueCamera());
        SoCallback* publisher = new SoCallback;
        publisher->setCallback(publishMesh, &mesh);
        root->addChild(publisher);
        SoGenerateSilhouette* extraction = new SoGenerateSilhouette;
        extraction->displaySharpEdges = FALSE;
        root->addChild(extraction);
        root->addChild(newLineSetProbe(lines.get()));
        meshZigZagMode = triangleChunkMode = 1; // the raw edges, repairs off
        Frame frame;
        frame.draw(root);
        meshZigZagMode = triangleChunkMode = 0;
        root->unref();
    }
    return *lines;
}

enum Chain { SOURCE_ONLY, CONCATENATE, SUBPIXEL, ZIG_ZAGS, SHARP_ANGLES, SHORT_SEGMENTS, PIPELINE };

SoLinePurifier* purifier(int method)
{
    SoLinePurifier* node = new SoLinePurifier;
    node->purifyMethod = method;
    return node;
}

void BM_LineModifiers(benchmark::State& state)
{
    const Chain chain = Chain(state.range(0));
    const LineSetSnapshot& lines = silhouettes();
    if (lines.indices.empty()) {
        state.SkipWithError("no silhouettes (no GL context?)");
        return;
    }
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(obliqueCamera());
    root->addChild(newLineSetSource(&lines));
    if (chain != SOURCE_ONLY)
        root->addChild(new SoLineConcatenator);
    switch (chain) {
    case SUBPIXEL:
        root->addChild(purifier(SoLinePurifier::ELIMINATE_SUBPIXEL_LENGTHS));
        break;
    case ZIG_ZAGS:
        root->addChild(purifier(SoLinePurifier::ELIMINATE_ZIG_ZAGS));
        break;
    case SHARP_ANGLES:
        root->addChild(purifier(SoLinePurifier::ELIMINATE_SHARP_ANGLES));
        break;
    case SHORT_SEGMENTS:
        root->addChild(purifier(SoLinePurifier::ELIMINATE_SHORT_SEGMENTS));
        break;
    case PIPELINE:
        root->addChild(purifier(SoLinePurifier::ELIMINATE_ZIG_ZAGS));
        root->addChild(purifier(SoLinePurifier::ELIMINATE_SHORT_SEGMENTS));
        root->addChild(purifier(SoLinePurifier::ELIMINATE_SHARP_ANGLES));
        break;
    default:
        break;
    }
    LineSetSnapshot out;
    root->addChild(newLineSetProbe(&out));
    Frame frame;
    frame.draw(root); // warm: the nodes' arrays are sized
    const size_t outIndices = out.indices.size(), outLines = out.polylines().size();
    root->removeChild(root->getNumChildren() - 1); // the probe copies: leave it out of the timing
    for (auto _ : state)
        frame.draw(root);
    root->unref();
    static const char* labels[] = {"source only",        "concatenator",
                                   "+ sub-pixel lengths", "+ zig-zags",
                                   "+ sharp angles",      "+ short segments",
                                   "concatenator, zig-zags, short segments, sharp angles"};
    state.SetLabel(labels[chain]);
    state.counters["segmentsIn"] = double(lines.polylines().size());
    state.counters["polylinesOut"] = double(outLines);
    state.counters["indicesOut"] = double(outIndices);
}

} // namespace

BENCHMARK(BM_LineModifiers)->DenseRange(SOURCE_ONLY, PIPELINE)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    SoDB::init();
    initLibraryClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
