#pragma once
// Group node that owns the scene's flow field: it resets the field whenever the curvature it was
// built from changes, and publishes it in SoFlowFieldElementVz for the nodes traversed after it
// (null without a half-edge model or curvature in the state).  The application's flow-field
// controls work on `flowField` directly between such resets.
#include "base/fields/SbFlowFieldVz.h"
#include "base/support/ChangeStamp.h"

#include "strokes/SoGeneratorGroupVz.h"

#include <Inventor/nodes/SoSubNode.h>

class SoGenerateFlowFieldVz : public SoGeneratorGroupVz {
    typedef SoGeneratorGroupVz inherited;
    SO_NODE_HEADER(SoGenerateFlowFieldVz);

public:
    static void initClass();
    SoGenerateFlowFieldVz();

    SbFlowFieldVz flowField;     // owned; valid until the node's deletion
    ChangeStamp curvatureStamp; // curvature stamp of the last reset; fresh at construction

protected:
    ~SoGenerateFlowFieldVz() override;

    void publish(SoAction* action) override;
};
