/*
 * Builds, edits and exports StripModel index lists. Generators fill coordinates (and, for most
 * shapes, one normal per point), then append strips to coordIndex with -1 between them. grid and
 * triangles are the two builders that heightField, cylinder, icosphere, fan, cube and the solids
 * reuse. The with* methods change a model in place and return it, so they chain after a generator.
 * buildInto flattens the strips into the separate index and length arrays that SbWingedEdge's
 * strip builder takes, and inventorText writes the same data as Inventor text.
 */
#include "StripModel.h"

#include "base/wingededge/SbWingedEdge.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <sstream>

// coordIndex is split into a flat list of coordinate indices and one length per strip. Example:
// {0, 1, 2, -1, 3, 4, 5} gives flatCoord 0 to 5 and lengths {3, 3}.
void StripModel::buildInto(SbWingedEdge& mesh, std::int32_t objectId) const
{
    std::vector<std::int32_t> flatCoord, flatNormal, lengths;
    // normalIndex is paired entry for entry with coordIndex only when the two are the same size.
    // Otherwise every corner gets normal index 0.
    const bool useNormals = !normals.empty() && normalIndex.size() == coordIndex.size();
    std::int32_t length = 0;
    for (std::size_t i = 0; i < coordIndex.size(); ++i) {
        if (coordIndex[i] == -1) {
            lengths.push_back(length);
            length = 0;
            continue;
        }
        flatCoord.push_back(coordIndex[i]);
        flatNormal.push_back(useNormals ? normalIndex[i] : 0);
        ++length;
    }
    // The last strip is added when it has points or when coordIndex is empty, which gives one
    // zero-length strip. A trailing -1 after a full strip adds nothing, so {0, 1, 2, -1} yields
    // lengths {3}.
    if (length > 0 || coordIndex.empty() || coordIndex.back() != -1)
        lengths.push_back(length);
    // Without usable normals, a one-entry list holds the zero vector that every flatNormal entry 0
    // points at.
    const std::vector<SbVec3f> n = useNormals ? normals : std::vector<SbVec3f>{SbVec3f(0, 0, 0)};
    mesh.buildFromTriangleStrips(objectId, coordinates, flatNormal, n, flatCoord, lengths);
}

// Each strip of L indices counts L - 2 triangles, and strips shorter than three count none. The
// final strip is counted after the loop when no -1 ends it. Example: {0, 1, 2, 3, -1, 4, 5} counts
// 2 + 0.
std::size_t StripModel::triangleCount() const
{
    std::size_t count = 0, length = 0;
    for (std::int32_t i : coordIndex) {
        if (i == -1) {
            count += length >= 3 ? length - 2 : 0;
            length = 0;
        } else {
            ++length;
        }
    }
    return count + (length >= 3 ? length - 2 : 0);
}

// Every value is followed by a comma, the last one included. The stream takes the C++ global
// locale in force when it is constructed, so number formatting follows that locale.
std::string StripModel::inventorText() const
{
    std::ostringstream s;
    s << "Coordinate3 { point [";
    for (const SbVec3f& p : coordinates)
        s << ' ' << p[0] << ' ' << p[1] << ' ' << p[2] << ',';
    s << " ] }\n";
    if (!normals.empty()) {
        s << "Normal { vector [";
        for (const SbVec3f& p : normals)
            s << ' ' << p[0] << ' ' << p[1] << ' ' << p[2] << ',';
        s << " ] }\n";
    }
    s << "IndexedTriangleStripSet { coordIndex [";
    for (std::int32_t i : coordIndex)
        s << ' ' << i << ',';
    s << " ]";
    if (!normalIndex.empty()) {
        s << " normalIndex [";
        for (std::int32_t i : normalIndex)
            s << ' ' << i << ',';
        s << " ]";
    }
    s << " }\n";
    return s.str();
}

