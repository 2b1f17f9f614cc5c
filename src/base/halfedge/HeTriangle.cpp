/*
 * Solves for p's edge-frame coordinates with triple products against the unit normal, so any
 * offset of p along the normal cancels out.
 */
#include "base/halfedge/HeTriangle.h"

#include "base/halfedge/HeVertex.h"

void HeTriangle::pointParameters(const SbVec3f& p, float& s, float& t) const
{
    const SbVec3f e1 = v[1]->position - v[0]->position;
    const SbVec3f e2 = v[2]->position - v[0]->position;
    const SbVec3f d = p - v[0]->position;
    const SbVec3f nxe2 = normal.cross(e2);
    // With the normal set by finalize, D is -|e1 x e2|, which is zero only for a degenerate
    // triangle.
    const float D = e1.dot(nxe2);
    s = d.dot(nxe2) / D;
    t = normal.dot(d.cross(e1)) / D;
}
