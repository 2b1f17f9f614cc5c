#include "base/outline/ToneDistanceTable.h"

#include <algorithm>
#include <cmath>

namespace {

const float pi = 3.14159265358979323846f;
const float quarterPi = 0.78539816339744831f;
const float oneMinusQuarterPi = 0.21460183660255172f;
const float fourOverPi = 1.2732395447351628f;
const double inverseOneMinusQuarterPi = 4.659792366325487;

// Distances handed out stay finite, so products with a dot radius do too.
const float distanceLimit = 1.0e9f;

// A range bound as stored: NaN counts as 0, magnitudes are limited.
float usableDistance(float d)
{
    if (std::isnan(d))
        return 0.0f;
    return std::clamp(d, -distanceLimit, distanceLimit);
}

} // namespace

float ToneDistanceTable::coverage(float x)
{
    if (x >= 1.999999f)
        return pi / (2.0f * x);
    if (x < 1e-6f)
        return 1.0f;
    const float h = x / 2.0f;
    return (h * std::sqrt(1.0f - h * h) + std::asin(h)) / x;
}

ToneDistanceTable::ToneDistanceTable(int n, float minDistance, float maxDistance)
    : n(std::max(n, 1)), table(new float[std::size_t(std::max(n, 1)) + 1])
{
    setRange(minDistance, maxDistance);
    std::fill(table.get(), table.get() + this->n + 1, 0.0f);
    table[0] = 2.0f;

    // Trace the coverage curve from x = 2 towards 0 with a step that adapts to keep the coverage
    // change per step between a quarter and a half of one table interval.
    const float s = oneMinusQuarterPi / float(this->n);
    float x = 2.0f;
    float xPrev = 2.0f;
    float cPrev = quarterPi;
    float dx = -s * fourOverPi;
    float target = quarterPi + s;
    int k = 1;
    while (k < this->n) {
        const float c = coverage(x);
        if (c >= target) {
            const float f = c > cPrev ? (target - cPrev) / (c - cPrev) : 1.0f;
            table[k] = (1.0f - f) * xPrev + f * x;
            ++k;
            if (k >= this->n)
                break;
            target += s;
        }
        const float d = coverage(x + dx) - c;
        if (d > s / 2.0f)
            dx /= 2.0f;
        else if (d < s / 4.0f)
            dx *= 2.0f;
        xPrev = x;
        cPrev = c;
        x += dx;
        if (x < 0.0f)
            break;
    }
    // The rest of the table (the last entry at least) is distance 0: full coverage.
    std::fill(table.get() + k, table.get() + this->n + 1, 0.0f);
}

void ToneDistanceTable::setRange(float minDistance, float maxDistance)
{
    minDistance = usableDistance(minDistance);
    maxDistance = usableDistance(maxDistance);
    if (minDistance > maxDistance)
        std::swap(minDistance, maxDistance);
    this->minDistance = minDistance;
    this->maxDistance = maxDistance;
    maxTone = std::min(coverage(minDistance), 0.999999f);
    minTone = std::max(coverage(maxDistance), 1e-6f);
}

float ToneDistanceTable::distanceForTone(float tone) const
{
    if (std::isnan(tone) || tone <= minTone)
        return maxDistance;
    if (tone >= maxTone)
        return minDistance;
    if (tone > 0.7853991633974458f) {
        const float u =
            float((double(tone) - 0.7853981633974483) * inverseOneMinusQuarterPi * double(n));
        const int k = std::clamp(int(std::floor(u)), 0, n - 1);
        const float f = u - float(k);
        return (1.0f - f) * table[k] + f * table[k + 1];
    }
    return pi / (2.0f * tone);
}
