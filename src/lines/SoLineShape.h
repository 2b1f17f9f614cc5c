#pragma once
// Draws the current line set with OpenGL: thin line strips when the set carries no thickness,
// otherwise screen-aligned ribbons (triangle strips) of half-width thickness, vertical on the
// screen without orientation and across the orientation with it, optionally textured along the
// line.  With the global lineStripMode set, oriented ribbons are drawn as zig-zag line strips.
//
// Only GL render traversals draw; the shape has no bounding box and generates no primitives.
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoSubNode.h>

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

protected:
    ~SoLineShape() override;
    void computeBBox(SoAction* action, SbBox3f& box, SbVec3f& center) override;
    void generatePrimitives(SoAction* action) override;
};
