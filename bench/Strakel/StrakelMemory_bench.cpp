// Memory of the application scene on a model of a million triangles: a torus of 1000 x 500 quads
// written the way the converter writes its files (its half-edge model, its greedy strips and its
// Inventor writer), opened in the Strakel window (800 x 600) as the File menu opens it, and drawn
// once with the default settings.
//
// The file is written by another program (strakel_torus_writer), so its memory does not count.  The window is created
// and drawn empty first; then the resident-set high-water mark is reset and the model opened.
// Counters (MB; B/tri per triangle of the model):
//   peak          rise of the high-water mark above the resident size before the model was opened
//   coin          rise while Coin reads the file (its scene graph and the parser's buffers)
//   mesh          winged-edge records held after the frame (records and long edge lists)
//   pools         bytes the winged-edge record pools hold in blocks (records and free space)
//   hemodel_pools bytes the half-edge model's pools hold
//   rise_*        rise of the high-water mark during the traversal of a part of the scene: the
//                 generator (build and working copy), the half-edge model, curvature and flow
//                 field, the shape (its display lists: GL), the silhouettes
// The rise after every node is printed too (standard error).
// One process measures one opening; run the program several times for several figures.
//
// Run under Xvfb (llvmpipe):
//   scripts/with-display.sh build/bench/Strakel/strakel_memory_bench
#include "ProcessStatus.h"
#include "QuietStdout.h"
#include "StrakelApplication.h"
#include "StrakelBenchWindow.h"

#include "base/halfedge/SbHeModelVz.h"
#include "base/wingededge/SbWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"
#include "strokes/SoGenerateHeModelVz.h"

#include <Inventor/Qt/SoQt.h>
#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTransformSeparator.h>

#include <QApplication>
#include <QGLWidget>

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using strakelbench::findNode;
using strakelbench::frame;
using strakelbench::glWidget;
using strakelbench::window;

constexpr int around = 1000;
constexpr int along = 500;
constexpr double triangles = 2.0 * around * along;

std::string modelPath;

double mb(double bytes) { return bytes / (1024.0 * 1024.0); }

// Resident size and high-water mark (kB) after each node of the model's part of the scene,
// recorded by callback nodes put behind them for the measured frame.
struct Probe {
    std::string after;
    long rssKb = 0, hwmKb = 0;
};
std::vector<Probe> probes;

void probe(void* data, SoAction* action)
{
    if (action->isOfType(SoGLRenderAction::getClassTypeId()))
        probes.push_back({*static_cast<std::string*>(data), statusKb("VmRSS:"), statusKb("VmHWM:")});
}

// Puts a probe behind every child of the group and of the separators inside it; returns the
// probes' names (kept alive by the caller) and nodes for removal.
void insertProbes(SoGroup* group, std::vector<std::unique_ptr<std::string>>& names,
                  std::vector<std::pair<SoGroup*, SoCallback*>>& inserted)
{
    for (int i = 0; i < group->getNumChildren(); ++i) {
        SoNode* child = group->getChild(i);
        if (child->isOfType(SoSeparator::getClassTypeId()) && child != group)
            insertProbes(static_cast<SoGroup*>(child), names, inserted);
        names.push_back(std::make_unique<std::string>(child->getTypeId().getName().getString()));
        SoCallback* c = new SoCallback;
        c->setCallback(probe, names.back().get());
        group->insertChild(c, ++i);
        inserted.emplace_back(group, c);
    }
}

template <class T>
double recordBytes()
{
    return double(SbWERecordPool<T>::live()) * double(sizeof(T));
}

// Edge lists of a mesh's vertices and faces that outgrew their records.
double overflowBytes(const SbWingedEdge& mesh)
{
    double bytes = 0;
    for (const SbWEObject& o : mesh.objects) {
        for (const SbWEVertex& v : o.vertices)
            if (v.edges.capacity() > decltype(v.edges)::inlineCapacity)
                bytes += double(v.edges.capacity() * sizeof(SbWEEdge*));
        for (const SbWEFace& f : o.faces)
            if (f.edges.capacity() > decltype(f.edges)::inlineCapacity)
                bytes += double(f.edges.capacity() * sizeof(SbWEEdge*));
    }
    return bytes;
}

// The published mesh (the working copy), read the way the nodes below the generator read it.
double publishedOverflowBytes()
{
    double bytes = 0;
    SoCallbackAction action;
    action.addPreCallback(
        SoNode::getClassTypeId(),
        [](void* data, SoCallbackAction* a, const SoNode*) {
            if (const SbWingedEdge* mesh = SoWingedEdgeElement::get(a->getState()))
                *static_cast<double*>(data) = overflowBytes(*mesh);
            return SoCallbackAction::CONTINUE;
        },
        &bytes);
    action.apply(window->getSceneRoot());
    return bytes;
}

