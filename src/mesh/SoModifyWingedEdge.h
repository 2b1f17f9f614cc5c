#pragma once
// Applies the mesh operations to the current winged-edge mesh, in place and in a fixed order,
// once per mesh: connecting, polygonation, sharp edges, dividing, adaptive and regular
// subdivision, smoothing.  It edits the generator's working copy found in SoWingedEdgeElement and
// marks it modified, so later traversals leave it alone until touchMesh (or a fresh working copy
// from the generator) makes it eligible again.
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFInt32.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

class SbWingedEdge;

class SoModifyWingedEdge : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoModifyWingedEdge);

public:
    static void initClass();
    SoModifyWingedEdge();

    SoSFBool connectObjects;
    SoSFInt32 dividingMode;
    SoSFInt32 dividingSteps;
    SoSFBool polygonationMode;
    SoSFFloat sharpAngle;
    SoSFFloat smoothingSpeed;
    SoSFInt32 smoothingSteps;
    SoSFInt32 subdivisionMode;
    SoSFInt32 subdivisionSteps;
    SoSFInt32 adaptiveSubdivisionSteps;
    SoSFInt32 adaptiveSubdivisionMode;
    SoSFBool useSharpAngles;

    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;
    void pick(SoPickAction* action) override;
    void getBoundingBox(SoGetBoundingBoxAction* action) override;
    // Remembers the current mesh and, unless it is missing, already modified or empty, applies
    // the operations to it.
    void doAction(SoAction* action) override;

    // On the mesh seen last: the next traversal starts from a fresh copy of the built mesh and
    // applies the operations anew with the current fields.  Nothing before the first traversal.
    void touchMesh();
    // Counts of the mesh seen last, 0 without one.
    int getNumObjects() const;
    int getNumFaces() const;
    int getNumEdges() const;
    int getNumVertices() const;

protected:
    ~SoModifyWingedEdge() override;

private:
    SbWingedEdge* mesh = nullptr; // seen by the last traversal; the generator owns it
};
