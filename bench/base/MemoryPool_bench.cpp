// Growth of a record pool from empty: the time per record handed out stays the same from a
// quarter million to four million records (amortised constant growth), for a pointer-sized record
// and for the 36-byte curvature record.  Counter "per record": seconds per record.  The heap is
// warmed by an untimed growth first and keeps what is freed, so the figures show the pool's own
// work rather than the system's first touch of fresh pages.
#include "base/fields/VertexCurvature.h"
#include "base/support/MemoryPool.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <vector>

namespace {

template <class T>
void poolGrowth(benchmark::State& state)
{
    const auto records = std::size_t(state.range(0));
    std::vector<T*> handedOut(records);
    {
        MemoryPool<T> warm("bench");
        for (std::size_t i = 0; i < records; ++i)
            handedOut[i] = warm.alloc();
        for (T* r : handedOut)
            warm.release(r);
    }
    for (auto _ : state) {
        MemoryPool<T> pool("bench");
        for (std::size_t i = 0; i < records; ++i)
            handedOut[i] = pool.alloc();
        benchmark::DoNotOptimize(handedOut.data());
        state.PauseTiming();
        for (T* r : handedOut)
            pool.release(r); // no leak warning at the end
        state.ResumeTiming();
    }
    state.counters["per record"] = benchmark::Counter(double(records) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Link {
    void* next;
};

} // namespace

BENCHMARK_TEMPLATE(poolGrowth, Link)->Arg(250000)->Arg(4000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(poolGrowth, VertexCurvature)->Arg(250000)->Arg(4000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30); // freed blocks stay with the process for the next round
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
