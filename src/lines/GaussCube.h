#pragma once
// The Gauss-map cube of the orthographic silhouette search.
//
// Unit normals are projected from the centre onto the cube [-1, 1]^3; a great circle (the normals
// perpendicular to some direction) becomes one straight segment on each cube face it crosses, and
// the great-circle arc between an edge's two face normals becomes a few such segments.  An edge is
// a silhouette edge for a view direction d exactly when its arc crosses the circle of normals
// perpendicular to d.  Each cube face carries a grid of 31 x 31 cells, so a search can look only at
// the arcs in the cells along the view's segment.
//
// Corners: c0 (-1, 1, 1), c1 (1, 1, 1), c2 (1, 1, -1), c3 (-1, 1, -1), c4 (-1, -1, 1),
// c5 (1, -1, 1), c6 (1, -1, -1), c7 (-1, -1, -1).  Faces and their 2-D coordinates (u, v):
// 0 y = +1 (x, z); 1 z = +1 (x, y); 2 x = +1 (y, z); 3 z = -1 (x, y); 4 x = -1 (y, z); 5 y = -1 (x, z).
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

#include <vector>

class GaussCube {
public:
    static const int faces = 6;
    static const int cellsPerSide = 31;
    static const int cellsPerFace = 961;
    static constexpr float cellScale = 15.0f;

    // A segment on one cube face; empty when the plane misses the face.
    struct Segment {
        SbVec3f a, b;
        bool empty = true;
    };

    // Cuts the cube with the plane through its centre with normal m: one segment per face.
    // A cube edge is crossed when the plane meets it at parameter 0 <= t <= 1 from its first to
    // its second corner; a face keeps the first two distinct crossings of its four edges (in the
    // order c0c1, c1c2, ... of its table) and is empty with fewer.  An edge parallel to the plane
    // is not crossed.
    static void cut(const SbVec3f& m, Segment segments[faces]);

    // Clips a segment to the half-space c . x >= 0.
    static void clip(Segment& segment, const SbVec3f& c);

    // The 2-D coordinates of a point on cube face `face`; prints an error for a face outside 0..5.
    static SbVec2f project(int face, const SbVec3f& p);

    // Row (from u) and column (from v) of a 2-D point, limited to the grid.
    static int row(const SbVec2f& p);
    static int column(const SbVec2f& p);
    static int cell(const SbVec2f& p) { return row(p) * cellsPerSide + column(p); }

    // The cells that the 2-D segment a -> b passes through (some neighbours of its end cells may be
    // included), row by row from the lower row; replaces the contents of cells.
    static void cellWalk(const SbVec2f& a, const SbVec2f& b, std::vector<int>& cells);

    // The robust forms used by the silhouette search.  Cut points of nearly parallel lines and
    // planes are avoided: a great circle is handled through its line equation on each face, and
    // an arc through the chord between its end normals, whose central projection is the arc.

    // The great circle of the normals perpendicular to d on cube face `face`, as the line
    // du u + dv v + c = 0 in the face's (u, v); side(p) is d . (the cube point of p).
    struct Line {
        float du = 0, dv = 0, c = 0;
        float side(float u, float v) const { return du * u + dv * v + c; }
    };
    static Line viewLine(int face, const SbVec3f& d);
    // Whether the band |side| <= margin meets the face's square [-1, 1]^2.
    static bool lineMeetsFace(const Line& line, float margin);
    // The cells that the band |side| <= margin meets, each cell's square widened by cellMargin,
    // row by row from row 0, each row's columns in the line's direction of travel.
    static void lineCells(const Line& line, float margin, float cellMargin, std::vector<int>& cells);
    // The cells whose squares, widened by margin, the 2-D segment a -> b meets, row by row from
    // the lower row, each row's columns in the segment's direction of travel.
    static void segmentCells(const SbVec2f& a, const SbVec2f& b, float margin,
                             std::vector<int>& cells);

    // The part of the great-circle arc between two normals that lies on one cube face.
    struct ArcPiece {
        int face;
        SbVec2f a, b;
    };
    // The pieces of the shorter arc from nA to nB, at most one per cube face (a face meets an
    // arc of less than half a circle in one piece), in the order the arc reaches them; a stretch
    // along a cube edge is a piece of both faces that meet there.  Returns
    // false (and no pieces) when the arc is undefined: a zero normal, or normals almost opposite.
    static bool arcPieces(const SbVec3f& nA, const SbVec3f& nB, std::vector<ArcPiece>& pieces);
};
