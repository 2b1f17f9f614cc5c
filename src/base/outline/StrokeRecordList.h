#pragma once
// The record list of a line set: one StrokeVertex per polyline vertex (after merging near ones),
// with records inserted where the width crosses zero or the density crosses the solid threshold;
// a null pointer ends every polyline and the list ends with one.
//
// Each record starts a segment that ends at the next record: its direction, length and the outer
// tangents to the next disc.  A disc that contains the next one (or the other way round) ends its
// polyline, so no tangent is ever undefined.  Vertices without a usable screen position (on the
// eye plane) and indices outside the coordinates break the polyline too.
#include "base/outline/StrokeVertex.h"

#include <vector>

class LineSettings;
class StrokeProjection;
struct StrokeLineSet;

class StrokeRecordList {
public:
    // Where records keep their position: the vertex itself, or its screen position (x, y, 0).
    enum Positions { WORLD_POSITIONS, SCREEN_POSITIONS };

    explicit StrokeRecordList(StrokeVertexPool& pool);
    // Returns every record to the pool.
    ~StrokeRecordList();
    StrokeRecordList(const StrokeRecordList&) = delete;
    StrokeRecordList& operator=(const StrokeRecordList&) = delete;

    // Replaces the list with the records of the line set.
    void build(const StrokeLineSet& lines, const StrokeProjection& projection,
               const LineSettings& settings, Positions positions);
    // Returns every record to the pool and empties the list.
    void clear();

    const std::vector<StrokeVertex*>& records() const { return list; }
    int size() const { return int(list.size()); }
    StrokeVertex* operator[](int i) const { return list[std::size_t(i)]; }

private:
    StrokeVertexPool& pool;
    std::vector<StrokeVertex*> list;
};
