#pragma once
// Group node that turns the current winged-edge mesh into a half-edge triangle model and
// publishes it in SoHeModelElementVz for the nodes traversed after it.  The model is built on the
// first traversal after `built` was cleared (the application clears it whenever the mesh may have
// changed); every other traversal publishes it again unchanged.
#include "base/halfedge/SbHeModelVz.h"

#include "strokes/SoGeneratorGroupVz.h"

#include <Inventor/nodes/SoSubNode.h>

class SoGenerateHeModelVz : public SoGeneratorGroupVz {
    typedef SoGeneratorGroupVz inherited;
    SO_NODE_HEADER(SoGenerateHeModelVz);

public:
    static void initClass();
    SoGenerateHeModelVz();

    SbHeModelVz model; // owned; its records stay valid until the next build or the node's deletion
    bool built = false; // cleared: the next traversal rebuilds the model from the mesh

protected:
    ~SoGenerateHeModelVz() override;

    void publish(SoAction* action) override;
};
