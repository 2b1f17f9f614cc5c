/*
  SoLineShape: draws the current line set as GL line strips or screen-aligned ribbons.

  FILE FORMAT/DEFAULTS:
    SoLineShape {
        useSoLineParameterization FALSE
    }

  useSoLineParameterization: FALSE takes the texture coordinate along the line from the line
  texture coordinates, TRUE from the parameterization without its -1.0 separator values.

  Drawing, per polyline of the index list (k counts the line vertices):
  - without thickness: a GL line strip through the vertices;
  - with thickness, without orientation: a triangle strip of the points thickness_k screen units
    below and above each vertex (a vertical ribbon);
  - with thickness and orientation: a triangle strip of the points thickness_k screen units to
    either side across the orientation, or a line strip through them (untextured) while the
    global lineStripMode is set; per-vertex materials (PER_VERTEX binding only) and normals are
    sent per vertex.
  Thickness, orientation and texture values count only when they hold a value for every line
  vertex.  Lighting is on only when normals are present; depth testing is off.  Texturing prints
  "glTexCoord2f(%d)(%.3f) " per vertex for vertical ribbons and "wrong glTexCoord2f(%d)(%.3f) "
  for a value outside 0..1 on oriented ones.  Fewer than 3 index entries or 2 coordinates draw
  nothing.  Only GL render traversals draw; no bounding box, no primitives.
*/
#include "lines/SoLineShape.h"

#include "lines/LineModes.h"
#include "lines/ScreenProjection.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineParameterizationElement.h"
#include "lines/SoLineTextureCoordinateElement.h"
#include "lines/SoLineThicknessElement.h"
#include "lines/SoOrientedCoordinateElement.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/bundles/SoMaterialBundle.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoGLCoordinateElement.h>
#include <Inventor/elements/SoGLNormalElement.h>
#include <Inventor/elements/SoGLTextureImageElement.h>
#include <Inventor/elements/SoLazyElement.h>
#include <Inventor/elements/SoMaterialBindingElement.h>
#include <Inventor/elements/SoTextureImageElement.h>
#include <Inventor/misc/SoState.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// v scaled to unit length; a zero vector stays zero.
SbVec2f normalised(const SbVec2f& v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    return length > 0.0f ? SbVec2f(v[0] / length, v[1] / length) : SbVec2f(0.0f, 0.0f);
}

} // namespace

SO_NODE_SOURCE(SoLineShape);

void SoLineShape::initClass()
{
    SO_NODE_INIT_CLASS(SoLineShape, SoShape, "Shape");
    SO_ENABLE(SoGLRenderAction, SoGLCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoGLNormalElement);
    SO_ENABLE(SoGLRenderAction, SoGLTextureImageElement);
    SO_ENABLE(SoGLRenderAction, SoMaterialBindingElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoLineParameterizationElement);
    SO_ENABLE(SoGLRenderAction, SoLineTextureCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineThicknessElement);
    SO_ENABLE(SoGLRenderAction, SoOrientedCoordinateElement);
}

SoLineShape::SoLineShape()
{
    SO_NODE_CONSTRUCTOR(SoLineShape);
    SO_NODE_ADD_FIELD(useSoLineParameterization, (FALSE));
}

SoLineShape::~SoLineShape() {}

void SoLineShape::callback(SoCallbackAction*) {}

void SoLineShape::doAction(SoAction*) {}

void SoLineShape::computeBBox(SoAction*, SbBox3f& box, SbVec3f& center)
{
    box.makeEmpty();
    center.setValue(0.0f, 0.0f, 0.0f);
}

void SoLineShape::generatePrimitives(SoAction*) {}

