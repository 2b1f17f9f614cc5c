#pragma once
// A cheap curvature estimate of a winged-edge vertex from the face centroids around it.
//
// The value is the distance from the vertex to the mean of the centroids of the faces on both
// sides of its edges (a face counted once per edge that reaches it), signed against the normal:
// positive when the centroids lie below the vertex, against its normal, as around the tip of a
// bump.  The normal is used as stored, so its length scales the value; a vertex with a zero
// normal gets the distance without sign, one without faces 0.
class SbVec3f;
class SbWEVertex;

// centroids: the vertex's object's faceCentroidArray (by face id); null computes each centroid
// from its face.
double umbrellaCurvature(const SbWEVertex& vertex, const SbVec3f* centroids);
