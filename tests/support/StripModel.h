#pragma once
// Triangle-strip models for tests: index lists as an IndexedTriangleStripSet holds them (strips
// separated by -1), built into a winged-edge mesh the way the generator node prepares them, and
// generated shapes such as a finely stripped torus.
#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <string>
#include <vector>

class SbWingedEdge;

class StripModel {
public:
    std::vector<SbVec3f> coordinates;
    std::vector<std::int32_t> coordIndex;  // strips separated by -1
    std::vector<SbVec3f> normals;
    std::vector<std::int32_t> normalIndex; // used only when exactly as long as coordIndex

    // Appends one object with the given id to mesh, as the generator does for one strip set.
    void buildInto(SbWingedEdge& mesh, std::int32_t objectId = 0) const;

    // The number of triangles the strips describe (degenerate ones included).
    std::size_t triangleCount() const;

    // Inventor text of a Coordinate3 (and Normal, when there are normals) and the strip set.
    std::string inventorText() const;

    // A torus around the z axis (radii R > r) of 2 * around * along triangles: `along` strips,
    // each running once around the tube's ring direction, consistently wound outward.
    static StripModel torus(int around, int along, float R = 2.0f, float r = 0.5f);
};