void SoLineShape::GLRender(SoGLRenderAction* action)
{
    SoState* state = action->getState();
    // The drawing follows the global lineStripMode and prints per vertex: never cached.
    SoCacheElement::invalidate(state);
    if (!shouldGLRender(action))
        return;

    // Read the line set.
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const SoNormalElement* normals = SoNormalElement::getInstance(state);
    const SbLineArray<SbVec2f> orientation = SoOrientedCoordinateElement::get(state);
    const SbLineArray<float> thickness = SoLineThicknessElement::get(state);
    const bool fromParameterization = useSoLineParameterization.getValue();
    const SbLineArray<float> textureSource = fromParameterization
                                                 ? SoLineParameterizationElement::get(state)
                                                 : SoLineTextureCoordinateElement::get(state);
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    const int32_t numCoords = coords->getNum();
    if (indices.num < 3 || numCoords < 2)
        return;

    // One texture value per line vertex: the parameterization holds -1.0 at the separators.
    std::vector<float> textureValues;
    for (int32_t i = 0; i < textureSource.num; ++i)
        if (!fromParameterization || textureSource[i] != -1.0f)
            textureValues.push_back(textureSource[i]);
    int32_t lineVertices = 0;
    for (int32_t i = 0; i < indices.num; ++i)
        if (indices[i] != -1)
            ++lineVertices;
    // Per-vertex data describing another (older) index list is not used.
    const bool textured = !textureValues.empty() && int32_t(textureValues.size()) >= lineVertices;
    const bool thick = thickness.num > 0 && thickness.num >= lineVertices;
    const bool oriented = orientation.num > 0 && orientation.num >= lineVertices;
    const bool haveNormals = normals->getNum() > 0;

    // Material: the first one now, the others per vertex for PER_VERTEX binding.
    SoMaterialBundle materials(action);
    materials.sendFirst();
    const bool perVertexMaterial =
        SoMaterialBindingElement::get(state) == SoMaterialBindingElement::PER_VERTEX;
    const int32_t numMaterials = SoLazyElement::getInstance(state)->getNumDiffuse();

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    if (haveNormals)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        const SoTextureImageElement::Model model = SoTextureImageElement::getModel(state);
        if (model == SoTextureImageElement::MODULATE || model == SoTextureImageElement::BLEND) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
    }

    const bool zigZag = thick && oriented && lineStripMode != 0;
    if (zigZag)
        glDisable(GL_TEXTURE_2D);
    const GLenum primitive = !thick || zigZag ? GL_LINE_STRIP : GL_TRIANGLE_STRIP;

    // Draw one strip per polyline.
    bool open = false;
    bool printed = false;
    int32_t k = -1; // the current line vertex
    for (int32_t i = 0; i < indices.num; ++i) {
        const int32_t index = indices[i];
        if (index == -1) {
            if (open)
                glEnd();
            open = false;
            continue;
        }
        ++k;
        if (index < 0 || index >= numCoords)
            continue;
        if (!open) {
            glBegin(primitive);
            open = true;
        }
        const SbVec3f& p = coords->get3(index);
        if (!thick) {
            glVertex3fv(p.getValue());
            continue;
        }
        const float t = thickness[k];
        const float value = textured ? textureValues[k] : 0.0f;
        if (!oriented) {
            const SbVec3f lower = unprojectOffset(state, SbVec2f(0.0f, -t), p);
            const SbVec3f upper = unprojectOffset(state, SbVec2f(0.0f, t), p);
            if (textured) {
                std::printf("glTexCoord2f(%d)(%.3f) ", k, value);
                printed = true;
                glTexCoord2f(value, 0.0f);
            }
            glVertex3fv(lower.getValue());
            if (textured)
                glTexCoord2f(value, 1.0f);
            glVertex3fv(upper.getValue());
            continue;
        }
        const SbVec2f n = normalised(perpendicular2D(state, orientation[k]));
        const SbVec3f first = unprojectOffset(state, n * t, p);
        const SbVec3f second = unprojectOffset(state, -n * t, p);
        if (perVertexMaterial && k < numMaterials)
            materials.send(k, TRUE);
        if (haveNormals && k < normals->getNum())
            glNormal3fv(normals->get(k).getValue());
        if (textured) {
            if (value < 0.0f || value > 1.0f) {
                std::printf("wrong glTexCoord2f(%d)(%.3f) ", k, value);
                printed = true;
            }
            glTexCoord2f(value, 0.0f);
        }
        glVertex3fv(first.getValue());
        if (textured)
            glTexCoord2f(value, 1.0f);
        glVertex3fv(second.getValue());
    }
    if (open)
        glEnd();
    if (printed)
        std::fflush(stdout);
    glPopAttrib();
}
