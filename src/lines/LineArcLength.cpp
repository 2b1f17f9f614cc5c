#include "lines/LineArcLength.h"

#include "lines/ScreenProjector.h"

#include <Inventor/elements/SoCoordinateElement.h>

#include <vector>

void lineArcLength(SoState* state, const SoCoordinateElement* coords, const int32_t* indices,
                   int32_t num, bool separators, std::vector<float>& out)
{
    const ScreenProjector projector(state);
    const int32_t coordCount = coords->getNum();
    auto inside = [&](int32_t entry) { return entry >= 0 && entry < coordCount; };

    // Count the values.
    int32_t count = 0;
    for (int32_t i = 0; i < num; ++i)
        if (separators || indices[i] != -1)
            ++count;
    out.resize(size_t(count));
    float* values = out.data();

    // Screen length of the segment that leaves each position (0 where an end has no position or
    // the polyline ends there).
    std::vector<float> leaving(size_t(num), 0.0f);
    std::vector<SbVec2f> screen(static_cast<size_t>(num));
    for (int32_t i = 0; i < num; ++i)
        if (inside(indices[i]))
            screen[size_t(i)] = projector.project(coords->get3(indices[i]));
    for (int32_t i = 0; i + 1 < num; ++i)
        if (inside(indices[i]) && inside(indices[i + 1]))
            leaving[size_t(i)] = (screen[size_t(i + 1)] - screen[size_t(i)]).length();

    int32_t written = 0;
    for (int32_t start = 0; start < num;) {
        int32_t end = start;
        while (end < num && indices[end] != -1)
            ++end;

        // Measure the polyline [start, end): the same sum, in the same order, as the walk below,
        // so its last vertex gets exactly 1.
        float length = 0.0f;
        for (int32_t i = start; i + 1 < end; ++i)
            length += leaving[size_t(i)];

        // Walk it.
        float walked = 0.0f;
        for (int32_t i = start; i < end; ++i) {
            values[written++] = length > 0.0f ? walked / length : 0.0f;
            if (i + 1 < end)
                walked += leaving[size_t(i)];
        }

        // The separator.
        if (end < num && separators)
            values[written++] = -1.0f;
        start = end + 1;
    }
}
