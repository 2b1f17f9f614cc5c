#include "base/outline/StrokeRecordList.h"

#include "base/outline/LineSettings.h"
#include "base/outline/StrokeLineSet.h"
#include "base/outline/StrokeProjection.h"

#include <algorithm>
#include <cmath>

namespace {

// Half widths stay within this many pixels, so their squares and differences stay finite.
const float widthLimit = 1.0e7f;

// One entry of the index list as the walk sees it.
struct Entry {
    bool vertex = false; // false: the polyline ends here
    SbVec3f position;    // the record position
    SbVec2f screen;
    float halfWidth = 0.0f;
    float density = 1.0f;
};

float finiteOr(float v, float fallback)
{
    return std::isfinite(v) ? v : fallback;
}

// Half the line width times a thickness, at most halfMax, always finite: NaN counts as 0 and
// infinite or huge products as the width limit.  No operation on a NaN or an overflow occurs.
float scaledHalfWidth(float lineWidth, float thickness, float halfMax)
{
    if (std::isnan(thickness))
        return 0.0f;
    double w = 0.0;
    if (std::isinf(thickness))
        w = lineWidth == 0.0f ? 0.0 : ((thickness > 0.0f) == (lineWidth > 0.0f) ? 1.0 : -1.0) *
                                          double(widthLimit);
    else
        w = 0.5 * double(lineWidth) * double(thickness);
    w = std::clamp(w, -double(widthLimit), double(widthLimit));
    return float(std::min(w, double(halfMax)));
}

SbVec3f lerp(const SbVec3f& a, const SbVec3f& b, float t)
{
    return a + (b - a) * t;
}

// A record inserted at fraction t of the segment that starts at `from`.
struct Insert {
    float t;
    float halfWidth;
    float density;
};

} // namespace

StrokeRecordList::StrokeRecordList(StrokeVertexPool& pool) : pool(pool) {}

StrokeRecordList::~StrokeRecordList()
{
    clear();
}

void StrokeRecordList::clear()
{
    for (StrokeVertex* record : list)
        if (record)
            pool.release(record);
    list.clear();
}

