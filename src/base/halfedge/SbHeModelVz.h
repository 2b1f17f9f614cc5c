#pragma once
// Triangle mesh with half-edge connectivity, the model the stroke pipeline works on.  Vertices and
// triangles are added in order, then finalize links the half-edges: partners, the counter-clockwise
// ring around every vertex and boundary half-edges along the borders.  Records come from pools
// shared by all models and stay valid until the next clear or build.
#include "base/support/ChangeStamp.h"
#include "base/halfedge/HalfEdge.h"
#include "base/halfedge/HalfEdgeHash.h"
#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeTriangleLinks.h"
#include "base/halfedge/HeVertex.h"
#include "base/support/MemoryPool.h"

#include <Inventor/SbVec3f.h>

#include <vector>

class SbWingedEdge;

class SbHeModelVz {
public:
    using VertexPair = HalfEdgeHash::key_type; // (origin, target)
    using HalfEdgeMap = HalfEdgeHash;
    using PairHash = HalfEdgeHash::hasher;

    struct Bounds {
        SbVec3f min;
        SbVec3f max;
    };

    SbHeModelVz();
    ~SbHeModelVz();
    SbHeModelVz(const SbHeModelVz&) = delete;
    SbHeModelVz& operator=(const SbHeModelVz&) = delete;

    // Returns every record to its pool and empties the model; takes a new change stamp unless the
    // model was already empty and unbuilt.
    void clear();

    // Clears the model, then adds every vertex and every face of the mesh (faces fanned into
    // triangles from their first ring vertex) and finalizes.  Vertex indices run on across objects.
    void build(const SbWingedEdge& mesh);

    // Appends a vertex with the given index and grows the bounds.
    HeVertex* add(const SbVec3f& position, int index);

    // Appends the triangle of the vertices at positions i, j, k and inserts its three half-edges.
    // A triangle that names a vertex out of range, repeats a corner, or repeats a directed vertex
    // pair of an earlier triangle (inconsistent orientation, or an edge of more than two triangles)
    // is skipped with a message and null is returned.
    HeTriangle* add(int i, int j, int k, int index);

    // Creates a half-edge from origin to target (face null for a boundary half-edge) and stores it
    // under (origin, target), replacing an earlier entry; it becomes origin's outgoing half-edge
    // when origin has none.
    HalfEdge* insertEdge(HeVertex* origin, HeVertex* target, HeTriangle* face);

    // The half-edge stored for (origin, target), or null.
    HalfEdge* findEdge(const HeVertex* origin, const HeVertex* target) const;

    // Links partners, rings and boundary half-edges, computes the normals, fills `links` and
    // sets built.
    void finalize();

    // Whether `links` describes the triangles as they are: the model is built and every record's
    // index is its position.
    bool hasLinks() const { return built && links.size() == triangles.size(); }

    std::vector<HeTriangle*> triangles;
    std::vector<HeVertex*> vertices;
    HalfEdgeMap halfEdges;
    bool built;
    int lastVertexIndex;
    int lastTriangleIndex;
    ChangeStamp changeStamp;
    Bounds bounds;
    // The neighbours and corners of every triangle, by position, made by finalize; empty when a
    // triangle or a vertex has an index other than its position.
    std::vector<HeTriangleLinks> links;

    static MemoryPool<HalfEdge> hePool;
    static MemoryPool<HeVertex> vtxPool;
    static MemoryPool<HeTriangle> triPool;

private:
    // add for a triangle; with pairing (the build's own adds), the new half-edges are chained
    // through next and paired with the half-edges of earlier triangles that run the other way,
    // which finalize would otherwise look up in the map.
    HeTriangle* addTriangle(int i, int j, int k, int index, bool pairing);
    // finalize; paired: every triangle was added with pairing.
    void link(bool paired);
};
