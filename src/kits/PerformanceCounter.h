#pragma once
// The high-resolution performance counter the timing code reads: a monotonic tick count and its
// frequency in ticks per second (backed by std::chrono::steady_clock).
//
// Tests that need exact times replace the counter's source; the frequency stays that of the
// steady clock, so a replacement returns ticks of performanceFrequency() per second.
#include <cstdint>
#include <functional>

namespace kits {

std::int64_t performanceCounter();
std::int64_t performanceFrequency();

using PerformanceCounterSource = std::function<std::int64_t()>;

// Makes performanceCounter() return what source returns; an empty source restores the steady
// clock.  Returns the source it replaces (empty for the steady clock), for the caller to restore.
// Main thread only, like every reader of the counter.
PerformanceCounterSource setPerformanceCounterSource(PerformanceCounterSource source);

} // namespace kits
