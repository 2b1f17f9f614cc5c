/*
 * Marks each border edge, and each edge whose two face normals point too far apart, as sharp,
 * along with its vertices; flags already set stay set.
 */
#include "base/wingededge/SbWESharpEdges.h"

#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWEVertexFlags.h"
#include "base/wingededge/SbWingedEdge.h"

#include <cmath>

void SbWESharpEdges::mark(SbWingedEdge& mesh, double angle)
{
    for (SbWEObject& o : mesh.objects)
        mark(o, angle);
}

void SbWESharpEdges::mark(SbWEObject& object, double angle)
{
    const double degree = 0.017453292519943295;
    // With angle 90 the limit is cos(90°) = 0, so normals more than 90° apart make the edge sharp.
    const double limit = std::cos((180.0 - angle) * degree);
    for (SbWEEdge& e : object.edges) {
        const bool sharp = !e.face1 || !e.face2 || double(e.face1->normal.dot(e.face2->normal)) < limit;
        if (!sharp)
            continue;
        e.flags |= SbWEEdgeFlags::SHARP;
        if (e.vertex1)
            e.vertex1->flags |= SbWEVertexFlags::ON_SHARP_EDGE;
        if (e.vertex2)
            e.vertex2->flags |= SbWEVertexFlags::ON_SHARP_EDGE;
    }
}
