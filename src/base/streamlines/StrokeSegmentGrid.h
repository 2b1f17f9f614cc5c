#pragma once
// The taper's plane measures for many stroke vertices, with the results of the stroke
// collider's own searches but without a flood over the surface for each vertex.
//
// The collider's search for a vertex P floods the triangles around it within the probe radius r
// and examines the segments they list; on a fine mesh that is hundreds of triangles for every
// vertex, while the segments that matter are the few that cross the plane across the stroke
// within r.  This grid holds every segment of the collider in cubic cells, so those few are
// found directly:
// - Every segment that can give a distance below r to P passes within r (and the planes'
//   tolerance) of P, and so lies in the cells around P: the nearest one among them is at least
//   as near as the collider's result.
// - It is the collider's result when the collider's search examines it.  Segments near P are
//   listed by the triangles next to P, so a short search from P's triangle over the edges the
//   collider's search crosses (StrokeCollider::examines) usually finds it.  When it does not (a
//   segment across a thin wall, which the surface search does not reach, or a mesh too coarse
//   for the short search), the collider's own search answers.
// The distances are computed by the collider's function from the same operands, so the results
// are the collider's to the bit.
#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class HeTriangle;
class StrokeCollider;

class StrokeSegmentGrid {
public:
    // Takes every segment the collider owns, in cells of the given size (at least r plus the
    // collider's tolerance for the searches below).  The collider must not change while the grid
    // is in use.
    StrokeSegmentGrid(const StrokeCollider& strokes, float cellSize);

    // As StrokeCollider::nearestDistancePlane and nearestDistancePlaneAverage.
    float nearestDistancePlane(const HeTriangle* T, const SbVec3f& P, const SbVec3f& t, float r, int32_t k);
    float nearestDistancePlaneAverage(const HeTriangle* T, const SbVec3f& P, const SbVec3f& t, float r,
                                      int32_t k);

    // How the queries were answered: by the grid, or by the collider's search.
    std::size_t answeredByGrid = 0;
    std::size_t answeredBySearch = 0;

    // The triangles the short search may visit to find a segment listed near P.
    static constexpr int searchBudget = 64;

private:
    struct Cell {
        std::uint32_t begin = 0;
        std::uint32_t count = 0;
    };
    // Calls visit(segment index) for every segment in the cells that the box of half-width
    // reach around P touches, each once.
    template <class Visit>
    void around(const SbVec3f& P, float reach, Visit visit);
    static std::int64_t keyOf(std::int64_t x, std::int64_t y, std::int64_t z);
    std::int64_t cellOf(float x) const;

    const StrokeCollider& strokes;
    float size;
    std::unordered_map<std::int64_t, Cell> cells;
    std::vector<std::uint32_t> entries; // segment indices, cell by cell
    std::vector<std::uint32_t> large;   // segments too long for cells, visited by every query
    std::vector<std::uint32_t> seen;    // by segment index: the query that last visited it
    std::uint32_t query = 0;
};