// Points are stored ring by ring, `around` points per ring j. Strip j zigzags between ring j and
// ring j + 1, with i running from 0 to around inclusive, so its last pair repeats the first and
// closes the tube. The index lambda wraps ring `along` back to ring 0, closing the big circle.
// Each strip has 2 * (around + 1) indices, which gives 2 * around triangles.
StripModel StripModel::torus(int around, int along, float R, float r)
{
    StripModel m;
    const double twoPi = 6.283185307179586;
    // Vertex (i, j): i runs around the tube's ring (the strip direction), j along the big circle.
    m.coordinates.reserve(std::size_t(around) * along);
    for (int j = 0; j < along; ++j) {
        const double phi = twoPi * j / along;
        for (int i = 0; i < around; ++i) {
            // theta goes around the tube: at theta 0 the point lies on the outer equator, R + r
            // from the z axis, and at pi on the inner one, R - r from it.
            const double theta = twoPi * i / around;
            const double rho = R + r * std::cos(theta);
            m.coordinates.emplace_back(float(rho * std::cos(phi)), float(rho * std::sin(phi)),
                                       float(r * std::sin(theta)));
        }
    }
    auto index = [&](int i, int j) { return std::int32_t((j % along) * around + (i % around)); };
    // Each strip takes 2 * (around + 1) indices plus its -1, which fits within the reserved 2 *
    // around + 3.
    m.coordIndex.reserve(std::size_t(along) * (2 * around + 3));
    for (int j = 0; j < along; ++j) {
        for (int i = 0; i <= around; ++i) {
            m.coordIndex.push_back(index(i, j));
            m.coordIndex.push_back(index(i, j + 1));
        }
        m.coordIndex.push_back(-1);
    }
    return m;
}

// Ring points come first, point (j, i) at index (j - 1) * segments + i, then the north pole at
// (rings - 1) * segments and the south pole after it. Example: segments 4 and rings 3 give 8 ring
// points, north 8 and south 9.
StripModel StripModel::sphere(int segments, int rings)
{
    StripModel m;
    const double pi = 3.141592653589793;
    // Ring j (1 .. rings - 1) at polar angle pi j / rings, point i of it at azimuth 2 pi i / segments;
    // then the two poles.
    for (int j = 1; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            const double theta = pi * j / rings, phi = 2 * pi * i / segments;
            m.coordinates.emplace_back(float(std::sin(theta) * std::cos(phi)),
                                       float(std::sin(theta) * std::sin(phi)),
                                       float(std::cos(theta)));
        }
    const std::int32_t north = std::int32_t(m.coordinates.size());
    m.coordinates.emplace_back(0.0f, 0.0f, 1.0f);
    const std::int32_t south = north + 1;
    m.coordinates.emplace_back(0.0f, 0.0f, -1.0f);
    // at wraps i = segments back to point 0 of the ring, which closes each band and each cap.
    auto at = [&](int j, int i) { return std::int32_t((j - 1) * segments + i % segments); };
    // Each pole cap is made of one three-index strip per segment. The south cap lists i + 1 before
    // i, the reverse of the north cap, because the two caps are seen from opposite sides.
    for (int i = 0; i < segments; ++i)
        m.coordIndex.insert(m.coordIndex.end(), {north, at(1, i), at(1, i + 1), -1});
    // Band j between rings j and j + 1: strip (j, i), (j + 1, i), (j, i + 1), ...
    for (int j = 1; j + 1 < rings; ++j) {
        // Each band strip alternates between rings j and j + 1 with i up to segments, giving 2 *
        // segments triangles. rings - 2 bands plus 2 * segments cap triangles make 2 * segments *
        // (rings - 1) triangles in all.
        for (int i = 0; i <= segments; ++i) {
            m.coordIndex.push_back(at(j, i));
            m.coordIndex.push_back(at(j + 1, i));
        }
        m.coordIndex.push_back(-1);
    }
    for (int i = 0; i < segments; ++i)
        m.coordIndex.insert(m.coordIndex.end(), {south, at(rings - 1, i + 1), at(rings - 1, i), -1});
    return m;
}

namespace {

// A zero vector is returned unchanged instead of being divided by its zero length.
SbVec3f unit(const SbVec3f& v)
{
    const float l = v.length();
    return l > 0.0f ? v / l : v;
}

// Normals of the height field z = h(x, y) by central differences.
SbVec3f heightNormal(const std::function<float(float, float)>& h, float x, float y)
{
    // Central differences with step e give the slopes hx and hy. The normal (-hx, -hy, 1) always
    // has positive z before it is normalised. Example: h = x gives hx = 1 and the normal (-1, 0,
    // 1) / sqrt(2).
    const float e = 1e-3f;
    const float hx = (h(x + e, y) - h(x - e, y)) / (2 * e);
    const float hy = (h(x, y + e) - h(x, y - e)) / (2 * e);
    return unit(SbVec3f(-hx, -hy, 1.0f));
}

} // namespace

