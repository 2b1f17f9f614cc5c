// The winged-edge generator on scenes of many small objects: each a separator with its own
// translation, points and one strip.  The time per object stays the same from 2,000 to 20,000
// objects (one matrix traversal for all of them).  Counter "per object": seconds per object.
// Each size is built once untimed first, so the figures leave out the system's first touch of
// fresh pages.
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/initLibraryClasses.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTranslation.h>

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

// A generator over n objects of two triangles each, the scene held by the returned root.
SoSeparator* manyObjects(int n, SoGenerateWingedEdge*& generator)
{
    SoSeparator* root = new SoSeparator;
    root->ref();
    generator = new SoGenerateWingedEdge;
    root->addChild(generator);
    const SbVec3f square[4] = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(1, 1, 0)};
    const int32_t strip[5] = {0, 1, 2, 3, -1};
    for (int k = 0; k < n; ++k) {
        SoSeparator* object = new SoSeparator;
        SoTranslation* move = new SoTranslation;
        move->translation.setValue(float(k % 100) * 2.0f, float(k / 100) * 2.0f, 0.0f);
        SoCoordinate3* points = new SoCoordinate3;
        points->point.setValues(0, 4, square);
        SoIndexedTriangleStripSet* strips = new SoIndexedTriangleStripSet;
        strips->coordIndex.setValues(0, 5, strip);
        object->addChild(move);
        object->addChild(points);
        object->addChild(strips);
        generator->addChild(object);
    }
    return root;
}

void generatorObjects(benchmark::State& state)
{
    const int n = int(state.range(0));
    SoGenerateWingedEdge* generator = nullptr;
    SoSeparator* root = manyObjects(n, generator);
    SoCallbackAction action{SbViewportRegion(64, 64)};
    action.apply(root); // the first build, untimed: the heap is warm for the timed ones
    for (auto _ : state) {
        generator->requestRebuild();
        action.apply(root);
    }
    if (generator->getNumOriginalFaces() != 2 * n)
        state.SkipWithError("the mesh lacks faces");
    root->unref();
    state.counters["per object"] = benchmark::Counter(double(n) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(generatorObjects)->Arg(2000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30); // freed records stay with the process for the next build
    SoDB::init();
    initLibraryClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
