#pragma once
// A view of the current line set as the stroke outlines read it: coordinates, the index list
// (polylines ended by -1) and the optional per-line-vertex thickness and density.  Nothing is
// owned or copied.
#include <Inventor/SbVec3f.h>

#include <cstdint>

struct StrokeLineSet {
    const SbVec3f* coords = nullptr;
    int32_t numCoords = 0;
    const int32_t* indices = nullptr;
    int32_t numIndices = 0;
    const float* thickness = nullptr; // null or fewer values than line vertices: absent
    int32_t numThickness = 0;
    const float* density = nullptr; // likewise
    int32_t numDensity = 0;
};
