#pragma once
// Screen-space measures for the line nodes.
//
// The state-based functions take the current model, viewing and projection matrices and the
// window size from the traversal state and work in screen units: normalised device x and y
// multiplied by the window's width and height in pixels, so one pixel is two units, the origin is
// the window centre, x grows to the right and y upwards.  Points are in the object space of the
// current model matrix.  A point on the eye plane of a perspective view (homogeneous coordinate 0)
// has no screen position; it is projected as if its homogeneous coordinate were 1.
//
// The GL-based functions read the matrices and viewport back from OpenGL and work in window
// pixels like the GLU point projection.
#include <Inventor/SbLinear.h>

class SoState;

// (w * ndc.x, h * ndc.y) of p, with w and h the window size of the state's viewport region.
SbVec2f projectToScreen(SoState* state, const SbVec3f& p);
// Length of projectToScreen(b) - projectToScreen(a).
float screenDistance(SoState* state, const SbVec3f& a, const SbVec3f& b);
// projectToScreen(b) - projectToScreen(a).
SbVec2f screenDifference(SoState* state, const SbVec3f& a, const SbVec3f& b);
// v rotated by +90 degrees: (-v.y, v.x).  The state is not read.
SbVec2f perpendicular2D(SoState* state, const SbVec2f& v);
// perpendicular2D(screenDifference(a, b)).
SbVec2f screenPerpendicular(SoState* state, const SbVec3f& a, const SbVec3f& b);
// Distance of p in front of the eye: -z of p in eye space (positive for visible points).
float eyeDepth(SoState* state, const SbVec3f& p);
// 0 on the near plane of the state's view volume, 1 on the far plane.
float normalizedDepth(SoState* state, const SbVec3f& p);
// The object-space point offset.x, offset.y screen units away from p at p's depth.
SbVec3f unprojectOffset(SoState* state, const SbVec2f& offset, const SbVec3f& p);

// projection * modelview as read back from OpenGL, as a matrix that multiplies column vectors
// (SbMatrix::multMatrixVec), and the current GL viewport.
void readGLTransform(SbMatrix& matrix, short& x, short& y, short& width, short& height);
// Window coordinates of p under the column-vector matrix m and the given viewport:
// x = (n.x + 1) * width / 2 + originX, y likewise, z = (n.z + 1) / 2, n = m * p divided by w.
void windowCoords(const SbVec3f& p, const SbMatrix& m, float width, float height, float originX,
                  float originY, double& x, double& y, double& z);
