#pragma once
// Draws indexed triangle strips twice: first filled in lightColor, then in white with each
// vertex's light value (SoIlluminatedGeometryElement) as alpha under an alpha test "less than"
// 100/256, textured.  With the default (modulating) texture environment the second pass shows
// the current texture where light value x texture alpha stays below the threshold, that is in
// the shadows.  When the state holds no texture coordinates the texture is projected from the
// eye through a fixed frustum.  Only GL render draws; the bounding box is the indexed shape's.
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/nodes/SoIndexedShape.h>
#include <Inventor/nodes/SoSubNode.h>

class SoAlphaScreenShape : public SoIndexedShape {
    typedef SoIndexedShape inherited;
    SO_NODE_HEADER(SoAlphaScreenShape);

public:
    static void initClass();
    SoAlphaScreenShape();

    SoSFColor lightColor; // colour of the first pass

    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoAlphaScreenShape() override;
    void generatePrimitives(SoAction* action) override;

private:
    bool reportedIndices = false;
};
