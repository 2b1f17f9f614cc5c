#pragma once
// Sharp-edge marking: flags the edges at which the surface has a crease, and every border edge,
// so that the subdivision rules keep them as creases.
class SbWingedEdge;
class SbWEObject;

class SbWESharpEdges {
public:
    // Every object in list order.
    static void mark(SbWingedEdge& mesh, double angle);
    // An edge is sharp when it lacks a face or when its faces meet at an interior angle below
    // `angle` degrees (their normals' dot product is below cos(180 - angle)).  A sharp edge gets
    // the edge flag SHARP and both its vertices ON_SHARP_EDGE; nothing is ever cleared here.
    static void mark(SbWEObject& object, double angle);
};
