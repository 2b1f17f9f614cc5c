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

GaussCube::Line GaussCube::viewLine(int face, const SbVec3f& d)
{
    Line line;
    switch (face) {
    case 0:
        line = {d[0], d[2], d[1]};
        break;
    case 1:
        line = {d[0], d[1], d[2]};
        break;
    case 2:
        line = {d[1], d[2], d[0]};
        break;
    case 3:
        line = {d[0], d[1], -d[2]};
        break;
    case 4:
        line = {d[1], d[2], -d[0]};
        break;
    case 5:
        line = {d[0], d[2], -d[1]};
        break;
    default:
        warn(nullptr, "Error: Cube has only 6 faces");
        break;
    }
    return line;
}

bool GaussCube::lineMeetsFace(const Line& line, float margin)
{
    const double spread = std::fabs(double(line.du)) + std::fabs(double(line.dv));
    return double(line.c) - spread <= margin && double(line.c) + spread >= -margin;
}

namespace {

// Points a little outside the square (rounding) still count, in the border cells.
const double domain = 1.001;

// The u interval of grid row r; the first and last rows also take what lies beyond the square.
void rowRange(int r, double& lo, double& hi)
{
    const double scale = GaussCube::cellScale;
    lo = r == 0 ? -domain : r / scale - 1.0;
    hi = r >= GaussCube::cellsPerSide - 2 ? domain : (r + 1) / scale - 1.0;
    if (r == GaussCube::cellsPerSide - 1)
        lo = 1.0; // the last row holds only u = 1 (and what rounding puts beyond)
}

int gridIndexOf(double coordinate)
{
    const double scaled = (coordinate + 1.0) * GaussCube::cellScale;
    if (!(scaled >= 0.0))
        return 0;
    return scaled >= GaussCube::cellsPerSide - 1 ? GaussCube::cellsPerSide - 1 : int(scaled);
}

void emitRow(int r, double vLo, double vHi, double margin, bool descending, std::vector<int>& cells)
{
    const int c0 = gridIndexOf(vLo - margin), c1 = gridIndexOf(vHi + margin);
    if (descending) {
        for (int c = c1; c >= c0; --c)
            cells.push_back(r * GaussCube::cellsPerSide + c);
    } else {
        for (int c = c0; c <= c1; ++c)
            cells.push_back(r * GaussCube::cellsPerSide + c);
    }
}

} // namespace

void GaussCube::lineCells(const Line& line, float margin, float cellMargin, std::vector<int>& cells)
{
    cells.clear();
    const double du = line.du, dv = line.dv, c = line.c, m = margin, cm = cellMargin;
    const bool descending = du * dv > 0.0; // v falls as u grows along the line
    for (int r = 0; r < cellsPerSide; ++r) {
        double lo, hi;
        rowRange(r, lo, hi);
        lo -= cm;
        hi += cm;
        double vLo, vHi;
        if (std::fabs(dv) > 1e-20) {
            // v on the band's two edges at both ends of the row's u interval.
            const double v[4] = {(-c - du * lo - m) / dv, (-c - du * lo + m) / dv,
                                 (-c - du * hi - m) / dv, (-c - du * hi + m) / dv};
            vLo = std::min({v[0], v[1], v[2], v[3]});
            vHi = std::max({v[0], v[1], v[2], v[3]});
            vLo = std::max(vLo, -domain);
            vHi = std::min(vHi, domain);
            if (vLo > vHi)
                continue;
        } else {
            // A band of constant u: the whole row, or nothing.
            const double s0 = du * lo + c, s1 = du * hi + c;
            if (std::min(s0, s1) > m || std::max(s0, s1) < -m)
                continue;
            vLo = -domain;
            vHi = domain;
        }
        emitRow(r, vLo, vHi, cm, descending, cells);
    }
}

void GaussCube::segmentCells(const SbVec2f& from, const SbVec2f& to, float margin,
                             std::vector<int>& cells)
{
    cells.clear();
    const double au = from[0], av = from[1], bu = to[0], bv = to[1], m = margin;
    const double uMin = std::min(au, bu), uMax = std::max(au, bu);
    const int r0 = gridIndexOf(uMin - m), r1 = gridIndexOf(uMax + m);
    const double eu = bu - au, ev = bv - av;
    const bool descending = r0 != r1 && eu * ev < 0.0;
    for (int r = r0; r <= r1; ++r) {
        double lo, hi;
        rowRange(r, lo, hi);
        lo = std::max(lo - m, uMin);
        hi = std::min(hi + m, uMax);
        if (lo > hi)
            continue;
        double vLo = std::min(av, bv), vHi = std::max(av, bv);
        if (std::fabs(eu) > 1e-12) {
            const double t0 = std::max(0.0, std::min(1.0, (lo - au) / eu));
            const double t1 = std::max(0.0, std::min(1.0, (hi - au) / eu));
            const double v0 = av + ev * t0, v1 = av + ev * t1;
            vLo = std::min(v0, v1);
            vHi = std::max(v0, v1);
        }
        emitRow(r, vLo, vHi, m, descending, cells);
    }
}

