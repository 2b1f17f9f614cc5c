/*
 * Builds a uniform hash grid over the segments a StrokeCollider owns, so that the plane measures
 * can find candidates by position instead of flooding the half-edge model. The constructor bins
 * each segment by its bounding box in two passes, counting and then filling one flat array of
 * segment indices, in which each cell keeps an offset and a count. Segments whose box spans too
 * many cells are set aside and offered to every query. A query walks the cells of the box around
 * P, visits each segment once by a per-query stamp, and keeps the nearest plane crossing. That
 * answer stands only when examines shows the collider's flood would reach the same segment;
 * otherwise the collider's own search runs, and the two counters record which path answered.
 */
#include "base/streamlines/StrokeSegmentGrid.h"

#include "base/halfedge/HeTriangle.h"
#include "base/streamlines/StrokeCollider.h"
#include "base/support/Vec3Inline.h"

#include <algorithm>
#include <cmath>

namespace {

// A segment whose box would span more cells than this is kept in every query's list instead.
const std::int64_t mostCellsPerSegment = 512;

} // namespace

// The mask wraps negative coordinates: x = -1 gets the same key as x = 2^21 - 1. Cells sharing a
// key only add candidates, and planeDistance still filters each one.
std::int64_t StrokeSegmentGrid::keyOf(std::int64_t x, std::int64_t y, std::int64_t z)
{
    // 21 bits a coordinate: cells beyond a million a side share keys, which only adds candidates.
    const std::int64_t m = (std::int64_t(1) << 21) - 1;
    return ((x & m) << 42) | ((y & m) << 21) | (z & m);
}

std::int64_t StrokeSegmentGrid::cellOf(float x) const
{
    // Floor, not truncation, so with size 1 the coordinate -0.5 falls in cell -1 rather than 0.
    // The clamp keeps the conversion to int64 in range for huge coordinates.
    const double c = std::floor(double(x) / double(size));
    return std::int64_t(std::max(-1e15, std::min(1e15, c)));
}

StrokeSegmentGrid::StrokeSegmentGrid(const StrokeCollider& strokes, float cellSize)
    : strokes(strokes), size(std::isfinite(cellSize) && cellSize > 0.0f ? cellSize : 1.0f)
{
    const std::vector<StrokeCollider::Segment*>& segments = strokes.ownedSegments;
    // Every cell that a segment's box touches lists it: counted first, then filled.
    const auto forCells = [&](const StrokeCollider::Segment& s, auto&& f) {
        std::int64_t lo[3], hi[3];
        for (int c = 0; c < 3; ++c) {
            lo[c] = cellOf(std::min(s.p0[c], s.p1[c]));
            hi[c] = cellOf(std::max(s.p0[c], s.p1[c]));
        }
        // With size 1, a segment from (0,0,0) to (2.5,0.5,0) spans cells 0..2 by 0..0 by 0..0,
        // which is 3 cells, far below the limit.
        if ((hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1) > mostCellsPerSegment)
            return false;
        for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
            for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
                for (std::int64_t z = lo[2]; z <= hi[2]; ++z)
                    f(keyOf(x, y, z));
        return true;
    };
    cells.reserve(segments.size() * 2);
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (!forCells(*segments[i], [&](std::int64_t key) { ++cells[key].count; }))
            large.push_back(std::uint32_t(i));
    // A prefix sum turns the counts into offsets: counts 3 and 2 give begins 0 and 3. Each count
    // is reset so that the fill pass can use it as a cursor.
    std::uint32_t next = 0;
    for (auto& entry : cells) {
        entry.second.begin = next;
        next += entry.second.count;
        entry.second.count = 0;
    }
    entries.resize(next);
    for (std::size_t i = 0; i < segments.size(); ++i)
        forCells(*segments[i], [&](std::int64_t key) {
            Cell& cell = cells[key];
            entries[cell.begin + cell.count++] = std::uint32_t(i);
        });
    // One stamp per segment, indexed like ownedSegments at construction, so the grid holds those
    // indices and not the segments themselves.
    seen.assign(segments.size(), 0u);
}

