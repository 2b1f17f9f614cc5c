#pragma once
// The check a line modifier runs on the index list it is handed (from a scene file or an earlier
// node) before it sizes or reads anything by it.
//
// A well-formed list holds polylines of entries in [0, coordinate count), each ended by -1, the
// last one included.  Anything else is repaired into a copy:
// - an entry outside the coordinates (or below -1) is dropped together with the segments that
//   touch it, which splits its polyline; pieces left without a segment are dropped too, and one
//   message names the count;
// - empty polylines (a leading -1, two -1 in a row) are skipped and an unended last polyline is
//   ended.
// An aligned per-position array (the parameterization) is carried through the same repair.
#include <cstdint>
#include <vector>

class LineIndexCheck {
public:
    // Checks values[0..num) against coordCount coordinates.  parameterization, when not null,
    // holds num values aligned with the index positions.  `where` names the caller in the
    // message ("SoLinePurifier::doAction").
    void check(const char* where, const int32_t* values, int32_t num, int32_t coordCount,
               const float* parameterization = nullptr);

    // The list to work on: the incoming one when it was well formed, the repaired copy otherwise.
    const int32_t* values = nullptr;
    int32_t num = 0;
    const float* parameterization = nullptr; // aligned with values, null when none was given
    bool repaired = false;
    int32_t dropped = 0; // entries outside the coordinates

private:
    std::vector<int32_t> fixedIndices;
    std::vector<float> fixedParameterization;
};