namespace {

// The cube face a direction points at: the largest coordinate, ties to y, then z.
int dominantFace(const double p[3])
{
    const double ax = std::fabs(p[0]), ay = std::fabs(p[1]), az = std::fabs(p[2]);
    if (ay >= ax && ay >= az)
        return p[1] > 0 ? 0 : 5;
    if (az >= ax)
        return p[2] > 0 ? 1 : 3;
    return p[0] > 0 ? 2 : 4;
}

SbVec2f faceCoordinates(int face, const double p[3])
{
    switch (face) {
    case 0:
    case 5: {
        const double s = 1.0 / std::fabs(p[1]);
        return SbVec2f(float(p[0] * s), float(p[2] * s));
    }
    case 1:
    case 3: {
        const double s = 1.0 / std::fabs(p[2]);
        return SbVec2f(float(p[0] * s), float(p[1] * s));
    }
    default: {
        const double s = 1.0 / std::fabs(p[0]);
        return SbVec2f(float(p[1] * s), float(p[2] * s));
    }
    }
}

} // namespace

bool GaussCube::arcPieces(const SbVec3f& nA, const SbVec3f& nB, std::vector<ArcPiece>& pieces)
{
    pieces.clear();
    double a[3] = {nA[0], nA[1], nA[2]}, b[3] = {nB[0], nB[1], nB[2]};
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    if (!(la > 1e-12) || !(lb > 1e-12) || !std::isfinite(la) || !std::isfinite(lb))
        return false;
    for (int i = 0; i < 3; ++i) {
        a[i] /= la;
        b[i] /= lb;
    }
    const double mid = std::sqrt((a[0] + b[0]) * (a[0] + b[0]) + (a[1] + b[1]) * (a[1] + b[1]) +
                                 (a[2] + b[2]) * (a[2] + b[2]));
    if (!(mid > 1e-3))
        return false; // the chord passes (almost) through the centre
    // The chord p(t) = a + (b - a) t changes cube face only where two coordinates are equal in
    // size: p_i = p_j or p_i = -p_j.
    double breaks[8];
    int count = 0;
    breaks[count++] = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            for (double sign : {1.0, -1.0}) {
                const double f0 = a[i] - sign * a[j], f1 = b[i] - sign * b[j];
                if ((f0 < 0.0 && f1 > 0.0) || (f0 > 0.0 && f1 < 0.0)) {
                    const double t = f0 / (f0 - f1);
                    if (t > 0.0 && t < 1.0)
                        breaks[count++] = t;
                }
            }
    breaks[count++] = 1.0;
    for (int i = 2; i < count - 1; ++i) // a handful of values: insertion sort
        for (int j = i; j > 1 && breaks[j] < breaks[j - 1]; --j)
            std::swap(breaks[j], breaks[j - 1]);
    auto at = [&](double t, double p[3]) {
        for (int i = 0; i < 3; ++i)
            p[i] = a[i] + (b[i] - a[i]) * t;
    };
    // Where the arc runs along a cube edge (two coordinates equally largest all the way), the
    // piece goes on both faces, as a cut of the cube files it.
    int pieceOf[faces] = {-1, -1, -1, -1, -1, -1};
    auto extend = [&](int face, const double p0[3], const double p1[3]) {
        const SbVec2f u1 = faceCoordinates(face, p1);
        if (pieceOf[face] >= 0) {
            pieces[pieceOf[face]].b = u1;
            return;
        }
        pieceOf[face] = int(pieces.size());
        pieces.push_back({face, faceCoordinates(face, p0), u1});
    };
    for (int k = 0; k + 1 < count; ++k) {
        const double t0 = breaks[k], t1 = breaks[k + 1];
        if (t1 <= t0 && count > 2)
            continue;
        double p0[3], p1[3], pm[3];
        at(t0, p0);
        at(t1, p1);
        at((t0 + t1) / 2, pm);
        const int face = dominantFace(pm);
        extend(face, p0, p1);
        // The runner-up coordinate, when it is as large: the face on the other side of the edge.
        const int axis = face == 0 || face == 5 ? 1 : (face == 1 || face == 3 ? 2 : 0);
        const double largest = std::fabs(pm[axis]);
        for (int other = 0; other < 3; ++other) {
            if (other == axis || !(std::fabs(pm[other]) >= largest * (1.0 - 1e-6)))
                continue;
            const int second = other == 1 ? (pm[1] > 0 ? 0 : 5)
                                          : (other == 2 ? (pm[2] > 0 ? 1 : 3) : (pm[0] > 0 ? 2 : 4));
            extend(second, p0, p1);
        }
    }
    return true;
}
