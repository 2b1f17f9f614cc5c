#pragma once
// Connecting objects: all objects of a mesh become one, and vertices that coincide within a
// tolerance are welded, so the borders where the objects met become ordinary interior edges.
// The mesh and object methods of the same names call these.
class SbWingedEdge;
class SbWEObject;

class SbWEConnector {
public:
    // Welds with half the length of the shortest edge of the whole mesh (edges measured in object
    // and list order, starting with the first edge met).  A mesh without edges is not changed;
    // a shortest edge of length 0 merges the objects without welding.
    static void connect(SbWingedEdge& mesh);
    // mergeObjects, then weldVertices on the remaining object.
    static void connectWithTolerance(SbWingedEdge& mesh, double tolerance);
    // The first object absorbs the records of all others (moved, not copied).  Its own records
    // keep ids 0 .. n-1; each further object's vertices, then faces, then edges get the next ids.
    static void mergeObjects(SbWingedEdge& mesh);
    // Joins every vertex with the first registered vertex at a distance up to and including the
    // tolerance in one of the 27 grid cells around it, then merges the joined vertices, pairs
    // the border edges that now run between the same two vertices, renumbers and rebuilds the
    // border loops.  A tolerance that is not positive and finite welds nothing.
    static void weldVertices(SbWEObject& object, double tolerance);
};
