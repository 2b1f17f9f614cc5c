#pragma once
// A face of a winged-edge object: its boundary edges and its unit normal.  The boundary runs
// counterclockwise about the normal; the first listed edge starts the ring walk.
#include "base/wingededge/SbWEEdgeList.h"
#include "base/wingededge/SbWEList.h"
#include "base/wingededge/SbWERecordPool.h"

#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <vector>

class SbWEEdge;
class SbWEVertex;

class SbWEFace : public SbWELink {
public:
    SB_WE_POOLED(SbWEFace)

    std::int32_t id = 0;
    std::int32_t objectId = 0;
    SbWEEdgeList<4> edges;       // boundary edges, a quad's inline; edges.front() starts the ring walk
    SbVec3f normal = SbVec3f(0, 0, 0);
    std::uint32_t flags = 0;            // bits named in SbWEFaceFlags.h

    // The vertices of the boundary cycle in walk order, each once: start at the first listed
    // edge's end in this face (vertex1 if the face is its face1, else vertex2) and follow the
    // wings of this face until the first edge comes round again.  The walk stops early at a
    // missing wing and after as many steps as the face lists edges, so a broken face cannot hang.
    void ringWalk(std::vector<SbWEVertex*>& out) const;
    std::vector<SbWEVertex*> ringWalk() const;

    // The mean of the ring walk's positions.
    SbVec3f centroid() const;
};
