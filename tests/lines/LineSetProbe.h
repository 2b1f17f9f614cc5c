#pragma once
// Test-only view of the current line set: a callback node placed in a scene after the line nodes
// copies what the coordinate element and the line elements hold at that point of the traversal.
#include <Inventor/SbLinear.h>

#include <cstdint>
#include <utility>
#include <vector>

class SoCallback;

struct LineSetSnapshot {
    int traversals = 0; // render traversals that reached the probe
    std::vector<SbVec3f> coords;
    std::vector<int32_t> indices;
    std::vector<float> parameterization;
    std::vector<float> textureCoords;
    std::vector<float> thickness;
    std::vector<SbVec2f> orientation;

    // The polylines, each as its list of coordinate indices.
    std::vector<std::vector<int32_t>> polylines() const;
    // Every two-entry polyline as the pair of its end points.
    std::vector<std::pair<SbVec3f, SbVec3f>> segments() const;
};

// A referenced-count-zero callback node that fills *into at every GL render traversal.
SoCallback* newLineSetProbe(LineSetSnapshot* into);
