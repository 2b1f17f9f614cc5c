#pragma once
// Counts over a half-edge model shared by its tests.
#include "base/halfedge/SbHeModelVz.h"

// Half-edges without a triangle: one per border edge.
inline int boundaryHalfEdges(const SbHeModelVz& model)
{
    int n = 0;
    for (const auto& e : model.halfEdges)
        n += e.second->face ? 0 : 1;
    return n;
}
