#pragma once
// Test-only producer of a line set: a callback node that publishes the coordinates and line
// elements held in a LineSetSource during render and callback traversals, as a line node would.
// Empty vectors leave their element as it was (the orientation then keeps its default).
#include <Inventor/SbLinear.h>

#include <cstdint>
#include <vector>

class SoCallback;

struct LineSetSource {
    std::vector<SbVec3f> coords;
    std::vector<int32_t> indices;
    std::vector<float> parameterization;
    std::vector<float> textureCoords;
    std::vector<float> thickness;
    std::vector<SbVec2f> orientation;
};

// A callback node (reference count zero) that publishes *source; the source must outlive it.
SoCallback* newLineSetSource(const LineSetSource* source);
