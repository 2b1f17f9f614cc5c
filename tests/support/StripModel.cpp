#include "StripModel.h"

#include "base/wingededge/SbWingedEdge.h"

#include <cmath>
#include <map>
#include <utility>
#include <sstream>

void StripModel::buildInto(SbWingedEdge& mesh, std::int32_t objectId) const
{
    std::vector<std::int32_t> flatCoord, flatNormal, lengths;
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
    if (length > 0 || coordIndex.empty() || coordIndex.back() != -1)
        lengths.push_back(length);
    const std::vector<SbVec3f> n = useNormals ? normals : std::vector<SbVec3f>{SbVec3f(0, 0, 0)};
    mesh.buildFromTriangleStrips(objectId, coordinates, flatNormal, n, flatCoord, lengths);
}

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

StripModel StripModel::torus(int around, int along, float R, float r)
{
    StripModel m;
    const double twoPi = 6.283185307179586;
    // Vertex (i, j): i runs around the tube's ring (the strip direction), j along the big circle.
    m.coordinates.reserve(std::size_t(around) * along);
    for (int j = 0; j < along; ++j) {
        const double phi = twoPi * j / along;
        for (int i = 0; i < around; ++i) {
            const double theta = twoPi * i / around;
            const double rho = R + r * std::cos(theta);
            m.coordinates.emplace_back(float(rho * std::cos(phi)), float(rho * std::sin(phi)),
                                       float(r * std::sin(theta)));
        }
    }
    auto index = [&](int i, int j) { return std::int32_t((j % along) * around + (i % around)); };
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

StripModel StripModel::fromTriangles(const std::vector<SbVec3f>& points,
                                     const std::vector<std::array<std::int32_t, 3>>& triangles)
{
    StripModel m;
    m.coordinates = points;
    for (const auto& t : triangles)
        m.coordIndex.insert(m.coordIndex.end(), {t[0], t[1], t[2], -1});
    return m;
}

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

StripModel StripModel::cube()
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
    return fromTriangles({SbVec3f(1, 1, 1), SbVec3f(1, -1, -1), SbVec3f(-1, 1, -1), SbVec3f(-1, -1, 1)},
                         {{{0, 1, 2}}, {{0, 3, 1}}, {{0, 2, 3}}, {{1, 3, 2}}})
        .withRadialNormals();
}

StripModel StripModel::octahedron()
{
    return fromTriangles({SbVec3f(1, 0, 0), SbVec3f(-1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(0, -1, 0),
                          SbVec3f(0, 0, 1), SbVec3f(0, 0, -1)},
                         {{{0, 2, 4}}, {{2, 1, 4}}, {{1, 3, 4}}, {{3, 0, 4}},
                          {{2, 0, 5}}, {{1, 2, 5}}, {{3, 1, 5}}, {{0, 3, 5}}})
        .withRadialNormals();
}

StripModel StripModel::icosphere(int levels)
{
    const float t = float((1.0 + std::sqrt(5.0)) / 2.0);
    std::vector<SbVec3f> points = {
        SbVec3f(-1, t, 0), SbVec3f(1, t, 0), SbVec3f(-1, -t, 0), SbVec3f(1, -t, 0),
        SbVec3f(0, -1, t), SbVec3f(0, 1, t), SbVec3f(0, -1, -t), SbVec3f(0, 1, -t),
        SbVec3f(t, 0, -1), SbVec3f(t, 0, 1), SbVec3f(-t, 0, -1), SbVec3f(-t, 0, 1)};
    for (SbVec3f& p : points)
        p.normalize();
    std::vector<std::array<std::int32_t, 3>> triangles = {
        {{0, 11, 5}}, {{0, 5, 1}}, {{0, 1, 7}}, {{0, 7, 10}}, {{0, 10, 11}},
        {{1, 5, 9}}, {{5, 11, 4}}, {{11, 10, 2}}, {{10, 7, 6}}, {{7, 1, 8}},
        {{3, 9, 4}}, {{3, 4, 2}}, {{3, 2, 6}}, {{3, 6, 8}}, {{3, 8, 9}},
        {{4, 9, 5}}, {{2, 4, 11}}, {{6, 2, 10}}, {{8, 6, 7}}, {{9, 8, 1}}};
    for (int level = 0; level < levels; ++level) {
        std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> midpoint;
        auto middle = [&](std::int32_t a, std::int32_t b) {
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            const auto found = midpoint.find(key);
            if (found != midpoint.end())
                return found->second;
            SbVec3f p = points[a] + points[b];
            p.normalize();
            points.push_back(p);
            return midpoint[key] = std::int32_t(points.size() - 1);
        };
        std::vector<std::array<std::int32_t, 3>> finer;
        for (const auto& tri : triangles) {
            const std::int32_t ab = middle(tri[0], tri[1]), bc = middle(tri[1], tri[2]),
                               ca = middle(tri[2], tri[0]);
            finer.push_back({{tri[0], ab, ca}});
            finer.push_back({{tri[1], bc, ab}});
            finer.push_back({{tri[2], ca, bc}});
            finer.push_back({{ab, bc, ca}});
        }
        triangles.swap(finer);
    }
    return fromTriangles(points, triangles).withRadialNormals();
}

StripModel StripModel::square()
{
    StripModel m;
    m.coordinates = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(1, 1, 0)};
    m.coordIndex = {0, 1, 2, 3};
    return m;
}
