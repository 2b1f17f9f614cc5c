#include "base/wingededge/SbWEFace.h"

#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEVertex.h"

void SbWEFace::ringWalk(std::vector<SbWEVertex*>& out) const
{
    out.clear();
    if (edges.empty())
        return;
    const SbWEEdge* first = edges.front();
    const SbWEEdge* e = first;
    SbWEVertex* current = e->face1 == this ? e->vertex1 : e->vertex2;
    for (std::size_t steps = 0; steps < edges.size(); ++steps) {
        out.push_back(current);
        const SbWEEdge* next = e->vertex1 == current ? e->next1 : e->next2;
        if (!next)
            break;
        e = next;
        current = e->vertex1 == current ? e->vertex2 : e->vertex1;
        if (e->id == first->id)
            break;
    }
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
    if (!ring.empty())
        sum /= float(ring.size());
    return sum;
}
