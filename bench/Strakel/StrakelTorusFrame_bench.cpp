// Frames of the Strakel window (800 x 600, as the program opens it) on a torus of a million
// triangles (1000 x 500 quads, written the way the converter writes its models) while the camera
// turns, beside the floor that the rasteriser sets in the same run and GL context:
//   Floor               the same triangles, lit and flat-shaded, back faces culled, from one
//                       buffer object with one glDrawArrays (nothing else in the frame)
//   Floor/segments      the floor and then the flow field's segments as the display draws them
//                       (one per vertex, about 8 pixels long, translucent green, depth-tested
//                       without depth writes), from a second buffer object with one glDrawArrays
//   Frame/flowfield     the application's frame with its default settings (flow field shown)
//   Frame/noflowfield   the same with the flow field hidden
//   FirstFrame/default  the File menu's opening of the model from the moment Coin has read the
//                       file to the end of the first frame (building the mesh and everything
//                       derived from it); rss_MB is the resident size after it
//   FirstFrame/strokes  the same with the strokes on (streamliner computing)
// An opening after the first one in the process reuses the memory the earlier model left, and
// pays far fewer page faults: run one FirstFrame alone (--benchmark_filter) for an opening as a
// user meets it in a freshly started program.
// Every turning frame rotates the camera by one degree about the vertical axis through its focal
// point, as dragging in the examiner viewer does; each frame is drawn to the end (glFinish).
// "fps" is frames per wall-clock second; the frames run 5 times, reporting the median and the
// minimum.  At the end: each frame's median over the floor's median, and the frame with the flow
// field over the floor with segments.
//
// Run under Xvfb (llvmpipe):
//   scripts/with-display.sh -s 1280x1024x24 build/bench/Strakel/strakel_torus_bench
#include "ProcessStatus.h"
#include "QuietStdout.h"
#include "StrakelApplication.h"
#include "StrakelBenchWindow.h"

#include "base/support/HeapRetention.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/walkFaceRing.h"
#include "mesh/SoWingedEdgeElement.h"
#include "base/fields/SbFlowFieldVz.h"
#include "base/halfedge/SbHeModelVz.h"
#include "strokes/SoFlowFieldElementVz.h"
#include "strokes/SoFlowFieldVz.h"
#include "strokes/SoHeModelElementVz.h"
#include "strokes/SoGenerateHeModelVz.h"
#include "strokes/SoStreamlinerVz.h"

#include <Inventor/C/glue/gl.h>
#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/SbViewVolume.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCamera.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QApplication>
#include <QGLWidget>

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using strakelbench::findNode;
using strakelbench::frame;
using strakelbench::glWidget;
using strakelbench::window;

constexpr int around = 1000;
constexpr int along = 500;

std::string modelPath;

// Rotates the viewer's camera by one degree about the world's vertical axis through its focal
// point.
void turnCamera()
{
    SoCamera* camera = window->getViewer()->getCamera();
    if (!camera)
        return;
    SbVec3f direction;
    camera->orientation.getValue().multVec(SbVec3f(0, 0, -1), direction);
    const SbVec3f focal = camera->position.getValue() + camera->focalDistance.getValue() * direction;
    const SbRotation turn(SbVec3f(0, 1, 0), float(M_PI / 180.0));
    camera->orientation = camera->orientation.getValue() * turn;
    camera->orientation.getValue().multVec(SbVec3f(0, 0, -1), direction);
    camera->position = focal - camera->focalDistance.getValue() * direction;
}

// Opens the model as the File menu does, with the strokes on or off; returns the seconds from
// giving the viewer the scene back (its view-all builds the mesh) to the end of the first frame.
// Coin's reading of the file is not counted.
double openModel(bool strokes)
{
    SoQtExaminerViewer* viewer = window->getViewer();
    SoSeparator* empty = new SoSeparator;
    empty->ref();
    Quiet quiet;
    viewer->setSceneGraph(empty);
    window->loadModel(modelPath.c_str());
    findNode<SoStreamlinerVz>()->doComputation = strokes ? TRUE : FALSE;
    const auto start = std::chrono::steady_clock::now();
    viewer->setSceneGraph(window->getSceneRoot());
    findNode<SoGenerateHeModelVz>()->built = false;
    frame();
    const auto end = std::chrono::steady_clock::now();
    empty->unref();
    return std::chrono::duration<double>(end - start).count();
}

bool opened = false;

void BM_FirstFrame(benchmark::State& state, bool strokes)
{
    for (auto _ : state)
        state.SetIterationTime(openModel(strokes));
    opened = true;
    findNode<SoStreamlinerVz>()->doComputation = FALSE;
    state.counters["rss_MB"] = double(statusKb("VmRSS:")) / 1024.0;
}

void useModel()
{
    if (!opened)
        openModel(false);
    opened = true;
}

