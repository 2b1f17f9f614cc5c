// The frame-rate rule on a clock the test controls: a rate at most once per second of the clock,
// frames counted since the last update, the first frame updating at once.
#include "FrameRateCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(FrameRateCounter, UpdatesOnlyAfterMoreThanASecond)
{
    struct Frame {
        double time; // clock reading at the frame (both readings of an update alike)
        bool update; // a rate is given
        double rate; // the rate, when given
    };
    const std::vector<Frame> frames = {
        {100.0, true, 1.0 / 100.0}, // the last update starts at time 0
        {100.5, false, 0},
        {101.0, false, 0}, // exactly one second is not more than one
        {101.5, true, 3 / 1.5},
        {101.5, false, 0}, // a stalled clock never updates
        {101.5, false, 0},
        {103.5, true, 3 / 2.0},
        {99.0, false, 0}, // a clock set back waits until it passes the last update again
        {104.6, true, 2 / 1.1},
    };
    double now = 0.0;
    FrameRateCounter counter([&now] { return now; });
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.time);
        now = f.time;
        double rate = -1.0;
        EXPECT_EQ(counter.frame(rate), f.update);
        if (f.update)
            EXPECT_NEAR(rate, f.rate, 1e-12);
        else
            EXPECT_EQ(rate, -1.0);
    }
}

TEST(FrameRateCounter, DefaultClockIsTheTimeOfDay)
{
    // Seconds since 1970: far more than a second, so the first frame of a program updates.
    EXPECT_GT(FrameRateCounter::timeOfDay(), 1.0e9);
    double rate = -1.0;
    FrameRateCounter counter;
    EXPECT_TRUE(counter.frame(rate));
    EXPECT_TRUE(std::isfinite(rate));
}
