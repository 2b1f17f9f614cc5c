#pragma once
// Screen direction at every vertex of one polyline, for the nodes that orient or offset line
// vertices across their line.
//
// With s the screen points of the polyline, d(j) = s(j + 1) - s(j):
// - the first vertex gets d(0), the last one d(m - 2), both as they are (not normalised);
// - an inner vertex j gets normalise(d(j - 1)) + normalise(d(j)), the sum of its unit incoming
//   and outgoing directions.
// Coincident neighbours give no direction, so a zero difference is replaced by the nearest
// non-zero one on the same side (before j for the incoming side, from j on for the outgoing
// side); where the inner sum vanishes (a hairpin) the vertex takes its unit incoming direction.
// A vertex left with no direction at all (one vertex, or every point the same) gets (0, 1).
#include <Inventor/SbVec2f.h>

#include <cstdint>

// Writes count directions for the screen points points[0..count) into out[0..count).
void polylineDirections(const SbVec2f* points, int32_t count, SbVec2f* out);

// v scaled to unit length; a zero vector stays zero.
SbVec2f unitDirection(const SbVec2f& v);