// The floor: the mesh's faces as separate triangles with their face normals in one buffer object
// of the viewer's context, drawn lit and flat with the viewer's camera and headlight.
class Floor {
public:
    bool prepare()
    {
        std::vector<float> data; // per vertex: normal, position
        SoCallbackAction action;
        action.addPreCallback(
            SoNode::getClassTypeId(),
            [](void* closure, SoCallbackAction* a, const SoNode*) {
                const SbWingedEdge* mesh = SoWingedEdgeElement::get(a->getState());
                auto* out = static_cast<std::vector<float>*>(closure);
                if (!mesh || !out->empty())
                    return SoCallbackAction::CONTINUE;
                for (const SbWEObject& object : mesh->objects)
                    for (const SbWEFace& face : object.faces) {
                        int corners = 0;
                        walkFaceRing(face, [&](const SbWEVertex* v) {
                            if (corners++ >= 3)
                                return;
                            out->insert(out->end(), face.normal.getValue(), face.normal.getValue() + 3);
                            out->insert(out->end(), v->position.getValue(), v->position.getValue() + 3);
                        });
                    }
                return SoCallbackAction::CONTINUE;
            },
            &data);
        action.apply(window->getSceneRoot());
        vertices = GLsizei(data.size() / 6);
        QGLWidget* gl = glWidget();
        if (!gl || vertices == 0)
            return false;
        gl->makeCurrent();
        glue = cc_glglue_instance(int(window->getViewer()->getGLRenderAction()->getCacheContext()));
        if (!cc_glglue_has_vertex_buffer_object(glue))
            return false;
        cc_glglue_glGenBuffers(glue, 1, &buffer);
        cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, buffer);
        cc_glglue_glBufferData(glue, GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)),
                               data.data(), GL_STATIC_DRAW);
        cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, 0);
        return prepareSegments();
    }

    // The flow field's segments, their half length the object-space size of 4 pixels at the
    // camera's focal point (the camera turns about that point, so it stays so).
    bool prepareSegments()
    {
        struct Gather {
            std::vector<float> data; // per vertex: colour, position
            float s;
        } gather;
        const SoCamera* camera = window->getViewer()->getCamera();
        const QGLWidget* gl = glWidget();
        const SbViewVolume volume = camera->getViewVolume(float(gl->width()) / float(gl->height()));
        gather.s = 4.0f * volume.getHeight() * camera->focalDistance.getValue() /
                   (volume.getNearDist() * float(gl->height()));
        if (camera->getTypeId().isDerivedFrom(SoOrthographicCamera::getClassTypeId()))
            gather.s = 4.0f * volume.getHeight() / float(gl->height());
        SoCallbackAction action;
        action.addPreCallback(
            SoFlowFieldVz::getClassTypeId(),
            [](void* closure, SoCallbackAction* a, const SoNode*) {
                auto* out = static_cast<Gather*>(closure);
                const SbHeModelVz* model = SoHeModelElementVz::get(a->getState());
                const SbFlowFieldVz* field = SoFlowFieldElementVz::get(a->getState());
                if (!model || !field || !out->data.empty())
                    return SoCallbackAction::CONTINUE;
                const int last = std::min<int>(model->lastVertexIndex,
                                               int(std::min(model->vertices.size(), field->vertices.size())) - 1);
                for (int i = last; i >= 0; --i) {
                    const SbVec3f& p = model->vertices[i]->position;
                    const SbVec3f& d = field->vertices[i]->direction0;
                    const float alpha = (field->vertices[i]->selected ? 160.0f : 32.0f) / 255.0f;
                    for (const SbVec3f& end : {p + d * out->s, p - d * out->s}) {
                        out->data.insert(out->data.end(), {0.0f, 128.0f / 255.0f, 0.0f, alpha});
                        out->data.insert(out->data.end(), end.getValue(), end.getValue() + 3);
                    }
                }
                return SoCallbackAction::CONTINUE;
            },
            &gather);
        action.apply(window->getSceneRoot());
        segmentVertices = GLsizei(gather.data.size() / 7);
        if (segmentVertices == 0)
            return false;
        glWidget()->makeCurrent();
        cc_glglue_glGenBuffers(glue, 1, &segmentBuffer);
        cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, segmentBuffer);
        cc_glglue_glBufferData(glue, GL_ARRAY_BUFFER, GLsizeiptr(gather.data.size() * sizeof(float)),
                               gather.data.data(), GL_STATIC_DRAW);
        cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, 0);
        return true;
    }

    void draw(bool segments)
    {
        QGLWidget* gl = glWidget();
        SoCamera* camera = window->getViewer()->getCamera();
        gl->makeCurrent();
        const int width = gl->width(), height = gl->height();
        glViewport(0, 0, width, height);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SbMatrix affine, projection;
        camera->getViewVolume(float(width) / float(height)).getMatrices(affine, projection);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection[0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const GLfloat headlight[4] = {0, 0, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, headlight);
        glLoadMatrixf(affine[0]);
        glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glShadeModel(GL_FLAT);
        glColor3f(0.7f, 0.7f, 0.7f);
        glEnable(GL_COLOR_MATERIAL);
        cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, buffer);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glNormalPointer(GL_FLOAT, 6 * sizeof(float), nullptr);
        glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
        glDrawArrays(GL_TRIANGLES, 0, vertices);
        glPopClientAttrib();
        cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, 0);
        glPopAttrib();
        if (segments) {
            glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_LIGHTING_BIT);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_BLEND);
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            glDisable(GL_LIGHTING);
            glShadeModel(GL_FLAT);
            cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, segmentBuffer);
            glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
            glEnableClientState(GL_COLOR_ARRAY);
            glEnableClientState(GL_VERTEX_ARRAY);
            glColorPointer(4, GL_FLOAT, 7 * sizeof(float), nullptr);
            glVertexPointer(3, GL_FLOAT, 7 * sizeof(float), reinterpret_cast<const void*>(4 * sizeof(float)));
            glDrawArrays(GL_LINES, 0, segmentVertices);
            glPopClientAttrib();
            cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, 0);
            glPopAttrib();
        }
        glFinish();
        gl->swapBuffers();
    }

    GLsizei count() const { return vertices / 3; }
    GLsizei segmentCount() const { return segmentVertices / 2; }