// Point (i, j) and its normal share index j * nu + i, which is why normalIndex can copy
// coordIndex. Each strip joins row j + 1 to row j, starting on row j + 1. With closedU, i runs to
// nu and wraps back to 0. Example: nu 3, nv 2, open gives the strip 3 0 4 1 5 2, which holds four
// triangles.
StripModel StripModel::grid(int nu, int nv, bool closedU, const std::function<SbVec3f(int, int)>& pos,
                            const std::function<SbVec3f(int, int)>& normal)
{
    StripModel m;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            m.coordinates.push_back(pos(i, j));
            m.normals.push_back(normal(i, j));
        }
    auto index = [&](int i, int j) { return std::int32_t(j * nu + (i % nu)); };
    const int last = closedU ? nu : nu - 1;
    for (int j = 0; j + 1 < nv; ++j) {
        for (int i = 0; i <= last; ++i) {
            m.coordIndex.push_back(index(i, j + 1));
            m.coordIndex.push_back(index(i, j));
        }
        m.coordIndex.push_back(-1);
    }
    m.normalIndex = m.coordIndex;
    return m;
}

// Each triangle becomes its own three-index strip, so its corner order is its winding. normalIndex
// is set only when normals are given, and then equals coordIndex, so normal k belongs to point k.
StripModel StripModel::triangles(const std::vector<SbVec3f>& points,
                                 const std::vector<std::array<int, 3>>& tris,
                                 const std::vector<SbVec3f>& pointNormals)
{
    StripModel m;
    m.coordinates = points;
    m.normals = pointNormals;
    for (const auto& t : tris) {
        m.coordIndex.insert(m.coordIndex.end(), {t[0], t[1], t[2], -1});
    }
    if (!m.normals.empty())
        m.normalIndex = m.coordIndex;
    return m;
}

// Grid index i maps to x = (i - n) * spacing, so i = 0 and i = 2n land on -n * spacing and n *
// spacing. The normal lambda samples height at the same x and y as the point.
StripModel StripModel::heightField(int n, float spacing, const std::function<float(float, float)>& height)
{
    const int side = 2 * n + 1;
    auto x = [=](int i) { return float(i - n) * spacing; };
    return grid(
        side, side, false, [&](int i, int j) { return SbVec3f(x(i), x(j), height(x(i), x(j))); },
        [&](int i, int j) { return heightNormal(height, x(i), x(j)); });
}

