#pragma once
// Console progress line for long computations: "label: 0", a dot per tick and the percentage at
// every b-th tick, then ", <ms>ms".  Every step is also reported to progressCallback when one is set
// (also by a quiet meter, which prints nothing).

using ProgressCallback = void (*)(void* userData, int value, int phase);

// Installed by the application; phase 0 = start (value = total), 1 = progress, 2 = done.
extern ProgressCallback progressCallback;
extern void* progressUserData;

// Installed by the application to name the computation that starts: called with the meter's
// label (user data: progressUserData) just before progressCallback's start report.
using ProgressStageCallback = void (*)(void* userData, const char* label);
extern ProgressStageCallback progressStageCallback;

class ProgressMeter {
public:
    // n >= 1 and a * b >= 1; a full run makes a * b ticks, a number every b-th tick.
    ProgressMeter(const char* label, int n, int a, int b);
    // A meter that reports to the callbacks only, without a console line.
    enum Console { QUIET };
    ProgressMeter(const char* label, int n, Console);
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    void step();

private:
    double startTime;
    int increment;
    int total;
    int tickCount;
    int ticksPerLabel;
    int current;
    int nextThreshold;
    int interval;
    bool printing;
};
