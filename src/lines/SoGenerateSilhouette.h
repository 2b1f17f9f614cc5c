#pragma once
// Silhouette and sharp-edge extraction: the first line producer of the line pipeline.
//
// At every render traversal the node takes the current winged-edge mesh from the state, finds its
// border edges, its silhouette edges for the current camera and (optionally) its sharp edges,
// repairs triangle chunks and zig-zags, and then appends the edges to the current line set as
// two-entry polylines (sendLines TRUE) or draws them itself as GL lines, optionally only their
// visible parts as judged against the depth buffer (sendLines FALSE).
//
// Perspective views use a front/back test per face from the eye point; orthographic views a
// Gauss map on a cube with 31 x 31 cells per face, so only edges whose normal arcs lie near the
// view's great circle are tested.  Camera-independent work is prepared once per mesh.
#include "lines/DepthTileCache.h"
#include "lines/SilhouetteEdgeSet.h"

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

    // Meshes with more faces than this use the cell search in orthographic views (40000).
    // Tests lower or raise it to run either search on the same mesh.
    void setLargeMeshFaceLimit(int faces);

protected:
    ~SoGenerateSilhouette() override;
    void doAction(SoAction* action) override;

private:
    // The part of one edge's Gauss arc on one cube face, in that face's 2-D coordinates.
    struct ArcEntry {
        SbWEEdge* edge;
        SbVec2f a, b;
    };
    // Camera-independent data of one object (by its position in the mesh's object list).
    struct ObjectPreparation {
        bool done = false;
        std::vector<SbWEEdge*> border;
        std::vector<SbWEEdge*> sharp;
        std::vector<ArcEntry> arcs[6];                // orthographic only
        std::vector<std::vector<int32_t>> cells[6]; // arc indices per cell, large meshes only
    };
    struct ProjectedEnd;

    void extract(float creaseAngle, const SbViewVolume& volume, const SbMatrix& model,
                 SbWingedEdge& mesh, std::vector<SbWEEdge*>& result, int key);
    void prepareMesh(SbWingedEdge& mesh);
    void prepareObject(SbWEObject& object, ObjectPreparation& prep, bool orthographic,
                       double cosSharp);
    void insertGaussArc(SbWEEdge* edge, ObjectPreparation& prep);
    void perspectiveObject(SbWEObject& object, ObjectPreparation& prep);
    void orthographicObject(ObjectPreparation& prep, const SbVec3f& viewDirection);

    void testVisibility(const std::vector<SbWEEdge*>& candidates, double error,
                        std::vector<SbWEEdge*>& result, std::vector<std::vector<float>>& intervals);
    bool clippedSegmentTest(const SbWEEdge* edge, const SbMatrix& m, int width, int height, int x0,
                            int y0, double error, std::vector<float>& intervals);

    void appendLines(SoState* state, const std::vector<SbWEEdge*>& result);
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
    SilhouetteEdgeSet edgeSet;
    std::vector<int> cellScratch;

    // Shared by every silhouette node, because the mesh they read is shared: its prepared word
    // and its edges' cell-test stamps say nothing about which node wrote them.
    // A node that finds a mesh's prepared word at 0 starts a new preparation generation for it, so
    // another node that prepared the same mesh earlier sees that its preparation is stale even
    // though the word is 1 again.
    static std::unordered_map<const SbWingedEdge*, std::uint64_t> preparationGenerations;
    static std::uint64_t lastGeneration;
    // Cell-test stamp base of the current orthographic extraction; one counter for all nodes so
    // that two nodes on one mesh never reuse a stamp that the other left on an edge.
    static int testStamp;

    // The produced line set, valid until the next traversal.
    std::vector<SbVec3f> lineCoords;
    std::vector<int32_t> lineIndices;
};
