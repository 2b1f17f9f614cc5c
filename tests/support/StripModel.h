#pragma once
// Triangle-strip models for tests: index lists as an IndexedTriangleStripSet holds them (strips
// separated by -1), built into a winged-edge mesh the way the generator node prepares them, and
// generated shapes such as a finely stripped torus.
#include <Inventor/SbVec3f.h>

#include <array>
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

    // Each triangle a strip of its own, wound as given (right-hand normal of a, b, c).
    static StripModel fromTriangles(const std::vector<SbVec3f>& points,
                                    const std::vector<std::array<std::int32_t, 3>>& triangles);
    // Gives every corner the normal of its point seen from the origin, so that a closed surface
    // around the origin comes out wound outward whatever the strips' own winding.
    StripModel& withRadialNormals();

    // The cube [-1, 1]^3 of 12 triangles in six strips of four; point i has x from bit 2, y from
    // bit 1 and z from bit 0 of i.  Points 0 and 7 have three edges, the others five; the first
    // triangle is (-1, -1, -1), (-1, 1, -1), (-1, -1, 1).  Wound outward.
    static StripModel cube();
    // The tetrahedron (1, 1, 1), (1, -1, -1), (-1, 1, -1), (-1, -1, 1), wound outward.
    static StripModel tetrahedron();
    // The octahedron of the six unit axis points, wound outward.
    static StripModel octahedron();
    // The unit icosahedron refined `levels` times by splitting each triangle into four, with the
    // new points pushed onto the sphere (20 * 4^levels triangles), wound outward.
    static StripModel icosphere(int levels);
    // The open square [0, 1]^2 at z = 0 as the two triangles of one strip (0, 1, 2, 3).
    static StripModel square();
};
