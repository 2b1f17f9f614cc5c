#include "StripModel.h"

#include "base/wingededge/SbWingedEdge.h"

#include <cmath>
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
