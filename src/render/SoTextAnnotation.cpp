/*
  SoTextAnnotation: lines of bitmap text at a point of the scene, drawn over everything else.

  FILE FORMAT/DEFAULTS:
    SoTextAnnotation {
        on TRUE
        translation 0 0 0
        string ""
        spacing 1
        justification LEFT
    }

  on: FALSE draws nothing (and adds no delayed path).
  translation: the anchor point in object space.
  string: one entry per text line; lines go down from the anchor, 2 x 12 x spacing pixels apart.
  spacing: line spacing factor.
  justification: where each line starts relative to the anchor's x:
    LEFT    the line starts at the anchor
    RIGHT   the line ends at the anchor
    CENTER  the line is centred on the anchor

  The text is black, on a white box of alpha 0.6 that reaches 3 pixels left and right and 2
  pixels above and below the measured text.  Bounding box empty, no primitives.
*/
#include "render/SoTextAnnotation.h"

#include "base/support/Warning.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoProjectionMatrixElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>
#include <Inventor/misc/SoState.h>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glx.h>

#include <string>

namespace {

void* const font = GLUT_BITMAP_HELVETICA_12;

// Set once the missing display has been reported.
bool reportedNoDisplay = false;

// True when GLUT's bitmap fonts can be used.  freeglut ends the process at a font call made
// before glutInit, and glutInit ends it when it cannot open its display; so GLUT is initialised
// here, once, with the display of the current GLX context, unless the program did it already.
bool glutFontReady()
{
    if (glutGet(GLUT_INIT_STATE))
        return true;
    Display* display = glXGetCurrentDisplay();
    if (!display) {
        if (!reportedNoDisplay)
            warn("SoTextAnnotation::GLRender",
                 "no X display for the GLUT bitmap font; text annotations are not drawn");
        reportedNoDisplay = true;
        return false;
    }
    std::string program = "Lumetra";
    std::string option = "-display";
    std::string name = DisplayString(display);
    char* argv[] = {&program[0], &option[0], &name[0], nullptr};
    int argc = 3;
    glutInit(&argc, argv);
    return true;
}

} // namespace

SO_NODE_SOURCE(SoTextAnnotation);

void SoTextAnnotation::initClass()
{
    SO_NODE_INIT_CLASS(SoTextAnnotation, SoShape, "Shape");
    SO_ENABLE(SoGLRenderAction, SoViewingMatrixElement);
    SO_ENABLE(SoGLRenderAction, SoProjectionMatrixElement);
    SO_ENABLE(SoGLRenderAction, SoModelMatrixElement);
    SO_ENABLE(SoGLRenderAction, SoViewportRegionElement);
    SO_ENABLE(SoGLRenderAction, SoGLCacheContextElement);
    SO_ENABLE(SoGetBoundingBoxAction, SoViewingMatrixElement);
    SO_ENABLE(SoGetBoundingBoxAction, SoProjectionMatrixElement);
    SO_ENABLE(SoGetBoundingBoxAction, SoModelMatrixElement);
    SO_ENABLE(SoGetBoundingBoxAction, SoViewportRegionElement);
}

SoTextAnnotation::SoTextAnnotation()
{
    SO_NODE_CONSTRUCTOR(SoTextAnnotation);
    SO_NODE_ADD_FIELD(on, (TRUE));
    SO_NODE_ADD_FIELD(translation, (0.0f, 0.0f, 0.0f));
    SO_NODE_ADD_FIELD(string, (""));
    SO_NODE_ADD_FIELD(spacing, (1.0f));
    SO_NODE_ADD_FIELD(justification, (LEFT));
    SO_NODE_DEFINE_ENUM_VALUE(Justification, LEFT);
    SO_NODE_DEFINE_ENUM_VALUE(Justification, RIGHT);
    SO_NODE_DEFINE_ENUM_VALUE(Justification, CENTER);
    SO_NODE_SET_SF_ENUM_TYPE(justification, Justification);
}

SoTextAnnotation::~SoTextAnnotation() {}

bool SoTextAnnotation::projectToPixels(const SbVec3f& point, const SbMatrix& matrix,
                                       const SbViewportRegion& viewport, SbVec3f& pixels)
{
    SbVec4f clip;
    matrix.multVecMatrix(SbVec4f(point[0], point[1], point[2], 1.0f), clip);
    if (!(clip[3] > 0.0f))
        return false;
    const SbVec3f q(clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]);
    const SbVec2s size = viewport.getViewportSizePixels();
    pixels.setValue((q[0] + 1.0f) * size[0] * 0.5f, (q[1] + 1.0f) * size[1] * 0.5f, q[2]);
    return true;
}

bool SoTextAnnotation::anchor(SoState* state, SbVec3f& pixels)
{
    // Object to clip space, row vectors: model, then viewing, then projection.
    const SbMatrix m = SoModelMatrixElement::get(state) * SoViewingMatrixElement::get(state) *
                       SoProjectionMatrixElement::get(state);
    return projectToPixels(SbVec3f(0.0f, 0.0f, 0.0f), m, SoViewportRegionElement::get(state),
                           pixels);
}

