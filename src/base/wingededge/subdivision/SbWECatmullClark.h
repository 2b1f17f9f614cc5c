#pragma once
// One Catmull-Clark step: face points, edge points and (with smoothing) moved vertices, the
// edges split at their edge points, every face cut into quads around its face point.
class SbWEObject;

class SbWECatmullClark {
public:
    // With smoothing off the face points are the centroids, the edge points the midpoints, and
    // the initial vertices stay.  A sharp edge keeps its midpoint and marks it ON_SHARP_EDGE;
    // both halves stay sharp.  Afterwards vertices are the initial ones, then the face points
    // in face order, then the edge points in edge order; edges the initial ones, the second
    // halves in edge order, then the spokes face by face; faces the quads, face by face.  Ids
    // are list positions and the counters the list lengths.
    static void step(SbWEObject& object, bool smoothing);
};
