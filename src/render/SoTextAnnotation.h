#pragma once
// Lines of bitmap text (GLUT's Helvetica 12) at a point of the scene, on a translucent white box,
// drawn on top of everything else: the node adds its path to the render action's delayed paths
// and draws in the delayed pass, in pixel coordinates, with the depth test off.
//
// The text never enlarges a bounding box and generates no primitives, so it is never picked.
// Its drawing depends on the viewport and the camera, so it forbids auto-caching around itself.
//
// The box is measured with a font height of 12 x (pixels per inch / 72) pixels while the glyphs
// are always 12 pixels high: at the default 72 pixels per inch both agree; at 144 the box
// reaches 12 pixels higher than the glyphs.
//
// GLUT is initialised on first use with the display of the current GLX context (unless the
// program did so already); without one no text is drawn and one console line says so.
#include <Inventor/SbBox3f.h>
#include <Inventor/SbLinear.h>
#include <Inventor/fields/SoMFString.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFVec3f.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoSubNode.h>

class SbViewportRegion;
class SoState;

class SoTextAnnotation : public SoShape {
    typedef SoShape inherited;
    SO_NODE_HEADER(SoTextAnnotation);

public:
    static void initClass();
    SoTextAnnotation();

    enum Justification { LEFT = 1, RIGHT = 2, CENTER = 3 };

    SoSFBool on;
    SoSFVec3f translation;     // anchor point in object space
    SoMFString string;         // one entry per text line
    SoSFFloat spacing;         // line spacing factor
    SoSFEnum justification;    // Justification

    void GLRender(SoGLRenderAction* action) override;

protected:
    ~SoTextAnnotation() override;
    void computeBBox(SoAction* action, SbBox3f& box, SbVec3f& center) override;
    void generatePrimitives(SoAction* action) override;

private:
    // The point transformed by matrix (object to clip space) in viewport pixels, origin at the
    // lower-left corner, z the normalised depth; false when the point is not in front of the
    // camera (clip w of 0 or below), which has no image.
    static bool projectToPixels(const SbVec3f& point, const SbMatrix& matrix,
                                const SbViewportRegion& viewport, SbVec3f& pixels);
    // The anchor, the origin of the current model matrix, in viewport pixels.
    static bool anchor(SoState* state, SbVec3f& pixels);
    // Width of line i in pixels.
    float lineExtent(int i) const;
    static float lineHeight();
    // Start of line i relative to the anchor, in pixels.
    SbVec3f lineOffset(int i) const;
    // The pixel box around the text for the action's current state; empty without lines.
    SbBox3f textBox(SoAction* action) const;
};
