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
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoProjectionMatrixElement.h>
#include <Inventor/elements/SoTextureImageElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>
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
    textureValues.clear();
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
    const SoLazyElement* lazy = SoLazyElement::getInstance(state);
    const int32_t numMaterials = lazy->getNumDiffuse();

    const bool zigZag = thick && oriented && lineStripMode != 0;
    const GLenum primitive = !thick || zigZag ? GL_LINE_STRIP : GL_TRIANGLE_STRIP;
    // Oriented ribbons send materials and normals per vertex; vertices before the first one sent
    // keep the current colour and normal.
    const bool sendMaterials = thick && oriented && perVertexMaterial;
    const bool sendNormals = thick && oriented && haveNormals;
    GLfloat current[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (sendMaterials)
        glGetFloatv(GL_CURRENT_COLOR, current);
    const SbVec4f currentColor(current);
    current[0] = current[1] = 0.0f;
    current[2] = 1.0f;
    if (sendNormals)
        glGetFloatv(GL_CURRENT_NORMAL, current);
    const SbVec3f currentNormal(current[0], current[1], current[2]);

    // The arrays follow the line set, what is sent per vertex, the kind of strip and, for
    // ribbons, the view.
    points.resize(std::size_t(numCoords));
    for (int32_t i = 0; i < numCoords; ++i)
        points[std::size_t(i)] = coords->get3(i);
    signature.begin();
    const bool kinds[] = {textured, thick, oriented, haveNormals, zigZag, sendMaterials};
    signature.add(kinds, sizeof kinds);
    signature.addArray(points.data(), numCoords);
    signature.addArray(indices.values, indices.num);
    signature.addArray(thick ? thickness.values : nullptr, thickness.num);
    signature.addArray(thick && oriented ? orientation.values : nullptr, orientation.num);
    signature.addArray(thick && textured ? textureValues.data() : nullptr,
                       std::ptrdiff_t(textureValues.size()));
    if (sendNormals) {
        signature.addArray(normals->getArrayPtr(), normals->getNum());
        signature.add(currentNormal);
    }
    if (sendMaterials) {
        signature.add(currentColor);
        signature.add(lazy->isPacked());
        signature.addArray(lazy->isPacked() ? lazy->getPackedPointer() : nullptr, numMaterials);
        signature.addArray(lazy->getDiffusePointer(), numMaterials);
        signature.addArray(lazy->getTransparencyPointer(), lazy->getNumTransparencies());
    }
    if (thick) {
        signature.add(SoModelMatrixElement::get(state).getValue(), sizeof(SbMat));
        signature.add(SoViewingMatrixElement::get(state).getValue(), sizeof(SbMat));
        signature.add(SoProjectionMatrixElement::get(state).getValue(), sizeof(SbMat));
        const SbVec2s window = SoViewportRegionElement::get(state).getWindowSize();
        const short size[2] = {window[0], window[1]};
        signature.add(size, sizeof size);
    }
    if (signature.end()) {
        ++arrayBuilds;
        // The colours the materials give, as the material bundle sends them.
        std::vector<SbVec4f> materialColors;
        if (sendMaterials) {
            for (int32_t k = 0; k < numMaterials && k < lineVertices; ++k) {
                materials.send(k, FALSE);
                GLfloat c[4];
                glGetFloatv(GL_CURRENT_COLOR, c);
                materialColors.emplace_back(c);
            }
        }

        // One strip per polyline.
        arrays.clear((thick && textured ? LineArrays::TEXTURE_COORDS : 0) |
                     (sendMaterials ? LineArrays::COLORS : 0) |
                     (sendNormals ? LineArrays::NORMALS : 0));
        arrays.color(currentColor);
        arrays.normal(currentNormal);
        printed.clear();
        char text[64];
        bool open = false;
        int32_t k = -1; // the current line vertex
        for (int32_t i = 0; i < indices.num; ++i) {
            const int32_t index = indices[i];
            if (index == -1) {
                if (open)
                    arrays.end();
                open = false;
                continue;
            }
            ++k;
            if (index < 0 || index >= numCoords)
                continue;
            if (!open) {
                arrays.begin(primitive);
                open = true;
            }
            const SbVec3f& p = points[std::size_t(index)];
            if (!thick) {
                arrays.vertex(p);
                continue;
            }
            const float t = thickness[k];
            const float value = textured ? textureValues[std::size_t(k)] : 0.0f;
            if (!oriented) {
                const SbVec3f lower = unprojectOffset(state, SbVec2f(0.0f, -t), p);
                const SbVec3f upper = unprojectOffset(state, SbVec2f(0.0f, t), p);
                if (textured) {
                    std::snprintf(text, sizeof text, "glTexCoord2f(%d)(%.3f) ", k, value);
                    printed += text;
                    arrays.texCoord(SbVec2f(value, 0.0f));
                }
                arrays.vertex(lower);
                if (textured)
                    arrays.texCoord(SbVec2f(value, 1.0f));
                arrays.vertex(upper);
                continue;
            }
            const SbVec2f n = normalised(perpendicular2D(state, orientation[k]));
            const SbVec3f first = unprojectOffset(state, n * t, p);
            const SbVec3f second = unprojectOffset(state, -n * t, p);
            if (sendMaterials && k < numMaterials)
                arrays.color(materialColors[std::size_t(k)]);
            if (sendNormals && k < normals->getNum())
                arrays.normal(normals->get(k));
            if (textured) {
                if (value < 0.0f || value > 1.0f) {
                    std::snprintf(text, sizeof text, "wrong glTexCoord2f(%d)(%.3f) ", k, value);
                    printed += text;
                }
                arrays.texCoord(SbVec2f(value, 0.0f));
            }
            arrays.vertex(first);
            if (textured)
                arrays.texCoord(SbVec2f(value, 1.0f));
            arrays.vertex(second);
        }
        if (open)
            arrays.end();
        if (sendMaterials)
            materials.send(0, FALSE); // the first colour is current again, as on other frames
    }

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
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
    if (zigZag)
        glDisable(GL_TEXTURE_2D);
    buffers.draw(state, arrays);
    if (!printed.empty()) {
        std::fputs(printed.c_str(), stdout);
        std::fflush(stdout);
    }
    glPopAttrib();
}
