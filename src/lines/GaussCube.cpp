#include "lines/GaussCube.h"

#include "base/support/Warning.h"

#include <algorithm>
#include <cmath>

namespace {

const SbVec3f corner[8] = {SbVec3f(-1, 1, 1),  SbVec3f(1, 1, 1),   SbVec3f(1, 1, -1),
                           SbVec3f(-1, 1, -1), SbVec3f(-1, -1, 1), SbVec3f(1, -1, 1),
                           SbVec3f(1, -1, -1), SbVec3f(-1, -1, -1)};

// The twelve cube edges as corner pairs (first, second).
const int cubeEdge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 0}, {5, 1},
                             {6, 2}, {7, 3}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};

// The four cube edges that bound each face, in table order.
const int faceEdges[6][4] = {{0, 1, 2, 3},  {0, 4, 5, 8},  {1, 5, 6, 9},
                             {2, 6, 7, 10}, {3, 7, 4, 11}, {8, 9, 10, 11}};

// Crossings closer than this are one point (a plane through a cube corner).
const float sameCrossing = 1e-6f;

} // namespace

void GaussCube::cut(const SbVec3f& m, Segment segments[faces])
{
    SbVec3f crossing[12];
    bool crossed[12];
    for (int e = 0; e < 12; ++e) {
        const SbVec3f& p = corner[cubeEdge[e][0]];
        const SbVec3f& q = corner[cubeEdge[e][1]];
        const float denominator = m.dot(q - p);
        crossed[e] = false;
        if (denominator == 0.0f)
            continue;
        const float t = -m.dot(p) / denominator;
        if (t >= 0.0f && t <= 1.0f) {
            crossed[e] = true;
            crossing[e] = p + (q - p) * t;
        }
    }
    for (int f = 0; f < faces; ++f) {
        Segment& s = segments[f];
        s.empty = true;
        int found = 0;
        for (int i = 0; i < 4 && found < 2; ++i) {
            const int e = faceEdges[f][i];
            if (!crossed[e])
                continue;
            if (found == 0) {
                s.a = crossing[e];
                found = 1;
            } else if ((crossing[e] - s.a).length() > sameCrossing) {
                s.b = crossing[e];
                found = 2;
            }
        }
        s.empty = found < 2;
    }
}

void GaussCube::clip(Segment& segment, const SbVec3f& c)
{
    if (segment.empty)
        return;
    const float s0 = c.dot(segment.a), s1 = c.dot(segment.b);
    if (s0 >= 0.0f && s1 >= 0.0f)
        return;
    if (s0 <= 0.0f && s1 <= 0.0f) {
        segment.empty = true;
        return;
    }
    const SbVec3f d = segment.b - segment.a;
    const float t = -s0 / c.dot(d);
    const SbVec3f q = segment.a + d * t;
    if (s0 <= 0.0f)
        segment.a = q;
    else
        segment.b = q;
}

SbVec2f GaussCube::project(int face, const SbVec3f& p)
{
    switch (face) {
    case 0:
    case 5:
        return SbVec2f(p[0], p[2]);
    case 1:
    case 3:
        return SbVec2f(p[0], p[1]);
    case 2:
    case 4:
        return SbVec2f(p[1], p[2]);
    default:
        warn(nullptr, "Error: Cube has only 6 faces");
        return SbVec2f(0, 0);
    }
}

namespace {

int gridIndex(float coordinate)
{
    const float scaled = (coordinate + 1.0f) * GaussCube::cellScale;
    if (!(scaled >= 0.0f)) // also NaN
        return 0;
    return std::min(static_cast<int>(scaled), GaussCube::cellsPerSide - 1);
}

} // namespace

int GaussCube::row(const SbVec2f& p)
{
    return gridIndex(p[0]);
}

int GaussCube::column(const SbVec2f& p)
{
    return gridIndex(p[1]);
}

void GaussCube::cellWalk(const SbVec2f& from, const SbVec2f& to, std::vector<int>& cells)
{
    cells.clear();
    SbVec2f a = from, b = to;
    int r0 = row(a), c0 = column(a), r1 = row(b), c1 = column(b);
    if (r0 > r1) {
        std::swap(r0, r1);
        std::swap(c0, c1);
        std::swap(a, b);
    }
    if (r0 == r1) {
        for (int c = std::min(c0, c1); c <= std::max(c0, c1); ++c)
            cells.push_back(r0 * cellsPerSide + c);
        return;
    }
    if (c0 == c1) {
        for (int r = r0; r <= r1; ++r)
            cells.push_back(r * cellsPerSide + c0);
        return;
    }
    // Follow the line row by row: s is its scaled column at the current row's upper border.
    const double m = (double(b[1]) - a[1]) / (double(b[0]) - a[0]);
    double s = ((a[1] - a[0] * m) + (r0 / double(cellScale) - 1.0) * m + 1.0) * cellScale;
    const bool decreasing = c0 > c1;
    int col = c0;
    for (int r = r0; r <= r1; ++r) {
        s += m;
        int next = std::isfinite(s) ? static_cast<int>(std::max(-1e9, std::min(1e9, s))) : col;
        if (decreasing)
            next = std::max(next, 0);
        else
            next = std::min(next, cellsPerSide - 1);
        if (r == r1) // the segment ends in the end cell, not at the row's upper border
            next = decreasing ? std::max(next, c1) : std::min(next, c1);
        if (decreasing) {
            for (int c = col; c >= next; --c)
                cells.push_back(r * cellsPerSide + c);
        } else {
            for (int c = col; c <= next; ++c)
                cells.push_back(r * cellsPerSide + c);
        }
        col = next;
    }
}