// Starts from the twelve points (±1, ±g, 0) and their cyclic permutations, with g the golden
// ratio, pushed onto the unit sphere. Each level splits every triangle into three corner triangles
// and a middle one. Example: one level turns 12 points and 20 triangles into 42 points and 80
// triangles.
StripModel StripModel::icosphere(float radius, int levels, bool inward)
{
    const double g = (1 + std::sqrt(5.0)) / 2;
    std::vector<SbVec3f> p = {{-1, float(g), 0}, {1, float(g), 0},  {-1, float(-g), 0}, {1, float(-g), 0},
                              {0, -1, float(g)}, {0, 1, float(g)},  {0, -1, float(-g)}, {0, 1, float(-g)},
                              {float(g), 0, -1}, {float(g), 0, 1},  {float(-g), 0, -1}, {float(-g), 0, 1}};
    std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                         {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                         {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                         {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (SbVec3f& v : p)
        v = unit(v);
    for (int level = 0; level < levels; ++level) {
        // mid[lo] holds (hi, midpoint index) pairs, so an edge shared by two triangles gets a
        // single midpoint. mid grows with p, so its size keeps matching the point count.
        std::vector<std::vector<std::pair<int, int>>> mid(p.size());
        auto midpoint = [&](int a, int b) {
            const int lo = std::min(a, b), hi = std::max(a, b);
            for (const auto& entry : mid[lo])
                if (entry.first == hi)
                    return entry.second;
            // The midpoint goes back onto the sphere by normalising the sum of its two unit
            // endpoints.
            p.push_back(unit(p[lo] + p[hi]));
            mid.emplace_back();
            mid[lo].emplace_back(hi, int(p.size()) - 1);
            return int(p.size()) - 1;
        };
        std::vector<std::array<int, 3>> next;
        for (const auto& t : f) {
            const int ab = midpoint(t[0], t[1]), bc = midpoint(t[1], t[2]), ca = midpoint(t[2], t[0]);
            next.push_back({t[0], ab, ca});
            next.push_back({t[1], bc, ab});
            next.push_back({t[2], ca, bc});
            next.push_back({ab, bc, ca});
        }
        f.swap(next);
    }
    // Normals are taken from the unit points before they are scaled by radius, so they stay unit
    // length. inward flips them.
    std::vector<SbVec3f> normals;
    for (SbVec3f& v : p) {
        normals.push_back(inward ? -v : v);
        v *= radius;
    }
    return triangles(p, f, normals);
}

// Ring j sits at z = length * j / (along - 1), so the first ring is at 0 and the last at length.
// The grid is closed in u, so each ring's seam reuses its point 0. Normals are the radial unit
// directions and do not depend on j.
StripModel StripModel::cylinder(float radius, int around, int along, float length)
{
    const double twoPi = 6.283185307179586;
    auto angle = [=](int i) { return twoPi * i / around; };
    return grid(
        around, along, true,
        [=](int i, int j) {
            return SbVec3f(float(radius * std::cos(angle(i))), float(radius * std::sin(angle(i))),
                           length * float(j) / float(along - 1));
        },
        [=](int i, int) { return SbVec3f(float(std::cos(angle(i))), float(std::sin(angle(i))), 0.0f); });
}

// A closed fan places its rim points at 2 pi k / rim and never repeats the first. An open fan
// spreads them from 0 to openAngle in rim - 1 steps, so both ends are points. The loop adds rim -
// 1 triangles, plus one from the last rim point back to point 1 when the fan is closed. Example: a
// closed fan with rim 4 gives (0, 1, 2), (0, 2, 3), (0, 3, 4) and (0, 4, 1).
StripModel StripModel::fan(int rim, float radius, float openAngle,
                           const std::function<float(float, float)>& height)
{
    const double twoPi = 6.283185307179586;
    // Any openAngle at or above 2 pi, compared as a float, counts as closed.
    const bool closed = openAngle >= float(twoPi);
    std::vector<SbVec3f> points = {SbVec3f(0, 0, height(0, 0))};
    std::vector<SbVec3f> normals = {heightNormal(height, 0, 0)};
    for (int k = 0; k < rim; ++k) {
        const double a = closed ? twoPi * k / rim : double(openAngle) * k / (rim - 1);
        const float x = float(radius * std::cos(a)), y = float(radius * std::sin(a));
        points.emplace_back(x, y, height(x, y));
        normals.push_back(heightNormal(height, x, y));
    }
    std::vector<std::array<int, 3>> tris;
    for (int k = 0; k + 1 < rim || (closed && k < rim); ++k)
        tris.push_back({0, 1 + k, 1 + (k + 1) % rim});
    return triangles(points, tris, normals);
}

// Point i takes x from bit 0, y from bit 1 and z from bit 2 of i. Each corner's normal is its own
// direction from the centre, not a face normal.
StripModel StripModel::cube(float half)
{
    std::vector<SbVec3f> p;
    for (int i = 0; i < 8; ++i)
        p.emplace_back(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half);
    // Two triangles per side, counterclockwise seen from outside.
    const std::vector<std::array<int, 3>> tris = {
        {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
        {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    std::vector<SbVec3f> normals;
    for (const SbVec3f& v : p)
        normals.push_back(unit(v));
    return triangles(p, tris, normals);
}

// Each strip's first index is written twice. The added corner forms a degenerate first triangle
// and moves every later triangle to the other position parity, which flips its winding. Example:
// {0, 1, 2, -1} becomes {0, 0, 1, 2, -1}, whose real triangle now sits at an odd position and is
// read as (1, 0, 2).
std::vector<std::int32_t> StripModel::facesReversed(const std::vector<std::int32_t>& coordIndex)
{
    std::vector<std::int32_t> out;
    out.reserve(coordIndex.size() + coordIndex.size() / 3 + 1);
    bool startOfStrip = true;
    for (std::int32_t i : coordIndex) {
        if (i != -1 && startOfStrip)
            out.push_back(i);
        out.push_back(i);
        startOfStrip = i == -1;
    }
    return out;
}

StripModel& StripModel::withFacesReversed()
{
    // The normal indices are duplicated exactly where the coordinate indices are, so the two lists
    // keep the same length, and the normals are negated along with the winding. When the sizes
    // differ, normals and normalIndex are left untouched.
    const bool withNormals = normalIndex.size() == coordIndex.size();
    if (withNormals) {
        // The normal list follows the coordinate list entry for entry.
        std::vector<std::int32_t> reversedNormals;
        bool startOfStrip = true;
        for (std::size_t k = 0; k < coordIndex.size(); ++k) {
            if (coordIndex[k] != -1 && startOfStrip)
                reversedNormals.push_back(normalIndex[k]);
            reversedNormals.push_back(normalIndex[k]);
            startOfStrip = coordIndex[k] == -1;
        }
        normalIndex.swap(reversedNormals);
        for (SbVec3f& n : normals)
            n = -n;
    }
    // coordIndex is rewritten last because the normal loop above reads its original -1 positions.
    coordIndex = facesReversed(coordIndex);
    return *this;
}

StripModel& StripModel::withHoleAt(const SbVec3f& direction)
{
    // The strips as ranges of coordIndex, each with the mean of its points along the direction.
    std::size_t best = 0, bestEnd = 0;
    // Each range [start, end) before the next -1 is scored by the mean dot product of its points
    // with direction. The first strip with the highest mean wins, and empty ranges between
    // consecutive -1s are skipped.
    double bestAlong = -HUGE_VAL;
    for (std::size_t start = 0; start < coordIndex.size();) {
        std::size_t end = start;
        double along = 0;
        while (end < coordIndex.size() && coordIndex[end] != -1)
            along += coordinates[std::size_t(coordIndex[end++])].dot(direction);
        if (end > start && along / double(end - start) > bestAlong) {
            bestAlong = along / double(end - start);
            best = start;
            bestEnd = end;
        }
        start = end + 1;
    }
    // No strip had any points, so nothing is removed.
    if (bestEnd == best)
        return *this;
    // The erase takes the following -1 too. For a last strip with no -1, min stops at the end of
    // the list. Example: in {0, 1, 2, -1, 3, 4, 5}, with the second strip farthest, only 3, 4, 5
    // go, which leaves a trailing -1.
    const std::size_t last = std::min(bestEnd + 1, coordIndex.size()); // with its -1
    // This is checked before the erase, while both lists still have their original sizes.
    const bool withNormals = normalIndex.size() == coordIndex.size();
    coordIndex.erase(coordIndex.begin() + std::ptrdiff_t(best), coordIndex.begin() + std::ptrdiff_t(last));
    if (withNormals)
        normalIndex.erase(normalIndex.begin() + std::ptrdiff_t(best), normalIndex.begin() + std::ptrdiff_t(last));
    return *this;
}

// Each point's normal is its normalised position. normalIndex copies coordIndex, so every corner
// takes the normal of its own point.
StripModel& StripModel::withRadialNormals()
{
    normals.clear();
    for (const SbVec3f& p : coordinates) {
        SbVec3f n = p;
        n.normalize();
        normals.push_back(n);
    }
    normalIndex = coordIndex;
    return *this;
}

// Each coordinate is 2 * bit - 1: x from bit 2, y from bit 1 and z from bit 0. Example: point 5,
// binary 101, is (1, -1, 1). The last strip has no trailing -1.
StripModel StripModel::cubeStrips()
{
    StripModel m;
    for (int i = 0; i < 8; ++i)
        m.coordinates.emplace_back(float(2 * ((i >> 2) & 1) - 1), float(2 * ((i >> 1) & 1) - 1),
                                   float(2 * (i & 1) - 1));
    m.coordIndex = {0, 2, 1, 3, -1, 4, 5, 6, 7, -1, 0, 1, 4, 5, -1,
                    2, 6, 3, 7, -1, 0, 4, 2, 6, -1, 1, 3, 5, 7};
    return m.withRadialNormals();
}

StripModel StripModel::tetrahedron()
{
    // triangles is called without normals, so withRadialNormals fills both the normals and
    // normalIndex.
    return triangles({SbVec3f(1, 1, 1), SbVec3f(1, -1, -1), SbVec3f(-1, 1, -1), SbVec3f(-1, -1, 1)},
                         {{{0, 1, 2}}, {{0, 3, 1}}, {{0, 2, 3}}, {{1, 3, 2}}})
        .withRadialNormals();
}

StripModel StripModel::octahedron()
{
    return triangles({SbVec3f(1, 0, 0), SbVec3f(-1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(0, -1, 0),
                          SbVec3f(0, 0, 1), SbVec3f(0, 0, -1)},
                         {{{0, 2, 4}}, {{2, 1, 4}}, {{1, 3, 4}}, {{3, 0, 4}},
                          {{2, 0, 5}}, {{1, 2, 5}}, {{3, 1, 5}}, {{0, 3, 5}}})
        .withRadialNormals();
}

// No normals and no trailing -1. The single strip gives (0, 1, 2) and, with its second triangle
// turned around, (2, 1, 3), both counterclockwise seen from +z.
StripModel StripModel::square()
{
    StripModel m;
    m.coordinates = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(1, 1, 0)};
    m.coordIndex = {0, 1, 2, 3};
    return m;
}
