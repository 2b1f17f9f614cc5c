#include "base/support/ProgressMeter.h"
#include "base/support/Timer.h"

#include "CaptureStdout.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <time.h>
#include <utility>
#include <vector>

namespace {

struct Call {
    void* user;
    int value;
    int phase;
    bool operator==(const Call& o) const
    {
        return user == o.user && value == o.value && phase == o.phase;
    }
};

std::vector<Call> calls;

void record(void* user, int value, int phase)
{
    calls.push_back({user, value, phase});
}

struct CallbackGuard {
    CallbackGuard(ProgressCallback cb, void* user)
    {
        calls.clear();
        progressCallback = cb;
        progressUserData = user;
    }
    ~CallbackGuard()
    {
        progressCallback = nullptr;
        progressUserData = nullptr;
    }
};

// Runs a meter over `steps` steps and returns its console line.
std::string run(const char* label, int n, int a, int b, int steps, void (*between)(int) = nullptr)
{
    CaptureStdout capture;
    {
        ProgressMeter meter(label, n, a, b);
        for (int i = 0; i < steps; ++i) {
            meter.step();
            if (between)
                between(i);
        }
    }
    return capture.stop();
}

} // namespace

TEST(ProgressMeter, FullRunLineAndCallbacks)
{
    int user = 0;
    CallbackGuard guard(record, &user);
    const std::string line = run("Label", 100, 4, 4, 100);
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(Label: 0\.\.\.25\.\.\.50\.\.\.75\.\.\.100, [0-9]+\.[0-9]{2}ms\n)")))
        << line;
    ASSERT_EQ(calls.size(), 102u);
    EXPECT_EQ(calls.front(), (Call{&user, 1600, 0}));
    for (int i = 1; i <= 100; ++i)
        EXPECT_EQ(calls[i], (Call{&user, 16 * i, 1})) << "step " << i;
    EXPECT_EQ(calls.back(), (Call{&user, 0, 2}));
}

TEST(ProgressMeter, StepPassingSeveralThresholdsPrintsOneMarkEach)
{
    // n = 3, a = b = 4: total 48, a threshold every 3, increment 16.  Step 1 passes five thresholds
    // (three dots, "33" from the current value 16, a dot), step 2 five more, step 3 the last six.
    const std::string line = run("Big", 3, 4, 4, 3);
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(Big: 0\.\.\.33\.\.\.66\.\.\.100\.\.\.100, [0-9.]+ms\n)")))
        << line;
}

TEST(ProgressMeter, PercentageDoesNotOverflowForLargeTotals)
{
    // total = 16 * 100000000 > 2^31 / 100: the percentage must still come out right.
    CaptureStdout capture;
    {
        ProgressMeter meter("Large", 100000000, 4, 4);
        for (int i = 0; i < 25000000; ++i)
            meter.step();
    }
    const std::string out = capture.stop();
    EXPECT_EQ(out.substr(0, 14), "Large: 0...25,") << out;
}

namespace {

std::vector<std::pair<void*, std::string>> stages;

void recordStage(void* user, const char* label)
{
    stages.emplace_back(user, label);
}

} // namespace

TEST(ProgressMeter, StageCallbackNamesEachMeterBeforeItsStartAndAQuietMeterPrintsNothing)
{
    int user = 0;
    CallbackGuard guard(record, &user);
    stages.clear();
    progressStageCallback = [](void* u, const char* label) {
        // The stage comes first: the start report has not been made yet.
        EXPECT_TRUE(calls.empty() || calls.back().phase == 2) << label;
        recordStage(u, label);
    };
    run("Loud", 10, 4, 4, 10);
    ASSERT_EQ(calls.size(), 12u);
    calls.clear();
    CaptureStdout capture;
    {
        ProgressMeter meter("Quiet", 5, ProgressMeter::QUIET);
        for (int i = 0; i < 5; ++i)
            meter.step();
    }
    EXPECT_EQ(capture.stop(), "");
    progressStageCallback = nullptr;
    const std::vector<std::pair<void*, std::string>> expectedStages = {{&user, "Loud"},
                                                                      {&user, "Quiet"}};
    EXPECT_EQ(stages, expectedStages);
    // The quiet meter reports its total, each step and the end, as a printing one does.
    const std::vector<Call> expectedCalls = {{&user, 5, 0}, {&user, 1, 1}, {&user, 2, 1},
                                             {&user, 3, 1}, {&user, 4, 1}, {&user, 5, 1},
                                             {&user, 0, 2}};
    EXPECT_EQ(calls, expectedCalls);
}

TEST(ProgressMeter, NoCallbackSameOutput)
{
    progressCallback = nullptr;
    const std::string line = run("Label", 100, 4, 4, 100);
    EXPECT_EQ(line.substr(0, line.find(',')), "Label: 0...25...50...75...100");
}

namespace {

// Milliseconds of a second clock (not slewed by time adjustments), to check the unit against.
double rawClockMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC_RAW, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

} // namespace

TEST(Timer, MillisecondsAdvanceMonotonically)
{
    EXPECT_GT(ticksPerMs, 0.0);
    // Read until 2 ms have passed, bracketing the readings with the second clock; a clock that
    // stalls ends the loop after its bound and fails instead of hanging.  However slowly the
    // machine runs, the second clock brackets the interval from outside and from inside.
    const double outerStart = rawClockMs();
    const double a = currentTimeMs();
    const double innerStart = rawClockMs();
    double b = a, last = a, innerEnd = innerStart;
    bool monotonic = true;
    for (long i = 0; i < 200000000L && b - a < 2.0; ++i) {
        innerEnd = rawClockMs();
        b = currentTimeMs();
        monotonic = monotonic && b >= last;
        last = b;
    }
    const double outerEnd = rawClockMs();
    EXPECT_TRUE(monotonic);
    ASSERT_GE(b - a, 2.0) << "the clock did not advance";
    // Within the rate error that clocks may have against each other (well under 0.1 %).
    EXPECT_LE(b - a, (outerEnd - outerStart) * 1.001 + 0.01);
    EXPECT_GE(b - a, (innerEnd - innerStart) * 0.999 - 0.01);
}
