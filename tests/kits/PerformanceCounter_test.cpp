// The performance counter's replaceable source: a replacement is what the counter and the
// millisecond clock read, the steady clock comes back when the replacement is taken away, and
// the previous source is handed back for the caller to restore.
#include "base/support/Timer.h"
#include "kits/PerformanceCounter.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(PerformanceCounter, SourceCanBeReplacedAndRestored)
{
    const std::int64_t frequency = kits::performanceFrequency();
    ASSERT_GT(frequency, 0);
    const std::int64_t before = kits::performanceCounter();

    std::int64_t ticks = 5 * frequency; // five seconds
    kits::PerformanceCounterSource previous =
        kits::setPerformanceCounterSource([&] { return ticks; });
    EXPECT_FALSE(previous) << "the steady clock was in place";
    EXPECT_EQ(kits::performanceCounter(), 5 * frequency);
    EXPECT_DOUBLE_EQ(currentTimeMs(), 5000.0);
    ticks += frequency / 1000;
    EXPECT_DOUBLE_EQ(currentTimeMs(), 5001.0);
    EXPECT_EQ(kits::performanceFrequency(), frequency) << "the frequency stays";

    // A second replacement hands the first back.
    kits::PerformanceCounterSource first =
        kits::setPerformanceCounterSource([] { return std::int64_t(42); });
    ASSERT_TRUE(first);
    EXPECT_EQ(kits::performanceCounter(), 42);
    EXPECT_EQ(first(), ticks);

    // The empty source restores the steady clock, which does not go back.
    kits::setPerformanceCounterSource(std::move(previous));
    const std::int64_t after = kits::performanceCounter();
    EXPECT_GE(after, before);
    EXPECT_GE(kits::performanceCounter(), after);
}
