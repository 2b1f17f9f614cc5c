// The tone table: the traced distances against the coverage curve, every lookup branch, range
// order, the solid threshold, and lookups that must stay finite.
#include "base/outline/LineSettings.h"
#include "base/outline/ToneDistanceTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const double pi = 3.14159265358979323846;

} // namespace

TEST(ToneDistanceTable, TracedEntries)
{
    const ToneDistanceTable tones(40, 2.0f, 100.0f);
    ASSERT_EQ(tones.n, 40);
    const struct {
        int k;
        float distance;
    } cases[] = {{0, 2.0f},     {1, 1.9848f},  {5, 1.9130f},  {10, 1.8044f}, {20, 1.5214f},
                 {30, 1.1064f}, {35, 0.7924f}, {39, 0.3577f}, {40, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(tones.table[c.k], c.distance, 2e-4) << "entry " << c.k;
    // Every entry is filled, falls with k and has the coverage its index stands for.
    for (int k = 1; k <= 40; ++k) {
        EXPECT_LT(tones.table[k], tones.table[k - 1]) << k;
        if (k < 40) {
            EXPECT_NEAR(ToneDistanceTable::coverage(tones.table[k]),
                        pi / 4 + k * (1 - pi / 4) / 40, 2e-4)
                << k;
        }
    }
}

TEST(ToneDistanceTable, Coverage)
{
    EXPECT_FLOAT_EQ(ToneDistanceTable::coverage(2.0f), float(pi / 4));
    EXPECT_FLOAT_EQ(ToneDistanceTable::coverage(0.0f), 1.0f);
    for (float x : {2.5f, 4.0f, 10.0f, 100.0f})
        EXPECT_FLOAT_EQ(ToneDistanceTable::coverage(x), float(pi / (2 * x))) << x;
    // Overlapping dots: the union of unit discs at distance x covers its band by this much.
    for (double x : {0.5, 1.0, 1.5, 1.9}) {
        const double h = x / 2;
        EXPECT_NEAR(ToneDistanceTable::coverage(float(x)), (h * std::sqrt(1 - h * h) + std::asin(h)) / x,
                    1e-6)
            << x;
    }
}

TEST(ToneDistanceTable, DistanceForTone)
{
    const ToneDistanceTable tones(40, 2.0f, 100.0f);
    const struct {
        float tone;
        float distance;
        float tolerance;
    } cases[] = {
        {0.01f, 100.0f, 1e-4f},      // below coverage(100) = pi/200: the largest distance
        {0.02f, 78.5398f, 1e-3f},    // pi / (2 tone)
        {0.1f, 15.70796f, 1e-4f},
        {0.25f, float(2 * pi), 1e-5f},
        {0.5f, float(pi), 1e-5f},
        {float(pi / 4), 2.0f, 0.0f}, // the solid threshold and beyond: the smallest distance
        {0.9f, 2.0f, 0.0f},
        {1.0f, 2.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(tones.distanceForTone(c.tone), c.distance, c.tolerance) << c.tone;
    EXPECT_FLOAT_EQ(tones.maxTone, float(pi / 4));
    EXPECT_FLOAT_EQ(tones.minTone, float(pi / 200));
}

TEST(ToneDistanceTable, ReversedRangeAndTableLookups)
{
    ToneDistanceTable reversed(40, 0.0f, 0.0f);
    reversed.setRange(100.0f, 2.0f);
    const ToneDistanceTable ordered(40, 2.0f, 100.0f);
    EXPECT_EQ(reversed.minDistance, 2.0f);
    EXPECT_EQ(reversed.maxDistance, 100.0f);
    EXPECT_EQ(reversed.minTone, ordered.minTone);
    EXPECT_EQ(reversed.maxTone, ordered.maxTone);
    for (float tone = 0.0f; tone <= 1.0f; tone += 0.01f)
        EXPECT_EQ(reversed.distanceForTone(tone), ordered.distanceForTone(tone)) << tone;

    // Down to distance 0 the table answers: the coverage of the distance is the tone.
    const ToneDistanceTable full(40, 0.0f, 100.0f);
    EXPECT_FLOAT_EQ(full.maxTone, 0.999999f);
    for (float tone : {0.79f, 0.8f, 0.85f, 0.9f, 0.95f, 0.99f}) {
        const float d = full.distanceForTone(tone);
        EXPECT_LT(d, 2.0f) << tone;
        EXPECT_NEAR(ToneDistanceTable::coverage(d), tone, 1e-3) << tone;
    }
    EXPECT_EQ(full.distanceForTone(0.9999995f), 0.0f);
}

TEST(ToneDistanceTable, LookupsStayFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const ToneDistanceTable tones(40, 2.0f, 100.0f);
    EXPECT_EQ(tones.distanceForTone(nan), 100.0f);
    EXPECT_EQ(tones.distanceForTone(0.0f), 100.0f);
    EXPECT_EQ(tones.distanceForTone(-inf), 100.0f);
    EXPECT_EQ(tones.distanceForTone(inf), 2.0f);

    ToneDistanceTable odd(40, 2.0f, 100.0f);
    odd.setRange(nan, inf);
    EXPECT_TRUE(std::isfinite(odd.minDistance));
    EXPECT_TRUE(std::isfinite(odd.maxDistance));
    for (float tone : {0.0f, 1e-7f, 0.01f, 0.5f, 0.9f, 1.0f})
        EXPECT_TRUE(std::isfinite(odd.distanceForTone(tone))) << tone;
}

TEST(LineSettings, Construction)
{
    const LineSettings settings;
    EXPECT_EQ(settings.lineWidth, 20.0f);
    EXPECT_EQ(settings.maxWidth, 30.0f);
    EXPECT_TRUE(settings.rebalance);
    EXPECT_EQ(settings.tones.n, 40);
    EXPECT_EQ(settings.tones.minDistance, 0.0f);
    EXPECT_EQ(settings.tones.maxDistance, 100.0f);
}
