/*
 * Estimates a vertex's curvature from the mean of the centroids of the faces beside its edges,
 * signed by the vertex's stored normal.
 */
#include "base/wingededge/umbrellaCurvature.h"

#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEFace.h"
#include "base/wingededge/SbWEVertex.h"

#include <Inventor/SbVec3f.h>

double umbrellaCurvature(const SbWEVertex& vertex, const SbVec3f* centroids)
{
    SbVec3f sum(0, 0, 0);
    int contributions = 0;
    auto add = [&](const SbWEFace* f) {
        if (!f)
            return;
        // The face id indexes the centroid array directly, so it must be a valid position in that
        // array.
        sum += centroids ? centroids[f->id] : f->centroid();
        ++contributions;
    };
    for (const SbWEEdge* e : vertex.edges) {
        add(e->face1);
        add(e->face2);
    }
    if (contributions == 0)
        return 0.0;
    // Example: a vertex at the origin with a centroid mean of (0,0,-1) and normal (0,0,1) gives d
    // = (0,0,-1) and a result of 1.
    const SbVec3f d = sum / float(contributions) - vertex.position;
    const double l = d.length();
    const SbVec3f& normal = vertex.normal;
    if (normal[0] == 0.0f && normal[1] == 0.0f && normal[2] == 0.0f)
        return l;
    // -(d / l . normal) * l
    return -(double(d[0]) * normal[0] + double(d[1]) * normal[1] + double(d[2]) * normal[2]);
}