float SoTextAnnotation::lineExtent(int i) const
{
    int width = 0;
    for (const char* c = string[i].getString(); *c; ++c)
        width += glutBitmapWidth(font, static_cast<unsigned char>(*c));
    return float(width);
}

float SoTextAnnotation::lineHeight()
{
    return 12.0f;
}

SbVec3f SoTextAnnotation::lineOffset(int i) const
{
    float x = 0.0f;
    switch (justification.getValue()) {
    case RIGHT:
        x = -lineExtent(i);
        break;
    case CENTER:
        x = -lineExtent(i) * 0.5f;
        break;
    default:
        break;
    }
    return SbVec3f(x, -2.0f * lineHeight() * spacing.getValue() * float(i), 0.0f);
}

SbBox3f SoTextAnnotation::textBox(SoAction* action) const
{
    SoState* state = action->getState();
    SbBox3f box;
    SbVec3f a;
    if (!anchor(state, a))
        return box;
    // The font height in pixels at the viewport's resolution.
    const float f = 12.0f * (SoViewportRegionElement::get(state).getPixelsPerInch() / 72.0f);
    for (int i = 0; i < string.getNum(); ++i) {
        const SbVec3f p = a + lineOffset(i);
        box.extendBy(SbVec3f(p[0], p[1] + f, 0.0f));
        box.extendBy(SbVec3f(p[0] + lineExtent(i), p[1] - 5.0f, 0.0f));
    }
    return box;
}

void SoTextAnnotation::GLRender(SoGLRenderAction* action)
{
    // Switched off.
    if (!on.getValue())
        return;
    SoState* state = action->getState();

    // Draw after the rest of the scene, when the delayed paths are rendered.
    if (!action->isRenderingDelayedPaths()) {
        SoCacheElement::invalidate(state);
        action->addDelayedPath(action->getCurPath()->copy());
        return;
    }
    if (!glutFontReady())
        return;

    // Depth test off, anchor at the translation.
    state->push();
    const bool depthTestWasOn = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    if (!translation.isIgnored() && !translation.isDefault())
        SoModelMatrixElement::translateBy(state, this, translation.getValue());

    // Project the anchor to viewport pixels; an anchor not in front of the camera shows nothing.
    SbVec3f a;
    if (anchor(state, a)) {
        // Pixel coordinates: identity model-view, orthographic projection over the viewport.
        const SbVec2s size = SoViewportRegionElement::get(state).getViewportSizePixels();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0.0, double(size[0]), 0.0, double(size[1]), -1.0, 1.0);

        // Unlit, blended white at alpha 0.6 for the box.
        glPushAttrib(GL_LIGHTING_BIT);
        glDisable(GL_LIGHTING);
        glPushAttrib(GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
        if (!glIsEnabled(GL_BLEND)) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        glColor4f(1.0f, 1.0f, 1.0f, 0.6f);

        // The box, with a margin of 3 pixels across and 2 along.
        const SbBox3f box = textBox(action);
        if (!box.isEmpty()) {
            const SbVec3f& lo = box.getMin();
            const SbVec3f& hi = box.getMax();
            glRectf(lo[0] - 3.0f, lo[1] - 2.0f, hi[0] + 3.0f, hi[1] + 2.0f);
        }
        glPopAttrib();

        // The lines in black.  A start left of or below the window is reached from (0, 0) by
        // an empty bitmap's move, so the raster position stays valid and the visible part shows.
        glPushAttrib(GL_CURRENT_BIT);
        glColor3f(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < string.getNum(); ++i) {
            const SbVec3f p = a + lineOffset(i);
            if (p[0] < 0.0f || p[1] < 0.0f) {
                glRasterPos2f(0.0f, 0.0f);
                glBitmap(0, 0, 0.0f, 0.0f, p[0], p[1], nullptr);
            } else {
                glRasterPos2f(p[0], p[1]);
            }
            for (const char* c = string[i].getString(); *c; ++c)
                glutBitmapCharacter(font, static_cast<unsigned char>(*c));
        }

        // Restore the attributes, then the projection and the model-view matrix.
        glPopAttrib();
        glPopAttrib();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    if (depthTestWasOn)
        glEnable(GL_DEPTH_TEST);
    // Render caches must not capture this immediate-mode drawing.
    SoGLCacheContextElement::shouldAutoCache(state, SoGLCacheContextElement::DONT_AUTO_CACHE);
    state->pop();
}

void SoTextAnnotation::computeBBox(SoAction*, SbBox3f& box, SbVec3f& center)
{
    box.makeEmpty();
    center.setValue(0.0f, 0.0f, 0.0f);
}

void SoTextAnnotation::generatePrimitives(SoAction*) {}
