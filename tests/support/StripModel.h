#pragma once
// Triangle-strip models for tests: index lists as an IndexedTriangleStripSet holds them (strips
// separated by -1), built into a winged-edge mesh the way the generator node prepares them, and
// generated shapes such as a finely stripped torus.
#include <Inventor/SbVec3f.h>

#include <array>
#include <cstdint>
#include <functional>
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

    // A unit sphere of 2 * segments * (rings - 1) triangles: one strip per latitude band, each
    // running once around, and the pole caps as one-triangle strips; wound outward.
    static StripModel sphere(int segments, int rings);

    // The fixtures below carry a normal per point, so the build orients every face to agree
    // with them.

    // Strips along the rows of an nu x nv grid of points pos(i, j) (point j * nu + i), each cell
    // two triangles; closedU joins every row's last point to its first.
    static StripModel grid(int nu, int nv, bool closedU, const std::function<SbVec3f(int, int)>& pos,
                           const std::function<SbVec3f(int, int)>& normal);
    // One strip per triangle.
    static StripModel triangles(const std::vector<SbVec3f>& points,
                                const std::vector<std::array<int, 3>>& triangles,
                                const std::vector<SbVec3f>& pointNormals = {});
    // The height field z = height(x, y) over the square [-n, n]^2 with the given spacing,
    // (2n + 1)^2 points, normals up (+z side).
    static StripModel heightField(int n, float spacing, const std::function<float(float, float)>& height);
    // An icosahedron split `levels` times one to four, its points on the sphere; normals outward,
    // or inward.  Its twelve original corners have five neighbours, every other point six.
    static StripModel icosphere(float radius, int levels, bool inward = false);
    // A cylinder about the z axis from z = 0 to z = length, open at both ends, normals outward.
    static StripModel cylinder(float radius, int around, int along, float length);
    // A fan: a centre point over the origin and `rim` points at distance radius, all on the height
    // field z = height(x, y) (normals up).  With openAngle 2 pi (or more) the fan is closed
    // (`rim` triangles around the centre); otherwise the rim points span the angles 0 to openAngle
    // and the fan has rim - 1 triangles, its centre on the border.  The centre is point 0.
    static StripModel fan(int rim, float radius, float openAngle,
                          const std::function<float(float, float)>& height);
    // The cube [-half, half]^3 of twelve triangles, normals outward.
    static StripModel cube(float half = 1.0f);

    // Gives every corner the normal of its point seen from the origin, so that a closed surface
    // around the origin comes out wound outward whatever the strips' own winding.
    StripModel& withRadialNormals();
    // Every triangle wound the other way, the strips otherwise as they are: each strip starts with
    // its first index twice, a degenerate triangle that moves every later triangle's corner order
    // by one place.  Normals, when there are any, are turned around with them.
    StripModel& withFacesReversed();
    static std::vector<std::int32_t> facesReversed(const std::vector<std::int32_t>& coordIndex);
    // Leaves out the strip whose points lie farthest along `direction` on average (with its
    // normal indices), opening a closed surface there: the construction turns a closed surface
    // that faces in around, an open one it builds as it is.
    StripModel& withHoleAt(const SbVec3f& direction);

    // The cube [-1, 1]^3 of 12 triangles in six strips of four; point i has x from bit 2, y from
    // bit 1 and z from bit 0 of i.  Points 0 and 7 have three edges, the others five; the first
    // triangle is (-1, -1, -1), (-1, 1, -1), (-1, -1, 1).  Wound outward.
    static StripModel cubeStrips();
    // The tetrahedron (1, 1, 1), (1, -1, -1), (-1, 1, -1), (-1, -1, 1), wound outward.
    static StripModel tetrahedron();
    // The octahedron of the six unit axis points, wound outward.
    static StripModel octahedron();
    // The open square [0, 1]^2 at z = 0 as the two triangles of one strip (0, 1, 2, 3).
    static StripModel square();
};
