#pragma once
// Where a stroke may start: a point on a triangle of the half-edge model and the direction to
// trace along.
#include <Inventor/SbVec3f.h>

class HeTriangle;

class StreamlineSeed {
public:
    SbVec3f point;
    SbVec3f direction;
    HeTriangle* triangle;
};
