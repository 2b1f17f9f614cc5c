// Common entry of the rendering benchmarks: the scene database and the library classes once,
// and Coin offscreen contexts that work under Xvfb.
#include "OffscreenGL.h"

#include "mesh/initLibraryClasses.h"

#include <Inventor/SoDB.h>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    SoDB::init();
    initLibraryClasses();
    installCoinOffscreenContexts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
