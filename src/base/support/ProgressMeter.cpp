/*
 * Drives the console line and the application's callbacks from one counter. Each step adds a * b
 * to a counter whose full value is a * b * n, and a tick is due whenever it passes a further
 * multiple of n, so n steps make exactly a * b ticks. Example: n = 100, a = 10, b = 2 gives steps
 * of 20 toward 2000; every fifth step ticks, and every second tick prints 10, 20, ... 100.
 */
#include "base/support/ProgressMeter.h"

#include "base/support/Timer.h"

#include <cstdint>
#include <cstdio>

ProgressCallback progressCallback = nullptr;
void* progressUserData = nullptr;
ProgressStageCallback progressStageCallback = nullptr;

ProgressMeter::ProgressMeter(const char* label, int n, int a, int b)
    : startTime(currentTimeMs()), increment(a * b), total(a * b * n), tickCount(0),
      ticksPerLabel(b), current(0), nextThreshold(n), interval(n), printing(true)
{
    std::printf("%s: 0", label);
    if (progressStageCallback)
        progressStageCallback(progressUserData, label);
    if (progressCallback)
        progressCallback(progressUserData, total, 0);
}

// The quiet meter counts plain steps, so callbacks see values 0 .. n against a total of n.
ProgressMeter::ProgressMeter(const char* label, int n, Console)
    : startTime(currentTimeMs()), increment(1), total(n), tickCount(0), ticksPerLabel(1),
      current(0), nextThreshold(n), interval(n), printing(false)
{
    if (progressStageCallback)
        progressStageCallback(progressUserData, label);
    if (progressCallback)
        progressCallback(progressUserData, total, 0);
}

ProgressMeter::~ProgressMeter()
{
    // The elapsed time closes the console line before the done report reaches the callback.
    if (printing)
        std::printf(", %.2fms\n", currentTimeMs() - startTime);
    if (progressCallback)
        progressCallback(progressUserData, 0, 2);
}

void ProgressMeter::step()
{
    current += increment;
    // A while, not an if: when a * b exceeds n, one step passes several thresholds and owes
    // several ticks.
    if (printing)
        while (current >= nextThreshold) {
            if (++tickCount == ticksPerLabel) {
                tickCount = 0;
                // 64-bit product: current * 100 overflows 32 bits for large totals.
                std::printf("%i", static_cast<int>(static_cast<std::int64_t>(current) * 100 / total));
            } else {
                std::printf(".");
            }
            nextThreshold += interval;
        }
    if (progressCallback)
        progressCallback(progressUserData, current, 1);
}
