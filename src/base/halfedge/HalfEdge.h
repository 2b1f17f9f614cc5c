#pragma once
// One directed edge of the half-edge triangle model.  The origin is not stored: it is the target
// of the previous half-edge of the triangle, or of the partner.

class HeVertex;
class HeTriangle;

class HalfEdge {
public:
    HeVertex* to;       // target vertex
    HalfEdge* ringNext; // next half-edge leaving the same origin, counter-clockwise; null on a boundary half-edge
    HalfEdge* next;     // next half-edge of the same triangle; null on a boundary half-edge
    HalfEdge* partner;  // the same edge in the opposite direction
    HeTriangle* face;   // null marks a boundary half-edge
};
