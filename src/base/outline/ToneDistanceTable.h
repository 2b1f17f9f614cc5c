#pragma once
// Converts a tone, the fraction of a band that a row of circular dots covers with ink, into the
// centre distance of those dots in units of their radius, limited to a distance range.
//
// Dots of radius 1 whose centres lie at distance x on a line cover
//   coverage(x) = pi / (2x)                           for x >= 2 (the dots do not overlap),
//   coverage(x) = (h sqrt(1 - h^2) + arcsin h) / x    with h = x / 2 below that,
// of the band of width 2 along the line: 1 at x = 0, pi/4 at x = 2.  Overlapping distances are
// read from a table traced once along the coverage curve; lighter tones use the exact inverse.
#include <memory>

class ToneDistanceTable {
public:
    // A table of n intervals for tones pi/4 .. 1, with the given distance range.
    ToneDistanceTable(int n, float minDistance, float maxDistance);
    ToneDistanceTable(const ToneDistanceTable&) = delete;
    ToneDistanceTable& operator=(const ToneDistanceTable&) = delete;

    // Stores the range, swapping reversed bounds; maxTone becomes coverage(minDistance) but at
    // most 0.999999, minTone coverage(maxDistance) but at least 1e-6.
    void setRange(float minDistance, float maxDistance);

    // The centre distance for a tone: maxDistance at or below minTone, minDistance at or above
    // maxTone, the table between pi/4 and maxTone, pi / (2 tone) below pi/4.
    float distanceForTone(float tone) const;

    // Ink coverage of dots at centre distance x.
    static float coverage(float x);

    int n;
    std::unique_ptr<float[]> table; // n + 1 distances: table[k] has coverage pi/4 + k (1 - pi/4) / n
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float minTone = 0.0f;
    float maxTone = 0.0f;
};
