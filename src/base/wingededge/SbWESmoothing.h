#pragma once
// Smoothing: relaxes the vertex positions without changing the topology.  Each step pulls every
// vertex toward the centre of its faces and pushes its neighbours the opposite way by equal
// shares, so the mean of all vertex positions stays where it was.
//
// A speed that is not finite smooths nothing, and so does a finite one under which a step would
// overflow or make a finite point non-finite: the positions stay as they were before the first
// step, and a message says why.
#include <cstdint>

class SbWingedEdge;
class SbWEObject;

class SbWESmoothing {
public:
    // Every object, in list order (a non-finite speed is reported once for the mesh).
    static void smooth(SbWingedEdge& mesh, std::int32_t steps, double speed);
    // Nothing when steps is 0; otherwise steps steps (none for a negative count), then the face
    // normals are recomputed once.  Vertex normals stay; nothing is compacted.
    static void smooth(SbWEObject& object, std::int32_t steps, double speed);
    // One step at the given speed (1: a vertex with n edges moves n / (n + 1) of the way to the
    // mean of its face centroids).  Prints "ping " before and "pong " after it.  A refused step
    // (see above) leaves the positions as they were.
    static void smoothStep(SbWEObject& object, double speed);
};
