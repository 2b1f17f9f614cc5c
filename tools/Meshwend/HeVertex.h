#pragma once
// Vertex record of the converter's half-edge model.
#include <cstdint>

struct HalfEdge;

struct HeVertex {
    int32_t index;        // vertex id, equal to its position in HeModel::vertices
    float position[3];    // x, y, z as read
    float normal[3];      // sum of the unit normals of the triangles using it; unit after finalize
    HalfEdge* outgoing;   // a half-edge leaving the vertex; along the border at a border vertex
};
