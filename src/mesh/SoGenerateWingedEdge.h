#pragma once
// Group node that builds a winged-edge mesh from the triangle-strip geometry below it and
// publishes it through SoWingedEdgeElement before its children are traversed.
//
// Every IndexedTriangleStripSet below the node becomes one mesh object, numbered by its position
// among the strip sets in search order.  The i-th strip set takes its points from the i-th
// Coordinate3 and its normals from the i-th Normal (without any Coordinate3, from its own
// vertexProperty); points and normals are transformed into the node's space.  The node keeps the
// mesh as built and a working copy, which the modifier node may change in place; the working copy
// is the published mesh.  The mesh as built is kept as the strips it was built from: refreshing
// the working copy builds it from them again, so only one mesh is ever held.
#include "base/wingededge/SbWingedEdge.h"

#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFInt32.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoSubNode.h>

#include <cstdint>
#include <vector>

class SoGenerateWingedEdge : public SoGroup {
    typedef SoGroup inherited;
    SO_NODE_HEADER(SoGenerateWingedEdge);

public:
    static void initClass();
    SoGenerateWingedEdge();

    SoSFInt32 curvatureMode;
    SoSFFloat threshold;
    SoSFBool doBuildWingedEdge;
    SoSFInt32 visualizationMode;

    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;
    void pick(SoPickAction* action) override;
    void getBoundingBox(SoGetBoundingBoxAction* action) override;

    // Builds the mesh when a rebuild is due, refreshes the working copy when it was reset, and
    // publishes the working copy.
    void doAction(SoAction* action) override;

    // The next traversal builds the mesh from the geometry again.
    void requestRebuild();
    // The next traversal copies the built mesh into the working copy again.
    void resetWorkingMesh();
    void invalidateDisplayLists();
    void setVisualizationMode(int mode);
    void setCurvatureMode(int mode);
    // Faces of the mesh as built, whatever the working copy has become.
    int getNumOriginalFaces() const;

protected:
    ~SoGenerateWingedEdge() override;

private:
    // The strips of one object of the mesh as built, in the node's space.
    struct ObjectInput {
        std::int32_t objectId = 0;
        std::vector<SbVec3f> coordinates;
        std::vector<SbVec3f> normals;
        std::vector<std::int32_t> coordIndices;
        std::vector<std::int32_t> normalIndices;
        std::vector<std::int32_t> stripLengths;
    };

    // Reads the geometry below the node and builds the mesh from it into the working mesh.
    void build();
    // Builds the mesh as built again into the working mesh, without repeating its messages.
    void buildAgain();

    SbWingedEdge workingMesh;
    // The mesh as built is kept as the input it was built from, a small fraction of its size, so
    // that the node never holds two meshes: refreshing the working copy builds it again from this
    // input, which gives the same mesh as a copy would.
    std::vector<ObjectInput> builtInput;
    int builtFaces = 0;            // faces of the mesh as built
    bool workingIsBuilt = false;   // the working mesh is the mesh as built, untouched since
    bool rebuild = true;
    bool geometryFound = false;
};