void StrokeRecordList::build(const StrokeLineSet& lines, const StrokeProjection& projection,
                             const LineSettings& settings, Positions positions)
{
    clear();
    const int32_t numIndices = lines.indices ? std::max(lines.numIndices, 0) : 0;
    int32_t lineVertices = 0;
    for (int32_t i = 0; i < numIndices; ++i)
        lineVertices += lines.indices[i] != -1;
    // Per-vertex values that do not cover every line vertex describe another line set.
    const bool haveThickness = lines.thickness && lines.numThickness >= lineVertices;
    const bool haveDensity = lines.density && lines.numDensity >= lineVertices;
    const float threshold = settings.tones.maxTone;
    const float lineWidth = std::clamp(finiteOr(settings.lineWidth, 0.0f), -widthLimit, widthLimit);
    const float halfMax = std::isnan(settings.maxWidth) ? widthLimit : 0.5f * settings.maxWidth;
    const float tolerance = finiteOr(settings.tolerance, 0.0f);

    // Read every entry: position, screen position, half width and density.
    std::vector<Entry> entries(std::size_t(numIndices) + 1);
    int32_t k = 0; // the line vertex
    for (int32_t i = 0; i < numIndices; ++i) {
        const int32_t index = lines.indices[i];
        if (index == -1)
            continue;
        const int32_t vertex = k++;
        Entry& e = entries[std::size_t(i)];
        float depth;
        if (index < 0 || index >= lines.numCoords || !lines.coords ||
            !projection.project(lines.coords[index], e.screen, depth))
            continue; // breaks the polyline
        e.vertex = true;
        e.position = positions == WORLD_POSITIONS ? lines.coords[index]
                                                  : SbVec3f(e.screen[0], e.screen[1], 0.0f);
        e.halfWidth = haveThickness ? scaledHalfWidth(lineWidth, lines.thickness[vertex], halfMax)
                                    : 0.5f * lineWidth;
        if (haveDensity) {
            const float d = lines.density[vertex];
            e.density = std::isnan(d) ? 0.0f : std::clamp(d, 0.0f, 1.0f);
        }
    }
    // entries[numIndices] ends an index list whose last polyline lacks its -1.

    auto newRecord = [&](const Entry& e) {
        StrokeVertex* r = pool.alloc();
        r->position = e.position;
        r->direction.setValue(0.0f, 0.0f);
        r->leftNormal.setValue(1.0f, 0.0f);
        r->rightNormal.setValue(1.0f, 0.0f);
        r->leftAngle = r->rightAngle = 0.0f;
        r->halfWidth = e.halfWidth;
        r->length = 0.0f;
        r->density = e.density;
        r->screen = e.screen;
        return r;
    };

    // A closing -1 is the end of the list itself, which gets its null below.
    const int32_t m = numIndices > 0 && lines.indices[numIndices - 1] == -1 ? numIndices - 1
                                                                           : numIndices;
    int32_t i = 0;
    while (i < m) {
        if (!entries[std::size_t(i)].vertex) {
            list.push_back(nullptr);
            ++i;
            continue;
        }
        const Entry& start = entries[std::size_t(i)];
        StrokeVertex* current = newRecord(start);
        int32_t j = i + 1;
        for (;;) {
            const Entry& next = entries[std::size_t(j)];
            if (!next.vertex) {
                // The polyline ends with this record.
                list.push_back(current);
                break;
            }
            const SbVec2f d = next.screen - start.screen;
            const float dd = d.dot(d);
            const float w = current->halfWidth, wn = next.halfWidth, dw = w - wn;
            const float dn = next.density;

            // Merge a vertex too near with about the same width and density.
            if (dd < tolerance && 2.0f * std::fabs(dw) < tolerance &&
                std::fabs(current->density - dn) < 0.02f) {
                ++j;
                continue;
            }

            // One disc contains the other: the polyline breaks here.
            if (dw * dw + 1e-6f > dd) {
                list.push_back(current);
                list.push_back(nullptr);
                break;
            }

            // The segment and the outer tangents to the next disc.
            const float length = std::sqrt(dd);
            const float theta = std::atan2(d[1], d[0]);
            const float alpha = std::acos(std::clamp(dw / length, -1.0f, 1.0f));
            current->direction = d;
            current->length = length;
            current->leftAngle = theta + alpha;
            current->rightAngle = theta - alpha;
            current->leftNormal.setValue(std::cos(current->leftAngle),
                                         std::sin(current->leftAngle));
            current->rightNormal.setValue(std::cos(current->rightAngle),
                                          std::sin(current->rightAngle));

            // Records inserted where the width crosses zero and where the density crosses the
            // solid threshold, in their order along the segment.
            Insert inserts[2];
            int numInserts = 0;
            const bool rising = w < 0.0f && wn >= 1e-6f;
            const bool falling = w >= 1e-6f && wn < 0.0f;
            const bool signChange = haveThickness && (rising || falling);
            float f = 0.0f;
            if (signChange) {
                f = w / (w - wn);
                if (f > 1e-6f && f < 0.999999f)
                    inserts[numInserts++] = {f, 0.0f, current->density + f * (dn - current->density)};
            }
            const float c = current->density;
            if ((c >= threshold && dn + 1e-6f < threshold) ||
                (c + 1e-6f < threshold && dn >= threshold)) {
                const float g = (threshold - c) / (dn - c);
                // Where the width changes sign, only on the side where the stroke is visible.
                const bool visible = !signChange || (rising ? g > f : g < f);
                if (g > 1e-6f && g < 0.999999f && visible)
                    inserts[numInserts++] = {g, w - g * dw, threshold + 1e-6f};
            }
            if (numInserts == 2 && inserts[1].t < inserts[0].t)
                std::swap(inserts[0], inserts[1]);

            StrokeVertex* previous = current;
            float previousT = 0.0f;
            for (int n = 0; n < numInserts; ++n) {
                const Insert& in = inserts[n];
                StrokeVertex* r = pool.alloc();
                *r = *current;
                r->position = lerp(current->position, next.position, in.t);
                r->screen = start.screen + d * in.t;
                r->halfWidth = in.halfWidth;
                r->density = in.density;
                previous->direction = d * (in.t - previousT);
                previous->length = length * (in.t - previousT);
                list.push_back(previous);
                previous = r;
                previousT = in.t;
            }
            previous->direction = d * (1.0f - previousT);
            previous->length = length * (1.0f - previousT);
            list.push_back(previous);
            break;
        }
        i = j;
    }
    list.push_back(nullptr);
}