private:
    const cc_glglue* glue = nullptr;
    GLuint buffer = 0;
    GLsizei vertices = 0;
    GLuint segmentBuffer = 0;
    GLsizei segmentVertices = 0;
};

Floor floorFrame;
bool floorReady = false;

void BM_Floor(benchmark::State& state, bool segments)
{
    useModel();
    if (!floorReady)
        floorReady = floorFrame.prepare();
    if (!floorReady) {
        state.SkipWithError("no buffer objects in the viewer's context");
        return;
    }
    floorFrame.draw(segments);
    for (auto _ : state) {
        turnCamera();
        floorFrame.draw(segments);
    }
    state.counters["triangles"] = double(floorFrame.count());
    if (segments)
        state.counters["segments"] = double(floorFrame.segmentCount());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Frame(benchmark::State& state, bool flowField)
{
    useModel();
    SoFlowFieldVz* display = findNode<SoFlowFieldVz>();
    const SbBool shown = display->sendLines.getValue();
    display->sendLines = flowField ? TRUE : FALSE;
    {
        Quiet quiet;
        frame(); // whatever the setting needs first
        for (auto _ : state) {
            turnCamera();
            frame();
        }
    }
    display->sendLines = shown;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv)
{
    modelPath = strakelbench::writeTorusInNewFolder(TORUS_WRITER, "strakel-torus", around, along);
    if (modelPath.empty())
        return 1;

    retainFreedHeapMemory(); // as the program starts
    QApplication app(argc, argv);
    strakelbench::openWindow(app);
    const QSize viewerSize = window->getViewer()->getGLWidget()->size();
    std::printf("window 800 x 600, viewer %d x %d, torus %d x %d\n", viewerSize.width(),
                viewerSize.height(), around, along);

    auto turning = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->ComputeStatistics("min", strakelbench::minimum);
    };
    benchmark::RegisterBenchmark("FirstFrame/default", BM_FirstFrame, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    turning(benchmark::RegisterBenchmark("Floor", BM_Floor, false));
    turning(benchmark::RegisterBenchmark("Floor/segments", BM_Floor, true));
    turning(benchmark::RegisterBenchmark("Frame/flowfield", BM_Frame, true));
    turning(benchmark::RegisterBenchmark("Frame/noflowfield", BM_Frame, false));
    benchmark::RegisterBenchmark("FirstFrame/strokes", BM_FirstFrame, true)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    strakelbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto floor = reporter.medians.find("Floor");
    if (floor != reporter.medians.end() && floor->second > 0.0)
        for (const char* name : {"Frame/flowfield", "Frame/noflowfield"}) {
            const auto f = reporter.medians.find(name);
            if (f != reporter.medians.end())
                std::printf("%-18s / floor: %.2fx (%.1f ms / %.1f ms, medians)\n", name,
                            f->second / floor->second, f->second, floor->second);
        }
    const auto withSegments = reporter.medians.find("Floor/segments");
    const auto flowField = reporter.medians.find("Frame/flowfield");
    if (withSegments != reporter.medians.end() && flowField != reporter.medians.end() && withSegments->second > 0.0)
        std::printf("%-18s / floor with segments: %.2fx (%.1f ms / %.1f ms, medians)\n", "Frame/flowfield",
                    flowField->second / withSegments->second, flowField->second, withSegments->second);
    delete window;
    std::remove(modelPath.c_str());
    rmdir(modelPath.substr(0, modelPath.rfind('/')).c_str());
    return 0;
}
