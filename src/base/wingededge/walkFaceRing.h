#pragma once
// The ring walk of a face as a visitor, inline so hot loops (face normals) pay no list per face:
// calls visit(vertex) for each vertex of the boundary cycle in walk order, as
// SbWEFace::ringWalk describes (bounded by the face's edge count, stopping at a missing wing).
#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEFace.h"
#include "base/wingededge/SbWEVertex.h"

template <class Visit>
inline void walkFaceRing(const SbWEFace& face, Visit&& visit)
{
    if (face.edges.empty())
        return;
    const SbWEEdge* first = face.edges.front();
    const SbWEEdge* e = first;
    SbWEVertex* current = e->face1 == &face ? e->vertex1 : e->vertex2;
    for (std::size_t steps = 0; steps < face.edges.size(); ++steps) {
        visit(current);
        const SbWEEdge* next = e->vertex1 == current ? e->next1 : e->next2;
        if (!next)
            break;
        e = next;
        current = e->vertex1 == current ? e->vertex2 : e->vertex1;
        if (e->id == first->id)
            break;
    }
}
