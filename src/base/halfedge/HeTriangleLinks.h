#pragma once
// The neighbourhood of one triangle of the half-edge model as a flat record, by position in the
// model's vectors.  Floods over the triangles read one such record per triangle instead of
// walking half-edge, partner and face records scattered over the pools.
#include <cstdint>

struct HeTriangleLinks {
    // The triangle across the edge from corner[k] to corner[(k + 1) % 3] (the k-th half-edge
    // from `first`), -1 on a border.
    std::int32_t neighbour[3];
    // The positions of the corners v[0], v[1], v[2] in the vertex vector.
    std::int32_t corner[3];
};
