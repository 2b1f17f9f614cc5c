#pragma once
// The high-resolution performance counter the timing code reads: a monotonic tick count and its
// frequency in ticks per second (backed by std::chrono::steady_clock).
#include <cstdint>

namespace kits {

std::int64_t performanceCounter();
std::int64_t performanceFrequency();

} // namespace kits
