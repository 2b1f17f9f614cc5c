#pragma once
// Triangle record of the converter's half-edge model.
#include <cstdint>

struct HalfEdge;
struct HeVertex;

struct HeTriangle {
    int32_t index;      // triangle id, equal to its position in HeModel::triangles
    HeVertex* v[3];     // corners in the order of the face's a, b, c
    HalfEdge* first;    // the half-edge from v[0] to v[1]
    float normal[3];    // unit face normal; zero for a collinear triangle
};
