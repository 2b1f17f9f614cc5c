#include "lines/LineIndexCheck.h"

#include "base/support/Warning.h"

namespace {

bool inside(int32_t entry, int32_t coordCount)
{
    return entry >= 0 && entry < coordCount;
}

} // namespace

void LineIndexCheck::check(const char* where, const int32_t* in, int32_t count, int32_t coordCount,
                           const float* param)
{
    values = in;
    num = count > 0 && in ? count : 0;
    parameterization = param;
    repaired = false;
    dropped = 0;

    // Most lists are well formed: find out in one pass without copying.
    bool wellFormed = true;
    bool atStart = true; // at the start of a polyline
    for (int32_t i = 0; i < num; ++i) {
        const int32_t entry = in[i];
        if (entry == -1) {
            wellFormed = wellFormed && !atStart;
            atStart = true;
        } else {
            if (!inside(entry, coordCount)) {
                wellFormed = false;
                ++dropped;
            }
            atStart = false;
        }
    }
    if (wellFormed && atStart)
        return;

    // Copy polyline by polyline, splitting at entries outside the coordinates.
    fixedIndices.clear();
    fixedParameterization.clear();
    auto emitRun = [&](int32_t from, int32_t to) { // positions [from, to), all inside
        for (int32_t i = from; i < to; ++i) {
            fixedIndices.push_back(in[i]);
            if (param)
                fixedParameterization.push_back(param[i]);
        }
        fixedIndices.push_back(-1);
        if (param)
            fixedParameterization.push_back(-1.0f);
    };
    int32_t start = 0;
    while (start < num) {
        int32_t end = start;
        bool bad = false;
        while (end < num && in[end] != -1) {
            bad = bad || !inside(in[end], coordCount);
            ++end;
        }
        if (end > start) {
            if (!bad) {
                emitRun(start, end); // a one-vertex polyline stays what it was
            } else {
                // Keep the pieces that still hold a segment.
                int32_t run = start;
                for (int32_t i = start; i <= end; ++i) {
                    if (i == end || !inside(in[i], coordCount)) {
                        if (i - run >= 2)
                            emitRun(run, i);
                        run = i + 1;
                    }
                }
            }
        }
        start = end + 1;
    }
    if (dropped > 0)
        warn(where, "%d %s outside the %d coordinates dropped with %s segments", int(dropped),
             dropped == 1 ? "index" : "indices", int(coordCount), dropped == 1 ? "its" : "their");

    values = fixedIndices.data();
    num = int32_t(fixedIndices.size());
    parameterization = param ? fixedParameterization.data() : nullptr;
    repaired = true;
}
