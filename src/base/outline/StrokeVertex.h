#pragma once
// One disc of a stroke outline: a polyline vertex (or a point inserted on a segment) with its
// screen-space radius and darkness, and the outer tangents to the next disc of the polyline.
// Screen space is in pixels with the origin at the viewport centre and y up.
//
// Records are pooled (StrokeVertexPool) and live for one drawing or writing pass.
#include "base/support/MemoryPool.h"

#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

struct StrokeVertex {
    SbVec3f position;    // world position (stroke shape) or screen position (stroke outputs)
    SbVec2f direction;   // screen vector to the next record; (0, 0) for the last one
    SbVec2f leftNormal;  // (cos leftAngle, sin leftAngle)
    SbVec2f rightNormal; // (cos rightAngle, sin rightAngle)
    float leftAngle;     // where the outer tangents to the next disc touch this one (radians);
    float rightAngle;    // left is the counter-clockwise side of direction
    float halfWidth;     // disc radius in pixels
    float length;        // |direction|; 0 for the last record
    float density;       // darkness, 0 to 1
    SbVec2f screen;      // screen position, for keeping dots of huge segments on the screen
};

typedef MemoryPool<StrokeVertex> StrokeVertexPool;
