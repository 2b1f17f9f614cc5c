#pragma once
// A triangle of the half-edge model: corners counter-clockwise seen from the side its normal points to.
#include <Inventor/SbVec3f.h>

class HeVertex;
class HalfEdge;

class HeTriangle {
public:
    // The normal sits beside the index, so the record packs into 48 bytes.
    int index;       // position in the model's triangle vector
    SbVec3f normal;  // (v1 - v0) x (v2 - v0) normalised; set by finalize
    HeVertex* v[3];
    HalfEdge* first; // the half-edge from v[0] to v[1]

    // Coordinates (s, t) of p in the edge frame: p = v0 + s (v1 - v0) + t (v2 - v0) for p in the
    // plane; points off the plane are projected along the normal.  p lies in the triangle when
    // s >= 0, t >= 0 and s + t <= 1.  A degenerate triangle gives non-finite values.
    void pointParameters(const SbVec3f& p, float& s, float& t) const;
};
