#pragma once
// Group node that fits the principal curvatures of the current half-edge model and publishes them
// in SoCurvatureElementVz for the nodes traversed after it.  The fit is redone only when the
// model's change stamp differs from the one the curvatures were computed for.
#include "base/fields/SbCurvatureVz.h"

#include "strokes/SoGeneratorGroupVz.h"

#include <Inventor/nodes/SoSubNode.h>

class SoGenerateCurvatureVz : public SoGeneratorGroupVz {
    typedef SoGeneratorGroupVz inherited;
    SO_NODE_HEADER(SoGenerateCurvatureVz);

public:
    static void initClass();
    SoGenerateCurvatureVz();

    SbCurvatureVz curvature; // owned; valid until the next refit or the node's deletion

protected:
    ~SoGenerateCurvatureVz() override;

    void publish(SoAction* action) override;
};
