#pragma once
// A vertex of the half-edge triangle model.
#include <Inventor/SbVec3f.h>

class HalfEdge;

class HeVertex {
public:
    int index;        // position in the model's vertex vector
    SbVec3f position;
    SbVec3f normal;   // normalised sum of the unit normals of the triangles using it; set by finalize
    HalfEdge* outgoing; // one half-edge leaving the vertex (a border one on a border); null when unused

    // Half-edges met walking ringNext from outgoing until the link ends or the walk is back at
    // outgoing: the edge count of an inner vertex, triangles + 1 on a border, 0 without outgoing.
    // The walk never takes more steps than there are half-edges.
    int valence() const;
};
