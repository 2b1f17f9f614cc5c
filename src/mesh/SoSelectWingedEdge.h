#pragma once
// Makes the winged-edge mesh that an SoStoreWingedEdge recorded earlier in the traversal the
// current mesh again (SoWingedEdgeElement), for every node after it:
//
//   SoSelectWingedEdge { PointerOfStoreWEField USE S }
//
// It acts in render, callback, pick and bounding-box traversals, the same as the store, so a
// shape's bounding box and a pick after it see the selected mesh.  A NULL field, a store that
// was not traversed before the select, or a node that is not a store make the current mesh
// null; the last case prints one message per field value.
#include <Inventor/fields/SoSFNode.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

class SoSelectWingedEdge : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoSelectWingedEdge);

public:
    static void initClass();
    SoSelectWingedEdge();

    // The store whose mesh is selected.
    SoSFNode PointerOfStoreWEField;

    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;
    void pick(SoPickAction* action) override;
    void getBoundingBox(SoGetBoundingBoxAction* action) override;
    void doAction(SoAction* action) override;

protected:
    ~SoSelectWingedEdge() override;
    // Adds the fields; called by the constructor.
    virtual void setUpFields();

private:
    // The field value last reported as not being a store (compared, never dereferenced).
    const SoNode* reportedNode = nullptr;
};
