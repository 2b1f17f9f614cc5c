// The soften filter on a 1024 x 768 picture (the cow frame) beside a straight 3 x 3 box loop
// written here, in one loop, alternating which goes first.  Ours is the filterer node's GL
// render as a scene runs it (result buffer, filter, border copy, compare with the output field
// and copy into it); the straight loop writes the same result into a preallocated buffer.
// Counters: ours_ms, straight_ms and ratio = ours / straight; the target is at most 1.2.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/render/render_bench
//       --benchmark_filter=Soften --benchmark_repetitions=3
#include "ImageBenchFrame.h"
#include "QuietStdout.h"

#include "render/SoImageFilterer.h"

#include <Inventor/SbVec2s.h>
#include <Inventor/nodes/SoSeparator.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The textbook filter: every inner pixel and channel summed over its 3 x 3 block, divided by 9;
// the border copied.
void straightSoften(const unsigned char* in, int w, int h, unsigned char* out)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t at = (std::size_t(y) * w + x) * 3 + c;
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                    out[at] = in[at];
                    continue;
                }
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += in[(std::size_t(y + dy) * w + (x + dx)) * 3 + c];
                out[at] = static_cast<unsigned char>(sum / 9);
            }
}

void softenBesideStraightLoop(benchmark::State& state)
{
    ImageBenchFrame frame;
    if (!frame.error().empty()) {
        state.SkipWithError(frame.error().c_str());
        return;
    }
    frame.draw();
    const std::vector<std::uint8_t> picture = frame.pixels();
    const int w = frame.width, h = frame.height;
    std::size_t modelPixels = 0; // pixels off the grey background
    for (std::size_t p = 0; p < picture.size(); p += 3)
        modelPixels += picture[p] != picture[0] || picture[p + 1] != picture[1];

    SoSeparator* root = new SoSeparator;
    root->ref();
    SoImageFilterer* filterer = new SoImageFilterer;
    root->addChild(filterer);
    std::vector<unsigned char> straight(picture.size());
    {
        Quiet quiet; // the sensor's console line
        filterer->input.setValue(SbVec2s(short(w), short(h)), 3, picture.data());
    }

    // Both give the same picture.
    frame.apply(root);
    straightSoften(picture.data(), w, h, straight.data());
    SbVec2s size;
    int nc = 0;
    const unsigned char* ours = filterer->output.getValue(size, nc);
    if (size[0] != w || size[1] != h || nc != 3 ||
        std::memcmp(ours, straight.data(), straight.size()) != 0) {
        state.SkipWithError("the filters disagree");
        root->unref();
        return;
    }

    double oursMs = 0.0, straightMs = 0.0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = std::chrono::steady_clock::now();
            if ((turn == 0) == (runs % 2 == 0)) {
                filterer->dirty = 1;
                frame.apply(root);
                oursMs += millisecondsSince(start);
            } else {
                straightSoften(picture.data(), w, h, straight.data());
                benchmark::DoNotOptimize(straight.data());
                benchmark::ClobberMemory();
                straightMs += millisecondsSince(start);
            }
        }
        ++runs;
    }
    state.counters["ours_ms"] = oursMs / double(runs);
    state.counters["straight_ms"] = straightMs / double(runs);
    state.counters["ratio"] = oursMs / std::max(straightMs, 1e-9);
    state.counters["model_share"] = double(modelPixels) / double(std::size_t(w) * h);
    root->unref();
}

BENCHMARK(softenBesideStraightLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
