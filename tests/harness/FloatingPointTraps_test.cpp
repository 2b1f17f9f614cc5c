// The test main traps floating-point faults, and a masked scope gives them back as they were.
#include "FloatingPointTraps.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <fenv.h>

namespace {

const int faults = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

} // namespace

TEST(FloatingPointTraps, AreOnInTestsAndRestoredAfterAMaskedScope)
{
    EXPECT_EQ(fegetexcept() & faults, faults);
    {
        FloatingPointTrapsMasked masked;
        EXPECT_EQ(fegetexcept() & faults, 0);
        volatile double zero = 0.0;
        volatile double nan = zero / zero; // would stop the binary with the traps on
        EXPECT_NE(nan, nan);
    }
    EXPECT_EQ(fegetexcept() & faults, faults);
    EXPECT_EQ(std::fetestexcept(faults), 0); // the masked scope's flags are cleared
}

TEST(FloatingPointTrapsDeathTest, AFaultOutsideTheDriverStopsTheBinary)
{
    EXPECT_DEATH(
        {
            volatile double zero = 0.0;
            volatile double nan = zero / zero;
            (void)nan;
        },
        "");
}
