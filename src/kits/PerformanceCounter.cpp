#include "kits/PerformanceCounter.h"

#include <chrono>
#include <ratio>
#include <utility>

namespace kits {

namespace {

// The replacement installed by a test, or empty for the steady clock.  A function returning a
// reference keeps the object usable from static initialisers that read the counter.
PerformanceCounterSource& replacedSource()
{
    static PerformanceCounterSource source;
    return source;
}

} // namespace

std::int64_t performanceCounter()
{
    const PerformanceCounterSource& source = replacedSource();
    if (source)
        return source();
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

std::int64_t performanceFrequency()
{
    using period = std::chrono::steady_clock::period;
    return period::den / period::num;
}

PerformanceCounterSource setPerformanceCounterSource(PerformanceCounterSource source)
{
    return std::exchange(replacedSource(), std::move(source));
}

} // namespace kits