void BM_OpenMillionTriangles(benchmark::State& state)
{
    SoQtExaminerViewer* viewer = window->getViewer();
    double peak = 0, coin = 0;
    long loadedKb = 0;
    for (auto _ : state) {
        SoSeparator* empty = new SoSeparator;
        empty->ref();
        Quiet quiet;
        // Open as the File menu does: load with the viewer on an empty scene, then draw.
        viewer->setSceneGraph(empty);
        { std::ofstream("/proc/self/clear_refs") << "5"; } // reset the high-water mark
        const long before = statusKb("VmRSS:");
        window->loadModel(modelPath.c_str());
        findNode<SoGenerateHeModelVz>()->built = false; // as opening a file does
        const long loaded = statusKb("VmHWM:");
        std::vector<std::unique_ptr<std::string>> names;
        std::vector<std::pair<SoGroup*, SoCallback*>> inserted;
        SoSearchAction search;
        search.setName("ModelNode");
        search.apply(window->getSceneRoot());
        if (search.getPath())
            insertProbes(static_cast<SoGroup*>(search.getPath()->getTail()), names, inserted);
        probes.clear();
        viewer->setSceneGraph(window->getSceneRoot());
        empty->unref();
        frame();
        const long high = statusKb("VmHWM:");
        for (auto it = inserted.rbegin(); it != inserted.rend(); ++it)
            it->first->removeChild(it->second);
        std::fprintf(stderr, "%-34s %10s %10s\n", "after", "rss_MB", "peak_MB");
        for (const Probe& p : probes)
            std::fprintf(stderr, "%-34s %10.1f %10.1f\n", p.after.c_str(), (p.rssKb - before) / 1024.0,
                         (p.hwmKb - before) / 1024.0);
        peak = double(high - before) * 1024.0;
        coin = double(loaded - before) * 1024.0;
        loadedKb = loaded;
    }
    // The rise of the high-water mark at each part of the scene: a part's own memory and the
    // peak of its work, as far as it tops what came before.  The generator runs in the viewer's
    // bounding-box traversal before the first probe sees a render, so its rise counts from the
    // opened file up to its own probe.
    auto risenBy = [&](const char* part) {
        for (const Probe& p : probes)
            if (p.after == part)
                return double(p.hwmKb - loadedKb) * 1024.0;
        return 0.0;
    };
    auto rise = [&](std::initializer_list<const char*> parts) {
        double kb = 0;
        long last = loadedKb;
        for (const Probe& p : probes) {
            for (const char* part : parts)
                if (p.after == part)
                    kb += double(p.hwmKb - last);
            last = p.hwmKb;
        }
        return kb * 1024.0;
    };
    const double records =
        recordBytes<SbWEVertex>() + recordBytes<SbWEEdge>() + recordBytes<SbWEFace>();
    const double mesh = records + publishedOverflowBytes();
    const double pools = double(SbWERecordPool<SbWEVertex>::reservedBytes() +
                                SbWERecordPool<SbWEEdge>::reservedBytes() +
                                SbWERecordPool<SbWEFace>::reservedBytes());
    const double hemodel = double(SbHeModelVz::hePool.blockCount()) * 16 * sizeof(HalfEdge) +
                           double(SbHeModelVz::vtxPool.blockCount()) * 16 * sizeof(HeVertex) +
                           double(SbHeModelVz::triPool.blockCount()) * 16 * sizeof(HeTriangle);
    state.counters["triangles"] = triangles;
    state.counters["peak_MB"] = mb(peak);
    state.counters["peak_B/tri"] = peak / triangles;
    state.counters["limit_MB"] = 500;
    state.counters["coin_MB"] = mb(coin);
    state.counters["mesh_MB"] = mb(mesh);
    state.counters["mesh_B/tri"] = mesh / triangles;
    state.counters["pools_MB"] = mb(pools);
    state.counters["hemodel_pools_MB"] = mb(hemodel);
    state.counters["rise_generator_MB"] = mb(risenBy("SoGenerateWingedEdge"));
    state.counters["rise_hemodel_MB"] = mb(rise({"SoGenerateHeModelVz"}));
    state.counters["rise_curvature_flow_MB"] = mb(rise({"SoGenerateCurvatureVz", "SoGenerateFlowFieldVz", "SoFlowFieldVz"}));
    state.counters["rise_shape_MB"] = mb(rise({"SoWingedEdge"}));
    state.counters["rise_silhouette_MB"] = mb(rise({"SoGenerateSilhouette"}));
}

} // namespace

int main(int argc, char** argv)
{
    modelPath = strakelbench::writeTorusInNewFolder(TORUS_WRITER, "strakel-memory", around, along);
    if (modelPath.empty())
        return 1;

    QApplication app(argc, argv);
    strakelbench::openWindow(app);
    benchmark::RegisterBenchmark("OpenMillionTriangles", BM_OpenMillionTriangles)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete window;
    std::remove(modelPath.c_str());
    rmdir(modelPath.substr(0, modelPath.rfind('/')).c_str());
    return 0;
}
