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
    // Set from the corners alone: the triangle's half-edges are read only when an exit edge is
    // asked for.  For a finalized model, where the i-th half-edge runs from corner i to the
    // next and every half-edge has a partner, this gives the same frame.
    bool fromCorners = false;

    // Caches the triangle's edge normals; nothing when it is the cached one already.
    void set(HeTriangle* t, bool corners = false);

    // Where the ray P + t D (P inside the triangle, D of unit length) leaves the triangle within
    // `limit`: t is the distance to the nearest edge it heads out through (later edges win ties)
    // and `edge` that edge's half-edge, or t = limit and edge null when it stays inside.
    void exit(const SbVec3f& P, const SbVec3f& D, float limit, float& t, HalfEdge*& edge) const;
    // The same, with the exit edge's number (0, 1, 2 in frame order; -1 when none).
    void exit(const SbVec3f& P, const SbVec3f& D, float limit, float& t, HalfEdge*& edge, int& side) const;
    // The same by the edge's number alone.
    void exitSide(const SbVec3f& P, const SbVec3f& D, float limit, float& t, int& side) const;

    // The i-th half-edge of the triangle in frame order (null past a missing one, or for i < 0).
    HalfEdge* edgeAt(int i) const { return edgeOf(triangle, i); }
    static HalfEdge* edgeOf(const HeTriangle* t, int i);
};
