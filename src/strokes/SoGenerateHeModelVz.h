#pragma once
// Group node that turns the current winged-edge mesh into a half-edge triangle model and
// publishes it in SoHeModelElementVz for the nodes traversed after it.  The model is built on the
// first traversal after `built` was cleared (the application clears it whenever the mesh may have
// changed); every other traversal publishes it again unchanged.
#include "base/halfedge/SbHeModelVz.h"

#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoSubNode.h>

class SoGenerateHeModelVz : public SoGroup {
    typedef SoGroup inherited;
    SO_NODE_HEADER(SoGenerateHeModelVz);

public:
    static void initClass();
    SoGenerateHeModelVz();

    // Builds the model when due and publishes it; children are traversed by the GL render and
    // callback traversals only.
    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

    SbHeModelVz model; // owned; its records stay valid until the next build or the node's deletion
    bool built = false; // cleared: the next traversal rebuilds the model from the mesh

protected:
    ~SoGenerateHeModelVz() override;

private:
    void publish(SoAction* action);
};
