/*
 * Gathers a face's boundary vertices via walkFaceRing and averages their positions.
 */
#include "base/wingededge/SbWEFace.h"

#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEVertex.h"
#include "base/wingededge/walkFaceRing.h"

void SbWEFace::ringWalk(std::vector<SbWEVertex*>& out) const
{
    // Cleared first, so a reused vector holds only this walk.
    out.clear();
    walkFaceRing(*this, [&out](SbWEVertex* v) { out.push_back(v); });
}

std::vector<SbWEVertex*> SbWEFace::ringWalk() const
{
    std::vector<SbWEVertex*> ring;
    ringWalk(ring);
    return ring;
}

SbVec3f SbWEFace::centroid() const
{
    std::vector<SbWEVertex*> ring;
    ringWalk(ring);
    SbVec3f sum(0, 0, 0);
    for (const SbWEVertex* v : ring)
        sum += v->position;
    // An empty walk returns the zero vector rather than dividing by zero.
    if (!ring.empty())
        sum /= float(ring.size());
    return sum;
}
