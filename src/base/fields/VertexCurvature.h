#pragma once
// Principal curvatures and directions of one vertex of the half-edge model.
#include <Inventor/SbVec3f.h>

class VertexCurvature {
public:
    SbVec3f maxDirection; // unit tangent direction of kMax
    SbVec3f minDirection; // unit tangent direction of kMin
    float kMax;
    float kMin;           // kMin <= kMax
    bool degenerate;      // no fit, or an umbilic point: curvatures 0, an arbitrary orthonormal tangent pair
};
