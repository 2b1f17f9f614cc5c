#pragma once
// A vertex of a winged-edge object: its position, its normal and the edges that meet at it.
#include "base/wingededge/SbWEEdgeList.h"
#include "base/wingededge/SbWEList.h"
#include "base/wingededge/SbWERecordPool.h"

#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <vector>

class SbWEEdge;

class SbWEVertex : public SbWELink {
public:
    SB_WE_POOLED(SbWEVertex)

    std::int32_t id = 0;
    std::int32_t objectId = 0;
    SbWEEdgeList<8> edges;         // incident edges, in the order they were attached
    SbVec3f position = SbVec3f(0, 0, 0);
    SbVec3f normal = SbVec3f(0, 0, 0);    // not necessarily unit length
    std::uint32_t flags = 0;              // bits named in SbWEVertexFlags.h
};
