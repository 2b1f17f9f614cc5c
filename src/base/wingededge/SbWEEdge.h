#pragma once
// An edge of a winged-edge object with its two faces and four wings.
//
// In face1's cycle the edge runs from vertex2 to vertex1, in face2's from vertex1 to vertex2.
// next1 / prev1 are the edges after / before it in face1's cycle (sharing vertex1 / vertex2),
// next2 / prev2 those in face2's cycle (sharing vertex2 / vertex1).  At a border (no face2),
// prev2 and next2 are the neighbouring border edges around vertex1 and vertex2, so border loops
// can be walked like faces.  Every reference points into the edge's own object; null means none.
#include "base/wingededge/SbWEList.h"
#include "base/wingededge/SbWERecordPool.h"

#include <cstdint>

class SbWEFace;
class SbWEVertex;

class SbWEEdge : public SbWELink {
public:
    SB_WE_POOLED(SbWEEdge)

    std::int32_t id = 0;
    std::int32_t objectId = 0;
    SbWEEdge* prev1 = nullptr;
    SbWEEdge* next1 = nullptr;
    SbWEEdge* prev2 = nullptr;
    SbWEEdge* next2 = nullptr;
    SbWEVertex* vertex1 = nullptr;
    SbWEVertex* vertex2 = nullptr;
    SbWEFace* face1 = nullptr;
    SbWEFace* face2 = nullptr;
    std::uint32_t flags = 0; // bits named in SbWEEdgeFlags.h
    std::int32_t silhouetteStamp = 0;

    // Turns the edge around: swaps the vertices and the wings of each face; the faces stay.
    void reverseEdge();
    // vertex2 when the given id is vertex1's, otherwise vertex1.
    SbWEVertex* otherEnd(std::int32_t vertexId) const;
    // True when a face is missing on either side.
    bool isBorder() const { return !face1 || !face2; }
};
