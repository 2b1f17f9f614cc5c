// The image reader on a 1024 x 768 viewport beside a bare glReadPixels of the same rectangle
// into a preallocated buffer, in one loop, alternating which goes first.  The reader runs in a
// GL render traversal of its own (as in a scene) and compares what it read with its field:
// "unchanged" redraws the same picture every time (read, compare, nothing set), "changed"
// alternates two backgrounds (read, compare, copy into the field).  Counters: reader_ms,
// bare_ms (per read) and ratio = reader / bare, the target being at most 1.5; traversal_ms, the
// same render action over an empty scene, is the part of reader_ms that is not the reader's.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/render/render_bench
//       --benchmark_filter=ImageReader --benchmark_repetitions=3
#include "ImageBenchFrame.h"
#include "QuietStdout.h"

#include "render/SoImageReader.h"

#include <Inventor/SbVec2s.h>
#include <Inventor/nodes/SoSeparator.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void imageReaderBesideBareRead(benchmark::State& state)
{
    const bool changing = state.range(0) != 0;
    ImageBenchFrame frame;
    if (!frame.error().empty()) {
        state.SkipWithError(frame.error().c_str());
        return;
    }
    SoSeparator* root = new SoSeparator;
    root->ref();
    SoImageReader* reader = new SoImageReader;
    root->addChild(reader);
    SoSeparator* empty = new SoSeparator;
    empty->ref();
    std::vector<unsigned char> bare(std::size_t(frame.width) * frame.height * 3);
    Quiet quiet; // the reader's console line

    frame.draw();
    frame.apply(root); // the first read sizes the shared buffer and the field
    double readerMs = 0.0, bareMs = 0.0, traversalMs = 0.0;
    std::int64_t reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (changing)
            frame.draw(reads % 2 ? 0.5f : 0.25f);
        state.ResumeTiming();
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = std::chrono::steady_clock::now();
            if ((turn == 0) == (reads % 2 == 0)) {
                frame.apply(root);
                readerMs += millisecondsSince(start);
            } else {
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE,
                             bare.data());
                bareMs += millisecondsSince(start);
            }
        }
        const auto start = std::chrono::steady_clock::now();
        frame.apply(empty);
        traversalMs += millisecondsSince(start);
        ++reads;
    }
    SbVec2s size;
    int nc = 0;
    reader->image.getValue(size, nc);
    if (size[0] != frame.width || size[1] != frame.height || nc != 3)
        state.SkipWithError("the reader did not read the frame");
    state.counters["reader_ms"] = readerMs / double(reads);
    state.counters["bare_ms"] = bareMs / double(reads);
    state.counters["ratio"] = readerMs / std::max(bareMs, 1e-9);
    state.counters["traversal_ms"] = traversalMs / double(reads);
    empty->unref();
    root->unref();
}

BENCHMARK(imageReaderBesideBareRead)
    ->ArgName("changed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace
