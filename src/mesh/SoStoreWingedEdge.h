#pragma once
// Records the winged-edge mesh that is current at its place in the traversal, under the node
// itself as key, in SoWingedEdgeListElement; an SoSelectWingedEdge anywhere later makes it
// current again.  A scene file names the store with DEF and the select refers to it with USE:
//
//   DEF S SoStoreWingedEdge {}
//   ...
//   SoSelectWingedEdge { PointerOfStoreWEField USE S }
//
// The record is taken again on every render, callback, pick and bounding-box traversal, so it
// follows the current mesh at the store's place.  Only the pointer is kept: the mesh belongs to
// the node that published it.
#include <Inventor/fields/SoSFNode.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

class SoStoreWingedEdge : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoStoreWingedEdge);

public:
    static void initClass();
    SoStoreWingedEdge();

    // Kept so that scene files which set it still read; NULL, never the node itself (a node whose
    // own field refers to it could never be freed).  A file that sets it to the node is cleared
    // on reading.
    SoSFNode PointerOfMeField;

    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;
    void pick(SoPickAction* action) override;
    void getBoundingBox(SoGetBoundingBoxAction* action) override;
    void doAction(SoAction* action) override;

protected:
    ~SoStoreWingedEdge() override;
    SbBool readInstance(SoInput* in, unsigned short flags) override;
};
