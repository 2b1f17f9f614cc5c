#include "kits/PerformanceCounter.h"

#include <chrono>
#include <ratio>

namespace kits {

std::int64_t performanceCounter()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

std::int64_t performanceFrequency()
{
    using period = std::chrono::steady_clock::period;
    return period::den / period::num;
}

} // namespace kits
