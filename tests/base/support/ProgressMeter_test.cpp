#include "base/support/ProgressMeter.h"
#include "base/support/Timer.h"

#include "CaptureStdout.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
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

TEST(ProgressMeter, NoCallbackSameOutput)
{
    progressCallback = nullptr;
    const std::string line = run("Label", 100, 4, 4, 100);
    EXPECT_EQ(line.substr(0, line.find(',')), "Label: 0...25...50...75...100");
}

TEST(Timer, MillisecondsAdvanceMonotonically)
{
    EXPECT_GT(ticksPerMs, 0.0);
    const double a = currentTimeMs();
    double b = a;
    while (b - a < 2.0)
        b = currentTimeMs();
    EXPECT_GE(b - a, 2.0);
    EXPECT_LT(b - a, 1000.0);
}
