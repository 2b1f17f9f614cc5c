#pragma once
// Shape that draws the current flow field over the model as short translucent green segments
// along every vertex's main direction: strong for selected (fixed) vertices, faint for free ones.
// It draws only in GL render traversals, only while `sendLines` is TRUE, and only a field made
// for the current half-edge model.  The segments are drawn from vertex arrays, in one call, kept
// by the GL in a buffer object per context and built again only when the model or the field's
// directions or flags change.  Their length is fixed on the screen, so it changes with the view:
// where the GL context runs vertex programs, the arrays hold every segment's centre and direction
// and a small vertex program applies the length of the frame, so turning or zooming the camera
// rebuilds nothing; elsewhere the segment ends are computed here, and built again whenever the
// length changes.
#include "base/support/InputSignature.h"
#include "lines/BufferedArrays.h"

#include <Inventor/fields/SoSFBool.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoSubNode.h>

#include <cstdint>
#include <vector>

class SoFlowFieldVz : public SoShape {
    typedef SoShape inherited;
    SO_NODE_HEADER(SoFlowFieldVz);

public:
    static void initClass();
    SoFlowFieldVz();

    SoSFBool sendLines; // TRUE: the field is drawn

    void GLRender(SoGLRenderAction* action) override;

    // TRUE (the default): the GL scales the segments where it runs vertex programs; FALSE: the
    // segment ends are computed here, as in contexts without them.  The pictures are the same.
    void setScaleInGL(bool on) { scaleInGL = on; }
    bool getScaleInGL() const { return scaleInGL; }
    // How often the arrays were built from the model and the field (in any GL context).
    int getArrayBuildCount() const { return arrayBuilds; }

protected:
    ~SoFlowFieldVz() override;

    void generatePrimitives(SoAction* action) override;
    void computeBBox(SoAction* action, SbBox3f& box, SbVec3f& center) override;

private:
    // What one GL context holds: the vertex program (0 where it could not be made), the
    // segments, and the inputs they were built from.
    struct ContextDrawing {
        std::uint32_t context = 0;
        bool programTried = false;
        unsigned int program = 0;
        BufferedArrays segments;
        InputSignature signature;
    };
    ContextDrawing& drawingFor(SoState* state);
    static void contextDestroyed(std::uint32_t context, void* closure);

    std::vector<char> selection; // the vertices' selected flags, for the signature
    std::vector<ContextDrawing> drawings;
    bool scaleInGL = true;
    int arrayBuilds = 0;
};