template <class Visit>
void StrokeSegmentGrid::around(const SbVec3f& P, float reach, Visit visit)
{
    // Wrapping to 0 would match the zeroed stamps, so every stamp is cleared first.
    if (++query == 0) {
        std::fill(seen.begin(), seen.end(), 0u);
        query = 1;
    }
    const auto once = [&](std::uint32_t i) {
        if (seen[i] != query) {
            seen[i] = query;
            visit(i);
        }
    };
    std::int64_t lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
        lo[c] = cellOf(P[c] - reach);
        hi[c] = cellOf(P[c] + reach);
    }
    for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
        for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
            for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
                const auto found = cells.find(keyOf(x, y, z));
                if (found == cells.end())
                    continue;
                const Cell& cell = found->second;
                for (std::uint32_t e = cell.begin; e < cell.begin + cell.count; ++e)
                    once(entries[e]);
            }
    for (const std::uint32_t i : large)
        once(i);
}

float StrokeSegmentGrid::nearestDistancePlane(const HeTriangle* T, const SbVec3f& P, const SbVec3f& t, float r,
                                              int32_t k)
{
    if (!T)
        return r;
    // The nearest crossing among the segments of earlier strokes in the cells around P.
    float best = r;
    const StrokeCollider::Segment* nearest = nullptr;
    const float eps = strokes.tolerance();
    // A crossing may lie up to eps beyond a segment's end, so a segment whose crossing lies within
    // r of P has its box within r + eps of P.
    around(P, r + eps, [&](std::uint32_t i) {
        const StrokeCollider::Segment& s = *strokes.ownedSegments[i];
        float d;
        SbVec3f w;
        if (s.strokeId < k && StrokeCollider::planeDistance(s, P, t, eps, d, w) && d < best) {
            best = d;
            nearest = &s;
        }
    });
    // None within r: nor can the collider's search find one.  Otherwise it is the collider's
    // result if the collider's search examines it.
    if (!nearest || strokes.examines(T, P, r, nearest, searchBudget)) {
        ++answeredByGrid;
        return best;
    }
    ++answeredBySearch;
    return strokes.nearestDistancePlane(T, P, t, r, k);
}

float StrokeSegmentGrid::nearestDistancePlaneAverage(const HeTriangle* T, const SbVec3f& P, const SbVec3f& t,
                                                     float r, int32_t k)
{
    if (!T)
        return r;
    float left = r, right = r;
    const StrokeCollider::Segment* nearestLeft = nullptr;
    const StrokeCollider::Segment* nearestRight = nullptr;
    const SbVec3f side = vec3::cross(t, T->normal);
    const float eps = strokes.tolerance();
    around(P, r + eps, [&](std::uint32_t i) {
        const StrokeCollider::Segment& s = *strokes.ownedSegments[i];
        float d;
        SbVec3f w;
        if (s.strokeId == k || !StrokeCollider::planeDistance(s, P, t, eps, d, w))
            return;
        const bool onLeft = side.dot(w) < 0.0f;
        float& nearest = onLeft ? left : right;
        if (d < nearest) {
            nearest = d;
            (onLeft ? nearestLeft : nearestRight) = &s;
        }
    });
    // Both sides' nearest segments must be ones the collider's flood examines within the budget. A
    // side with no candidate keeps r in either path.
    if ((!nearestLeft || strokes.examines(T, P, r, nearestLeft, searchBudget)) &&
        (!nearestRight || strokes.examines(T, P, r, nearestRight, searchBudget))) {
        ++answeredByGrid;
        return (right + left) * 0.5f;
    }
    ++answeredBySearch;
    return strokes.nearestDistancePlaneAverage(T, P, t, r, k);
}
