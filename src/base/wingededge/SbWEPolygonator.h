#pragma once
// Polygonation: removes the edges between nearly coplanar faces, merging flat regions into
// larger polygons.
class SbWingedEdge;
class SbWEObject;

class SbWEPolygonator {
public:
    // Every object in list order.
    static void polygonate(SbWingedEdge& mesh, double angle);
    // Visits as many edges from the front of the list as it holds at the start.  An edge with
    // two faces whose current normals lie within `angle` degrees is removed: its faces become one
    // (the first keeps the normalised sum of both normals), and when the edge lay inside one face
    // its ends that are left without edges go too.  An edge inside one face whose removal would
    // cut the face's boundary into two loops stays.  Border edges always stay; ids are not
    // renumbered and the counters are not changed.
    static void polygonate(SbWEObject& object, double angle);
};
