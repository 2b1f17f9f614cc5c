#pragma once
// Shape that draws the current flow field over the model as short translucent green segments
// along every vertex's main direction: strong for selected (fixed) vertices, faint for free ones.
// It draws only in GL render traversals, only while `sendLines` is TRUE, and only a field made
// for the current half-edge model.  The segments are drawn from vertex arrays, in one call, built
// again only when the model, the field's directions or flags or the view's scale change.
#include "base/support/InputSignature.h"
#include "lines/LineArrayBuffers.h"
#include "lines/LineArrays.h"

#include <Inventor/fields/SoSFBool.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoSubNode.h>

#include <vector>

class SoFlowFieldVz : public SoShape {
    typedef SoShape inherited;
    SO_NODE_HEADER(SoFlowFieldVz);

public:
    static void initClass();
    SoFlowFieldVz();

    SoSFBool sendLines; // TRUE: the field is drawn

    void GLRender(SoGLRenderAction* action) override;

protected:
    ~SoFlowFieldVz() override;

    void generatePrimitives(SoAction* action) override;
    void computeBBox(SoAction* action, SbBox3f& box, SbVec3f& center) override;

private:
    InputSignature signature;
    std::vector<char> selection; // the vertices' selected flags, for the signature
    LineArrays arrays;
    LineArrayBuffers buffers;
};
