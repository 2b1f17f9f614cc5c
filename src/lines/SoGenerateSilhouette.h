#pragma once
// Silhouette and sharp-edge extraction: the first line producer of the line pipeline.
//
// At every render traversal the node takes the current winged-edge mesh from the state, finds its
// border edges, its silhouette edges for the current camera and (optionally) its sharp edges,
// repairs triangle chunks and zig-zags, and then appends the edges to the current line set as
// two-entry polylines (sendLines TRUE) or draws them itself as GL lines, optionally only their
// visible parts as judged against the depth buffer (sendLines FALSE).
//
// Perspective views use a front/back test per face from the eye point, over clusters of faces
// that are culled as a whole where they all face one way; orthographic views a Gauss map on a
// cube with 31 x 31 cells per face, so only edges whose normal arcs lie near the view's great
// circle are tested.  Camera-independent work is prepared once per mesh, in flat arrays.
#include "lines/DepthTileCache.h"
#include "lines/FrontFaceClusters.h"
#include "lines/GaussArcMap.h"
#include "lines/SilhouetteEdgeSet.h"
#include "lines/SilhouetteObjectArrays.h"

#include <Inventor/SbLinear.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFInt32.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class SbViewVolume;
class SbWEEdge;
class SbWEVertex;
class SbWEObject;
class SbWingedEdge;
class SoState;

class SoGenerateSilhouette : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoGenerateSilhouette);

public:
    static void initClass();
    SoGenerateSilhouette();

    SoSFBool doComputation;     // FALSE: the node does nothing
    SoSFBool displaySilhouette; // drawing: TRUE draws only the visible parts
    SoSFFloat maximalError;     // sampling step of the visibility test, window pixels
    SoSFBool displaySharpEdges; // FALSE: no edge is sharp
    SoSFFloat sharpEdgesAngle;  // crease angle in degrees
    SoSFBool sendLines;         // TRUE: append to the line set; FALSE: draw
    SoSFFloat lineWidth;        // drawing: GL line width and point size
    SoSFInt32 shapeKey;         // -1: every object; otherwise the object with this object id
    SoSFBool antialiasing;      // drawing: blended, smoothed lines and points
    SoSFBool fillLineCracks;    // drawing: segment end points drawn as points too

    void GLRender(SoGLRenderAction* action) override;
    // The current working mesh of the state, or null.
    virtual SbWingedEdge* getWingedEdge(SoState* state);
    void setColor(float r, float g, float b);

    // Meshes with more faces than this use the cell search in orthographic views (40000), for
    // their objects of more than 4096 faces (or more than the limit, when it is lower).
    // Tests lower or raise it to run either search on the same mesh.
    void setLargeMeshFaceLimit(int faces);

protected:
    ~SoGenerateSilhouette() override;
    void doAction(SoAction* action) override;

private:
    // Camera-independent data of one object (by its position in the mesh's object list), in
    // arrays by edge number (the edge's position in the object's list).
    struct ObjectPreparation {
        bool done = false;
        // What the preparation was made from, to notice a mesh changed behind its back.
        const SbWEObject* object = nullptr;
        size_t faceCount = 0, edgeCount = 0;
        SilhouetteObjectArrays arrays;
        FrontFaceClusters clusters; // perspective
        GaussArcMap gaussMap;       // orthographic
        // Perspective: the faces whose chunk mark the last extraction set; the next one clears
        // it (the front flags themselves are written only where they change).
        std::vector<SbWEFace*> chunkFaces;
    };
    struct ProjectedEnd;

    void extract(float creaseAngle, const SbViewVolume& volume, const SbMatrix& model,
                 SbWingedEdge& mesh, std::vector<SbWEEdge*>& result, int key);
    void prepareMesh(SbWingedEdge& mesh);
    bool preparationFits(const SbWingedEdge& mesh) const;
    void prepareObject(SbWEObject& object, ObjectPreparation& prep, bool orthographic,
                       double cosSharp);
    void insertFound(ObjectPreparation& prep, std::int32_t edge, std::uint32_t bits, bool counted);
    void perspectiveObject(ObjectPreparation& prep);
    void orthographicObject(ObjectPreparation& prep);

    void testVisibility(const std::vector<SbWEEdge*>& candidates, double error,
                        std::vector<SbWEEdge*>& result, std::vector<std::vector<float>>& intervals);
    bool clippedSegmentTest(const SbWEEdge* edge, const SbMatrix& m, int width, int height, int x0,
                            int y0, double error, std::vector<float>& intervals);

    void appendLines(SoState* state, const std::vector<SbWEEdge*>& result);
    // The coordinate given to a vertex in the current appending run, or -1.
    std::int32_t& coordinateSlot(const SbWEVertex* vertex);
    void newRun();
    void drawLines(const std::vector<SbWEEdge*>& result,
                   const std::vector<std::vector<float>>& intervals);

    SbVec3f color;
    DepthTileCache depthCache;
    double lastCreaseAngle;
    int lastProjection;
    // Stored view: they follow the camera unless cameraStaticMode is set.  Before the first
    // extraction the eye sits at the origin and looks down -z.
    SbVec3f eyePoint;
    SbVec3f secondSightPoint;

    // The preparation and the mesh (and its preparation generation) it was made for.
    const SbWingedEdge* preparedMesh;
    std::uint64_t preparedGeneration;
    std::vector<ObjectPreparation> preparations;
    bool largeMesh;
    int largeMeshFaceLimit;
    int vertexIdLimit;
    SilhouetteEdgeSet edgeSet;
    GaussArcMap::View gaussView; // the current orthographic view, for every object
    std::vector<std::int32_t> found;
    // Where each processed object's edges start in the result list.
    std::vector<size_t> resultRuns;

    // Shared by every silhouette node, because the mesh they read is shared: its prepared word
    // and its face flags say nothing about which node wrote them.
    // A node that finds a mesh's prepared word at 0 starts a new preparation generation for it, so
    // another node that prepared the same mesh earlier sees that its preparation is stale even
    // though the word is 1 again.  The last node that extracted from a mesh is kept too: a node
    // that writes front flags only where they change must write them all after another node.
    struct MeshRecord {
        std::uint64_t generation = 0;
        const SoGenerateSilhouette* lastWriter = nullptr;
    };
    static std::unordered_map<const SbWingedEdge*, MeshRecord> meshRecords;
    static std::uint64_t lastGeneration;

    // The produced line set, valid until the next traversal.
    std::vector<SbVec3f> lineCoords;
    std::vector<int32_t> lineIndices;
    // Appending: the vertices given a coordinate in the current run, and by vertex id the
    // position of its entry there (-1 for none; only the run's own entries are set).
    struct RunEntry {
        std::int32_t id;
        const SbWEVertex* vertex;
        std::int32_t coordinate;
    };
    std::vector<RunEntry> runEntries;
    std::vector<std::int32_t> runEntryOf;
    std::int32_t spareSlot = -1;
};
