#pragma once
// Half-edge triangle model that validates what it is given while it grows: sequential vertex and
// triangle ids, defined corners, no degenerate triangles and every directed edge at most once, so
// the surface is a consistently oriented 2-manifold.  finalize() then links partners, border
// half-edges, vertex rings and vertex normals.  Every violation throws a MeshwendError.
#include "HalfEdge.h"
#include "HalfEdgeMap.h"
#include "HeTriangle.h"
#include "HeVertex.h"

#include <cstdint>
#include <vector>

class HeModel {
public:
    HeModel();
    ~HeModel(); // deletes every half-edge, vertex and triangle
    HeModel(const HeModel&) = delete;
    HeModel& operator=(const HeModel&) = delete;

    // Adds the vertex with the given id, which must follow lastVertexIndex.
    void add(const float position[3], int32_t id);
    // Adds the triangle (i, j, k) with the given id, which must follow lastTriangleIndex.  A triangle
    // with two equal corners prints a note, is left out and returns false.
    bool add(int32_t i, int32_t j, int32_t k, int32_t id);

    // Creates the triangle record with its unit normal.
    HeTriangle* newTriangleRef(HeVertex* a, HeVertex* b, HeVertex* c, int32_t id);
    // Creates the half-edge origin -> target of the given triangle (none for a border half-edge).
    HalfEdge* insertEdge(HeVertex* origin, HeVertex* target, HeTriangle* face);
    // The half-edge origin -> target, or null.
    HalfEdge* findEdge(const HeVertex* origin, const HeVertex* target) const;

    // Links partners, border half-edges and rings, normalises the vertex normals.
    void finalize();

    std::vector<HeTriangle*> triangles; // in id order
    std::vector<HeVertex*> vertices;    // in id order
    HalfEdgeMap halfEdges;              // (origin, target) -> half-edge, border half-edges included
    bool finalized = false;
    int32_t lastVertexIndex = -1;
    int32_t lastTriangleIndex = -1;
};
