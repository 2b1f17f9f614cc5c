#pragma once
// Directed edge of the converter's half-edge model.  The origin is not stored: it is the target of
// the partner.  A half-edge without a face lies on the border.
struct HeTriangle;
struct HeVertex;

struct HalfEdge {
    HeVertex* to;           // target vertex
    HalfEdge* ringNext;     // next half-edge leaving the same origin, counter-clockwise; NULL on the border
    HalfEdge* next;         // next half-edge of the same triangle; NULL on the border
    HalfEdge* partner;      // the same edge in the other direction
    HeTriangle* face;       // the triangle, NULL on the border
};
