#pragma once
// The result edges of one object during a silhouette extraction, with the per-face and per-vertex
// counters of how many result edges touch each face and end at each vertex, and the two repairs
// of typical artefacts near grazing faces (triangle chunks and mesh zig-zags).
//
// Membership lives in the edges' flags words (scratch during an extraction, 0 on entry): an edge
// is a result edge while it carries one of the SILHOUETTE_RESULT bits (SbWEEdgeFlags.h).  The set keeps
// every edge whose flags it changed in the order it first touched them, so the result comes out in
// a stable first-found order, and finish() can return every flag and counter it touched to 0.
// Counters are arrays indexed by face and vertex id, read through the edges' records.  Nothing is
// hashed.
#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <vector>

class SbWEEdge;
class SbWEFace;
class SbWEVertex;

class SilhouetteEdgeSet {
public:
    // Counter arrays for face ids below faceIds and vertex ids below vertexIds, all 0.
    void allocate(int faceIds, int vertexIds);

    // Sets bits on an edge; it becomes a result edge when one of them is a SILHOUETTE_RESULT bit.
    void insert(SbWEEdge* edge, std::uint32_t bits);
    // One more result edge at both vertices and at each present face of the edge.
    void count(const SbWEEdge* edge);
    static bool isResult(const SbWEEdge* edge);

    int& faceCount(const SbWEFace* face);
    int& vertexCount(const SbWEVertex* vertex);

    // The result edges in first-found order.
    std::vector<SbWEEdge*> members() const;

    // Removes the silhouette edges of triangles whose three edges are all results, except where
    // they join the silhouette edges that touch the triangle on the way nearest the eye.
    void repairTriangleChunks(const SbVec3f& eye);
    // Replaces the two result edges of a nearly edge-on triangle by its third edge when their
    // shared vertex has no other result edge.  The grazing test uses the eye point (perspective)
    // or the view direction (orthographic).
    void repairZigZags(bool perspective, const SbVec3f& eye, const SbVec3f& viewDirection);

    // The faces that the last triangle-chunk repair marked.
    const std::vector<SbWEFace*>& chunkFaces() const { return chunkTriangles; }

    // Appends the result edges in first-found order to out, then sets the flags of every edge the
    // set touched and every counter it touched to 0, and empties the set.
    void finish(std::vector<SbWEEdge*>& out);

private:
    void touch(SbWEEdge* edge);
    void uncount(const SbWEEdge* edge);
    void walkAroundChunk(SbWEEdge* start, SbWEVertex* startVertex, const SbVec3f& eye);
    // Marks a face once per repair; false when it was marked already.  Every face marked is
    // listed by the repair, which takes the marks off again through its list.
    bool markFace(const SbWEFace* face);
    void unmarkFaces(const std::vector<SbWEFace*>& faces);

    std::vector<SbWEEdge*> touched;
    std::vector<int> faceCounters, vertexCounters;
    std::vector<std::uint64_t> faceMarks; // a bit per face id: marked by the running repair
    std::int32_t markLimit = 0;           // face ids below it have a bit
    std::vector<SbWEFace*> chunkTriangles;
    int spare = 0; // stands in for counters of ids outside the arrays
};
