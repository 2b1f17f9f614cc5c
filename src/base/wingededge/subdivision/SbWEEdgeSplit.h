#pragma once
// Subdivision host step shared by Catmull-Clark, Loop and Butterfly: one edge split at a new
// vertex.  Topology only; where the new vertex sits is the scheme's rule.
#include <cstdint>
#include <vector>

class SbWEObject;
class SbWEEdge;
class SbWEFace;
class SbWEVertex;

class SbWEEdgeSplit {
public:
    // Splits e = (a = vertex1, b = vertex2) at m: e now runs from a to m and the returned new
    // edge (appended to the object's edges with the given id and e's flags) from m to b, on
    // e's two faces.  In face1's cycle the new edge comes just before e, in face2's cycle (or
    // the border loop) just after it, and the neighbours that named e at b name it instead.
    // Incident lists: the new edge is appended to b's, e moves from b's to the end of m's, and
    // the new edge is appended to m's.  The faces' edge lists are left as they are: the face
    // split that follows gives every split face its new lists (see restoreFaceLists for a face
    // that stays).
    static SbWEEdge* split(SbWEObject& object, SbWEEdge* e, SbWEVertex* m, std::int32_t id);
    // Appends to a face's edge list the second halves of its listed edges that were split
    // (halfOf[edge id], null where an edge was not split), so the face is a closed polygon again.
    static void restoreFaceLists(SbWEFace* f, const std::vector<SbWEEdge*>& halfOf);
};
