/*
 * Converts performance counter ticks to milliseconds, using a rate read during static
 * initialization.
 */
#include "base/support/Timer.h"

#include "kits/PerformanceCounter.h"

double ticksPerMs = static_cast<double>(kits::performanceFrequency()) * 0.001;

double currentTimeMs()
{
    return static_cast<double>(kits::performanceCounter()) / ticksPerMs;
}
