/*
  SoOutline: a separator that outlines the screen image of its children.

  FILE FORMAT/DEFAULTS:
    SoOutline {
        renderCaching AUTO
        boundingBoxCaching AUTO
        renderCulling AUTO
        pickCulling AUTO
        outlineColor 0 0 0
        outlineWidth 1.5
    }

  outlineColor: the colour of the outline, drawn unlit over the picture.
  outlineWidth: its line width in pixels; 0 (or less) draws only the children.

  A node without children draws nothing.  Works in GL render traversals; other actions treat it
  as a separator.  On a frame that extracts the outline the children are traversed twice.
  Inside another outline's feedback pass only the children are rendered.
*/
#include "render/SoOutline.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoGLModelMatrixElement.h>
#include <Inventor/elements/SoGLMultiTextureEnabledElement.h>
#include <Inventor/elements/SoGLProjectionMatrixElement.h>
#include <Inventor/elements/SoGLViewingMatrixElement.h>
#include <Inventor/misc/SoState.h>

#include <GL/glu.h>

#include <cmath>

namespace {

// Matrix entries closer than this count as unchanged.
const float matrixTolerance = 0.001f;

} // namespace

SO_NODE_SOURCE(SoOutline);

void SoOutline::initClass()
{
    SO_NODE_INIT_CLASS(SoOutline, SoSeparator, "Separator");
    SO_ENABLE(SoGLRenderAction, SoGLModelMatrixElement);
    SO_ENABLE(SoGLRenderAction, SoGLViewingMatrixElement);
    SO_ENABLE(SoGLRenderAction, SoGLProjectionMatrixElement);
    SO_ENABLE(SoGLRenderAction, SoGLMultiTextureEnabledElement);
}

SoOutline::SoOutline()
{
    SO_NODE_CONSTRUCTOR(SoOutline);
    SO_NODE_ADD_FIELD(outlineColor, (0.0f, 0.0f, 0.0f));
    SO_NODE_ADD_FIELD(outlineWidth, (1.5f));
    // Nothing is stored yet; `extracted` makes the first comparison report a change.
    storedModel.makeIdentity();
    storedViewing.makeIdentity();
    storedProjection.makeIdentity();
    delta.setValue(0.0f, 0.0f, 0.0f);
}

SoOutline::~SoOutline() = default;

void SoOutline::GLRenderBelowPath(SoGLRenderAction* action)
{
    if (getNumChildren() == 0)
        return;
    inherited::GLRenderBelowPath(action);
    if (!(outlineWidth.getValue() > 0.0f))
        return;
    // Within another outline's feedback pass (or any pass that does not draw) the children are
    // all that counts; a feedback pass of our own would break the one in progress.
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER)
        return;

    SoState* state = action->getState();
    state->push();
    // The outline depends on the matrices, which no cache records.
    SoCacheElement::invalidate(state);
    extractAndDraw(action);
    state->pop();
}

int SoOutline::matricesChanged(SoGLRenderAction* action)
{
    SoState* state = action->getState();
    const SbMatrix& model = SoModelMatrixElement::get(state);
    const SbMatrix& viewing = SoViewingMatrixElement::get(state);
    const SbMatrix& projection = SoProjectionMatrixElement::get(state);
    delta.setValue(0.0f, 0.0f, 0.0f);
    bool changed = !extracted;
    bool translated = false;

    // Compare entry by entry; a translation entry counts apart.  The projection is stored only.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            if (std::fabs(model[r][c] - storedModel[r][c]) > matrixTolerance ||
                std::fabs(viewing[r][c] - storedViewing[r][c]) > matrixTolerance) {
                if (r == 3 && c < 3) {
                    translated = true;
                    delta[c] = model[3][c] - storedModel[3][c];
                } else {
                    changed = true;
                }
            }
        }
    storedModel = model;
    storedViewing = viewing;
    storedProjection = projection;
    return changed ? 1 : translated ? 2 : 0;
}

void SoOutline::extractAndDraw(SoGLRenderAction* action)
{
    // Extract: the children's feedback, merged and unprojected with the GL matrices they were
    // drawn with.  After a pure translation the points stay: they are in object space.
    if (matricesChanged(action) == 1) {
        tessellator.renderFeedback(getChildren(), action);
        tessellator.clearOutline();
        glGetDoublev(GL_MODELVIEW_MATRIX, tessellator.modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, tessellator.projection);
        glGetIntegerv(GL_VIEWPORT, tessellator.viewport);
        tessellator.tessellate();
        extracted = true;
    }

    // Draw every contour as a closed loop, unlit and untextured, in the outline colour and
    // width, over the children's image: the line runs along their silhouette, where their
    // surface turns away edge-on, and a depth test would hide the half of its width that lies
    // over them.
    SoMultiTextureEnabledElement::disableAll(action->getState());
    glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT | GL_LIGHTING_BIT | GL_COLOR_BUFFER_BIT |
                 GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glColor3fv(outlineColor.getValue().getValue());
    glLineWidth(outlineWidth.getValue());
    const SbVec3f* points = tessellator.points.getValues(0);
    for (const Tessellator::Contour& contour : tessellator.contours) {
        if (contour.count < 2)
            continue;
        glBegin(GL_LINE_LOOP);
        for (std::int32_t i = 0; i < contour.count; ++i)
            glVertex3fv(points[contour.first + i].getValue());
        glEnd();
    }
    glPopAttrib();
}

void SoOutline::Tessellator::clearOutline()
{
    points.setNum(0);
    outlinePointCount = 0;
    contours.clear();
}

void SoOutline::Tessellator::beginContour(GLenum)
{
    contours.push_back(Contour{outlinePointCount, 0});
}

void SoOutline::Tessellator::emitVertex(void* vertexData)
{
    const GLfloat* window = static_cast<const GLfloat*>(vertexData);
    GLdouble x, y, z;
    if (gluUnProject(window[0], window[1], window[2], modelView, projection, viewport, &x, &y,
                     &z) != GL_TRUE)
        return; // a singular matrix: the point has no object-space position
    points.set1Value(outlinePointCount, SbVec3f(float(x), float(y), float(z)));
    ++outlinePointCount;
}

void SoOutline::Tessellator::endContour()
{
    if (!contours.empty())
        contours.back().count = outlinePointCount - contours.back().first;
}
