#pragma once
// The library's polygon mesh: a list of winged-edge objects plus the display settings and state
// flags that the mesh nodes share.
//
// Orientation: each face's boundary cycle runs counterclockwise about the face normal; in face1's
// cycle an edge runs from vertex2 to vertex1, in face2's from vertex1 to vertex2 (see SbWEEdge).
#include "base/wingededge/SbWEObject.h"

#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <list>
#include <vector>

class SbWingedEdge {
public:
    std::list<SbWEObject> objects;
    std::int32_t curvatureMode = 1;
    double threshold = 0.01;
    std::int32_t visualizationMode = 2;
    std::int32_t copyCurrent = 0;         // 1 while this working copy holds the generator's mesh
    std::int32_t modified = 0;            // 1 once the modifier node has applied its operations
    std::int32_t silhouettesPrepared = 0; // 1 while silhouette extraction's preparation is valid
    std::int32_t listsValid = 0;          // 1 while the shape's display lists match the mesh

    // Next edge and face ids of the construction; reset at the start of every object it builds.
    static std::int32_t nextEdgeId;
    static std::int32_t nextFaceId;

    SbWingedEdge() = default;
    SbWingedEdge(const SbWingedEdge& other);
    ~SbWingedEdge();

    // clear, deep copy of the other's objects, then its copyCurrent, modified, curvatureMode,
    // threshold and visualizationMode; silhouettesPrepared and listsValid keep their values.
    SbWingedEdge& operator=(const SbWingedEdge& other);

    // Appends deep copies of the source's objects (same ids, attributes and references).
    void copyObjects(const SbWingedEdge& source);
    // Gives the mesh a copy in list order would give (ids, attributes and references as they
    // are, silhouette stamps 0; nothing is renumbered).  Records stay in place where the ids
    // lead every reference back to its record; otherwise every record is replaced by a copy.
    void compact();
    // Whether every object's ids are unique, not negative and below its counters, and every
    // reference names a record of its own object through its id.  The mesh operations that
    // append records with ids from the counters (subdivision, triangulation) keep this so.
    bool idsConsistent() const;
    // compact for a mesh known to be id-consistent: only the silhouette stamps are reset.
    void compactConsistent();
    // Deletes every record and object; settings and flags stay.
    void clear();
    // Ids become list positions in every object.
    void renumber();

    // Summed list lengths over all objects.
    int getNumFaces() const;
    int getNumEdges() const;
    int getNumVertices() const;

    void clearFlags();

    // Mesh operations, carried out by the classes beside the model (SbWEConnector,
    // SbWESharpEdges, SbWEPolygonator, subdivision/SbWESubdivision): they change the mesh in
    // place and report nothing.
    void connect();
    void connectWithTolerance(double tolerance);
    void mergeObjects();
    void markSharpEdges(double angle);
    void polygonate(double angle);
    // Scheme codes: SbWESubdivisionScheme (1 Doo-Sabin, 2 Catmull-Clark, 3 Loop, 4 Butterfly).
    void subdivide(std::int32_t scheme, std::int32_t steps);
    void divide(std::int32_t scheme, std::int32_t steps);
    // Adaptive Loop (3) or Butterfly (4) pass (SbWEAdaptive); the short form marks by the
    // dihedral angle at 45 degrees.  Criterion codes: AdaptiveCriterion.h.
    void subdivideAdaptive(std::int32_t scheme, std::int32_t steps, bool smoothing);
    void subdivideAdaptive(std::int32_t scheme, std::int32_t steps, bool smoothing, std::int32_t criterion,
                           double threshold, const SbWEAdaptiveData* data);
    // Smoothing of every object (SbWESmoothing).
    void smooth(std::int32_t steps, double speed);

    int getCurvatureMode() const { return curvatureMode; }
    void setCurvatureMode(int mode) { curvatureMode = mode; }
    double getThreshold() const { return threshold; }
    void setThreshold(double value) { threshold = value; }
    int getVisualizationMode() const { return visualizationMode; }
    // Also marks the display lists stale, even when the mode does not change.
    void setVisualizationMode(int mode)
    {
        visualizationMode = mode;
        listsValid = 0;
    }

    // Appends one object with the given objectId built from triangle strips: the strips are
    // coordIndices cut into pieces of the given lengths; every corner takes its position from
    // coordinates and its normal from normals[normalIndices[...]] (normals may be the single zero
    // vector).  Triangles with a repeated coordinate index, and (defensively) triangles with a
    // coordinate index outside coordinates, are skipped and break the sharing along the strip;
    // a normal index outside normals gives that corner the zero normal.  The object comes out
    // linked, consistently oriented, with border loops, face and vertex normals, and renumbered;
    // a closed object whose faces all point into it is turned around to face out (its ids and
    // lists stay), whatever its strips' winding or normals say.
    void buildFromTriangleStrips(std::int32_t objectId, const std::vector<SbVec3f>& coordinates,
                                 const std::vector<std::int32_t>& normalIndices,
                                 const std::vector<SbVec3f>& normals,
                                 const std::vector<std::int32_t>& coordIndices,
                                 const std::vector<std::int32_t>& stripLengths);
};
