#pragma once
// Subdivision host step of Doo-Sabin: the dual split.  Every face shrinks to an F-face of corner
// points, every interior edge becomes a quad E-face between the F-faces on its sides, and every
// interior vertex a V-face of the E-faces' edges around it.  Topology only: the corner points
// come from a rule.  Borders stay open: border edges get no E-face, border vertices no V-face,
// and the result's border edges are linked into loops.
#include <Inventor/SbVec3f.h>

#include <cstdint>

class SbWEObject;

class SbWEDualSplit {
public:
    // cornerPoint(P, centroid, midpoint of the edge into P, midpoint of the edge out of P).
    using CornerRule = SbVec3f (*)(const SbVec3f&, const SbVec3f&, const SbVec3f&, const SbVec3f&);

    // Replaces the object's records by the new ones, numbered from 0 in creation order: F-faces
    // face by face (each listing its edges along the face's cycle from its first listed edge),
    // then E-faces edge by edge, then V-faces vertex by vertex.  Counters become the counts.
    static void split(SbWEObject& object, CornerRule cornerPoint);
};
