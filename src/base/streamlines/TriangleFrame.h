#pragma once
// The exit geometry of one triangle of the half-edge model, cached while a tracer stays in it:
// the unit normals of its three edges (in the order first, first.next, first.next.next), in the
// triangle's plane and pointing into it.
#include <Inventor/SbVec3f.h>

class HalfEdge;
class HeTriangle;

class TriangleFrame {
public:
    HeTriangle* triangle = nullptr;
    SbVec3f edgeNormals[3];

    // Caches the triangle's edge normals; nothing when it is the cached one already.
    void set(HeTriangle* t);

    // Where the ray P + t D (P inside the triangle, D of unit length) leaves the triangle within
    // `limit`: t is the distance to the nearest edge it heads out through (later edges win ties)
    // and `edge` that edge's half-edge, or t = limit and edge null when it stays inside.
    void exit(const SbVec3f& P, const SbVec3f& D, float limit, float& t, HalfEdge*& edge) const;
};
