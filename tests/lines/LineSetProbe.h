#pragma once
// Test-only view of the current line set: a callback node placed in a scene after the line nodes
// copies what the coordinate element and the line elements hold at that point of the traversal.
#include <Inventor/SbLinear.h>

#include <cstdint>
#include <utility>
#include <vector>

class HeTriangle;
class SoCallback;

struct LineSetSnapshot {
    int traversals = 0; // render traversals that reached the probe
    bool invalidateCaches = true;
    bool recordCallbacks = false; // TRUE: callback traversals are recorded too (and counted)
    std::vector<SbVec3f> coords;
    std::vector<int32_t> indices;
    std::vector<float> parameterization;
    std::vector<float> textureCoords;
    std::vector<float> thickness;
    std::vector<SbVec2f> orientation;
    std::vector<float> taper;
    std::vector<HeTriangle*> triangles;
    std::vector<float> density;

    // The polylines, each as its list of coordinate indices.
    std::vector<std::vector<int32_t>> polylines() const;
    // Every two-entry polyline as the pair of its end points.
    std::vector<std::pair<SbVec3f, SbVec3f>> segments() const;
};

// A callback node (reference count zero) that fills *into at every GL render traversal it gets.
// By default it keeps render caches from forming around it; with invalidateCaches FALSE it
// leaves them alone, so it only runs when the nodes before it keep the traversal uncached.
SoCallback* newLineSetProbe(LineSetSnapshot* into, bool invalidateCaches = true);
