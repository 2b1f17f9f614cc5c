// The input signature: a pass reports a change exactly when its bytes differ from the previous
// pass's, whatever the place of the difference (first byte, last byte, a missing or extra
// tail), and counts keep differently split arrays apart.
#include "base/support/InputSignature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// One pass over a count and its values.
bool pass(InputSignature& s, const std::vector<float>& values, int tag = 0)
{
    s.begin();
    s.add(tag);
    s.addArray(values.data(), std::ptrdiff_t(values.size()));
    return s.end();
}

} // namespace

TEST(InputSignature, ReportsExactlyTheChangedPasses)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> base = {1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        const char* name;
        std::vector<float> values;
        int tag;
        bool changed;
    } passes[] = {
        {"first pass", base, 0, true},
        {"the same", base, 0, false},
        {"the same again", base, 0, false},
        {"first value", {9, 2, 3, 4, 5, 6, 7, 8}, 0, true},
        {"back", base, 0, true},
        {"last value", {1, 2, 3, 4, 5, 6, 7, 9}, 0, true},
        {"shorter", {1, 2, 3, 4, 5, 6, 7}, 0, true},
        {"shorter, the same", {1, 2, 3, 4, 5, 6, 7}, 0, false},
        {"longer", base, 0, true},
        {"the tag before the array", base, 1, true},
        {"-0 is not +0", {1, 2, 3, 4, 5, 6, 7, -0.0f}, 1, true},
        {"NaN", {1, 2, 3, 4, 5, 6, 7, nan}, 1, true},
        {"the same NaN", {1, 2, 3, 4, 5, 6, 7, nan}, 1, false},
        {"empty", {}, 1, true},
        {"empty again", {}, 1, false},
    };
    InputSignature s;
    for (const auto& p : passes)
        EXPECT_EQ(pass(s, p.values, p.tag), p.changed) << p.name;
    s.clear();
    EXPECT_TRUE(pass(s, {}, 1)) << "after clear";
}

TEST(InputSignature, CountsSeparateArraySplits)
{
    // {1, 2} {3} and {1} {2, 3} hold the same bytes; their counts differ.
    const float values[] = {1, 2, 3};
    InputSignature s;
    auto twoArrays = [&](int firstCount) {
        s.begin();
        s.addArray(values, firstCount);
        s.addArray(values + firstCount, 3 - firstCount);
        return s.end();
    };
    EXPECT_TRUE(twoArrays(2));
    EXPECT_FALSE(twoArrays(2));
    EXPECT_TRUE(twoArrays(1));
    // A null array counts as empty, whatever count comes with it.
    s.begin();
    s.addArray(static_cast<const float*>(nullptr), 5);
    EXPECT_TRUE(s.end());
    s.begin();
    s.addArray(values, 0);
    EXPECT_FALSE(s.end());
}
