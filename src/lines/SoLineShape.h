#pragma once
// Draws the current line set with OpenGL: thin line strips when the set carries no thickness,
// otherwise screen-aligned ribbons (triangle strips) of half-width thickness, vertical on the
// screen without orientation and across the orientation with it, optionally textured along the
// line.  With the global lineStripMode set, oriented ribbons are drawn as zig-zag line strips.
//
// Only GL render traversals draw; the shape has no bounding box and generates no primitives.
//
// The strips are kept as vertex arrays (LineArrays), built again only when what they are made of
// changes (the line set's contents, the materials sent per vertex, lineStripMode and, for
// ribbons, the view), and drawn with one call per frame from a buffer object per GL context
// where there is one.
#include "base/support/InputSignature.h"
#include "lines/LineArrayBuffers.h"
#include "lines/LineArrays.h"

#include <Inventor/SbVec3f.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoSubNode.h>

#include <string>
#include <vector>

class SoLineShape : public SoShape {
    typedef SoShape inherited;
    SO_NODE_HEADER(SoLineShape);

public:
    static void initClass();
    SoLineShape();

    // TRUE: the texture coordinate along the line comes from the parameterization (its -1.0
    // separator values dropped) instead of the line texture coordinates.
    SoSFBool useSoLineParameterization;

    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;
    void doAction(SoAction* action) override;

    // Times the vertex arrays were built (not counting frames that reused them).
    int getArrayBuildCount() const { return arrayBuilds; }

protected:
    ~SoLineShape() override;
    void computeBBox(SoAction* action, SbBox3f& box, SbVec3f& center) override;
    void generatePrimitives(SoAction* action) override;

private:
    // The drawing: its inputs at the last build, its arrays and their buffer objects, and the
    // console text it prints on every frame.
    InputSignature signature;
    LineArrays arrays;
    LineArrayBuffers buffers;
    std::string printed;
    int arrayBuilds = 0;
    std::vector<SbVec3f> points;     // the coordinates of the current traversal
    std::vector<float> textureValues; // one texture value per line vertex
};
