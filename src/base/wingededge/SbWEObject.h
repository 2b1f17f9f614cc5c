#pragma once
// One object of a winged-edge mesh: its vertex, edge and face records and their id counters.
// The object owns every record; records refer to each other by address, which is their position
// in these lists and stays valid while other records are added, removed or moved.
#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEFace.h"
#include "base/wingededge/SbWEList.h"
#include "base/wingededge/SbWEVertex.h"

#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <vector>

class SbWEAdaptiveData;

class SbWEObject {
public:
    // Between renumberings the counters are the next free ids of the append operations.
    std::int32_t numVertices = 0;
    std::int32_t numEdges = 0;
    std::int32_t numFaces = 0;
    std::int32_t objectId = 0;
    SbWEList<SbWEVertex> vertices;
    SbWEList<SbWEEdge> edges;
    SbWEList<SbWEFace> faces;

    SbWEObject() = default;
    explicit SbWEObject(std::int32_t objectId) : objectId(objectId) {}
    // Objects are deep-copied only through SbWingedEdge::copyObjects.
    SbWEObject(const SbWEObject&) = delete;
    SbWEObject& operator=(const SbWEObject&) = delete;

    // Ids 0, 1, 2, ... in list order; the matching counter becomes the number of records.
    void renumberVertices();
    void renumberEdges();
    void renumberFaces();
    void renumber();

    // Append a copy of the record (appendEdge takes over a heap record) with id = the matching
    // counter, then increment the counter; return the stored record.
    SbWEVertex* appendVertex(const SbWEVertex& vertex);
    SbWEEdge* appendEdge(SbWEEdge* edge);
    SbWEFace* appendFace(const SbWEFace& face);

    void clearVertexFlags();
    void clearVertexFlags(std::uint32_t mask);
    void clearEdgeFlags();
    void clearEdgeFlags(std::uint32_t mask);
    void clearFaceFlags();
    void clearFlags();

    // Every record gets objectId = this object's objectId.
    void stampObjectId();

    // A new array with (largest face id + 1) entries; entry [face id] is that face's centroid.
    // Entries at ids no face has are unset.  The caller deletes the array with delete[].
    SbVec3f* faceCentroidArray() const;

    // Mesh operations, carried out by the classes beside the model (SbWEConnector,
    // SbWESharpEdges, SbWETriangulator, SbWEPolygonator, subdivision/).
    void weldVertices(double tolerance);
    void markSharpEdges(double angle);
    void triangulate();
    void polygonate(double angle);
    // Subdivision drivers and single steps (SbWESubdivision, SbWECatmullClark, SbWEDooSabin).
    void subdivideCatmullClark(std::int32_t steps, bool smoothing);
    void subdivideDooSabin(std::int32_t steps);
    void catmullClarkStep(bool smoothing);
    void dooSabinStep();
    // Loop and modified Butterfly (SbWESubdivision, SbWETriangleSubdivision); the short forms
    // have smoothing on and no adaptivity, and criterion 0, threshold 45 and no extra data.
    void subdivideLoop(std::int32_t steps);
    void subdivideLoop(std::int32_t steps, bool smoothing, bool adaptive);
    void subdivideLoop(std::int32_t steps, bool smoothing, bool adaptive, std::int32_t criterion,
                       double threshold, const SbWEAdaptiveData* data);
    void subdivideButterfly(std::int32_t steps);
    void subdivideButterfly(std::int32_t steps, bool smoothing, bool adaptive);
    void subdivideButterfly(std::int32_t steps, bool smoothing, bool adaptive, std::int32_t criterion,
                            double threshold, const SbWEAdaptiveData* data);
    // One step; scheme SbWESubdivisionScheme::LOOP or BUTTERFLY.
    void subdivisionStep(std::int32_t scheme, bool smoothing, bool adaptive);
    // Face marks of an adaptive step (SbWEAdaptive).
    void markFacesByCriterion(std::int32_t criterion, double threshold, const SbWEAdaptiveData* data,
                              std::int32_t step);
    // Smoothing (SbWESmoothing): steps relaxation steps, then fresh face normals.
    void smooth(std::int32_t steps, double speed);
    void smoothStep(double speed);

    // Construction from triangle strips (see SbWingedEdge::buildFromTriangleStrips).

    // Adds one triangle of a strip.  Corner i has a position, a coordinate index (the new vertex's
    // id) and a normal.  When previous is set, the triangle shares previous's edge number `shared`
    // (0 or 1) and that edge's two corners; previous becomes the new face.
    // With byCoordIndex (one entry per coordinate index, null at first), a corner whose index
    // already has a vertex joins it and adds its normal to the vertex's, as
    // mergeDuplicateVertices would afterwards; the table then names the vertex of every index.
    // With pairHalves set to true, an edge that an earlier face left as a border half running
    // the other way is taken over as this face's half instead of being added a second time, as
    // linkEdges would pair them.  Where that could not match linkEdges (a third face on an edge,
    // two halves running the same way) *pairHalves becomes false and nothing is added: the
    // caller builds the object again without pairing.
    void addTriangle(const SbVec3f position[3], const std::int32_t coordIndex[3],
                     const SbVec3f normal[3], int shared, SbWEFace*& previous,
                     std::vector<SbWEVertex*>* byCoordIndex = nullptr, bool* pairHalves = nullptr);
    // Merges the vertices that use the same coordinate index into the first of them; afterwards
    // vertex ids are list positions and vertex normals are normalised sums of the corner normals.
    void mergeDuplicateVertices();
    // Pairs the half-edges that two strips create for one shared edge, orients every connected
    // patch consistently (agreeing with the vertex normals) and links each pair into one edge.
    void linkEdges();
    // linkEdges for an object whose halves were paired as the strips came: orients every
    // connected patch the same way, and puts the halves a face took over last in its edge list,
    // in the order linkEdges links them.  Vertex ids must be list positions.
    void orientPairedHalves();
    // Renumbers the edges, sets the counters and links border edges into loops; vertices without
    // a normal take the mean of their faces' normals unless fillNormals is false (for a caller
    // that computes every vertex normal afterwards).
    void finishObject(bool fillNormals = true);
    // Face normals from the ring walk; vertex normals as the mean of the adjacent face normals.
    void computeFaceNormals();
    void computeVertexNormals();
    // The face normals of the listed faces only (faces of this object).
    static void computeFaceNormals(const std::vector<SbWEFace*>& faces);
};
