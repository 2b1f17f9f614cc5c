#pragma once
// The flow-field directions of one vertex of the half-edge model.
#include <Inventor/SbVec3f.h>

class FlowVertex {
public:
    SbVec3f direction0; // main direction, unit length, tangent at the vertex
    SbVec3f direction1; // cross direction: direction0 x (vertex normal) after every turn
    bool selected;      // a fixed vertex: optimize, relax, unify and rotate leave it alone
    float measure;      // value of the last measuring selection, compared by tolerance
};
