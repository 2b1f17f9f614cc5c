#pragma once
// Per-vertex curvature measures of a winged-edge object, chosen by a curvature mode code:
//
//   1  heuristic curvature (umbrellaCurvature)     8  nothing is written
//   2  k2 (min)          3  k1 (max)                9  shape index
//   4  mean (k1 + k2)/2  5  Gauss k1 k2            10  modified shape index
//   6  max(|k1|, |k2|)   7  min(|k1|, |k2|)        11  scaled modified shape index
//  12  fold index                                  13  singularity index (uses the threshold)
//  22  view angle: the angle between the vertex normal and the view (uses the view volume)
//
// k1 >= k2 come from principalCurvatures.  Every other code, and code 22 without a view volume,
// leaves the array untouched.
//
// The singularity index compares a vertex's curvatures with those interpolated at four points
// half a mean edge length away along its principal directions (inverse-square-distance weights
// over the vertex and its neighbours).  With a negative threshold it is the largest of the eight
// differences; otherwise 2 when all are below the threshold, 1 when those along one direction
// are, and 0 else.
class SbViewVolume;
class SbWEObject;

// values[vertex id] := the measure, for every vertex of the object in list order; the caller
// sizes values to at least the largest vertex id + 1.  Entries of ids no vertex has are left.
void computeVertexCurvature(const SbWEObject& object, double* values, int mode, double threshold,
                            const SbViewVolume* viewVolume = nullptr);
