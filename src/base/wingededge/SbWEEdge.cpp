/*
 * Turns an edge around and finds its other end from a vertex id.
 */
#include "base/wingededge/SbWEEdge.h"

#include "base/wingededge/SbWEVertex.h"

#include <utility>

void SbWEEdge::reverseEdge()
{
    std::swap(vertex1, vertex2);
    std::swap(prev1, next1);
    std::swap(prev2, next2);
}

SbWEVertex* SbWEEdge::otherEnd(std::int32_t vertexId) const
{
    // An id matching neither end, or a null vertex1, yields vertex1.
    return vertex1 && vertex1->id == vertexId ? vertex2 : vertex1;
}
