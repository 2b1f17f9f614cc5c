// Test entry of the converter's tests: the C locale and floating-point traps, as in every test
// binary; the converter needs no scene database.
#include "FloatingPointTraps.h"

#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    trapFloatingPointFaults();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
