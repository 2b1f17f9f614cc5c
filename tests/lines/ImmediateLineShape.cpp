/*
 * Draws the current line set in immediate mode from a callback node, reading coordinates, normals,
 * indices, orientation, thickness and texture values from the traversal state on each GL render
 * action. Every polyline between -1 separators becomes one glBegin/glEnd strip: a plain line strip
 * when thickness is unusable, otherwise two vertices per line vertex, offset on screen and
 * unprojected back into the scene. Thickness, orientation and texture values are read through a
 * running line-vertex counter that skips separators, so each of these arrays is used only if it
 * has at least one entry per non-separator index. The GL enable and colour-buffer state is pushed
 * and restored around the drawing.
 */
#include "ImmediateLineShape.h"

#include "lines/LineModes.h"
#include "lines/ScreenProjection.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineParameterizationElement.h"
#include "lines/SoLineShape.h"
#include "lines/SoLineTextureCoordinateElement.h"
#include "lines/SoLineThicknessElement.h"
#include "lines/SoOrientedCoordinateElement.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/bundles/SoMaterialBundle.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoLazyElement.h>
#include <Inventor/elements/SoMaterialBindingElement.h>
#include <Inventor/elements/SoNormalElement.h>
#include <Inventor/elements/SoTextureImageElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoCallback.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A zero vector is returned as zero instead of being divided by zero; for example, (3, 4) becomes
// (0.6, 0.8).
SbVec2f normalised(const SbVec2f& v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    return length > 0.0f ? SbVec2f(v[0] / length, v[1] / length) : SbVec2f(0.0f, 0.0f);
}

void draw(void* data, SoAction* anyAction)
{
    if (!anyAction->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    auto* action = static_cast<SoGLRenderAction*>(anyAction);
    const SoLineShape& shape = *static_cast<const SoLineShape*>(data);

    SoState* state = action->getState();
    // Invalidating the cache element keeps enclosing separators from caching this immediate-mode
    // output, so the callback runs, and prints, on every frame.
    SoCacheElement::invalidate(state);

    // Read the line set.
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const SoNormalElement* normals = SoNormalElement::getInstance(state);
    const SbLineArray<SbVec2f> orientation = SoOrientedCoordinateElement::get(state);
    const SbLineArray<float> thickness = SoLineThicknessElement::get(state);
    const bool fromParameterization = shape.useSoLineParameterization.getValue();
    const SbLineArray<float> textureSource = fromParameterization
                                                 ? SoLineParameterizationElement::get(state)
                                                 : SoLineTextureCoordinateElement::get(state);
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    const int32_t numCoords = coords->getNum();
    // At least three index entries and two coordinates are needed; with less, nothing is drawn and
    // the GL state is left untouched.
    if (indices.num < 3 || numCoords < 2)
        return;

    // One texture value per line vertex: the parameterization holds -1.0 at the separators.
    std::vector<float> textureValues;
    // The parameterization holds one value per index entry; dropping the -1.0 entries leaves one
    // value per line vertex, the same layout as the texture coordinate element.
    for (int32_t i = 0; i < textureSource.num; ++i)
        if (!fromParameterization || textureSource[i] != -1.0f)
            textureValues.push_back(textureSource[i]);
    // Out-of-range entries are counted too, matching k below, which advances before the range
    // check.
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
    // sendFirst sends material 0; further materials are sent only on the oriented thick path
    // below.
    materials.sendFirst();
    const bool perVertexMaterial =
        SoMaterialBindingElement::get(state) == SoMaterialBindingElement::PER_VERTEX;
    const int32_t numMaterials = SoLazyElement::getInstance(state)->getNumDiffuse();

    // Pushing these bits lets glPopAttrib restore depth test, lighting, alpha test, blend, the
    // blend function and the texture enable.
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
        // Blending is switched on only for MODULATE and BLEND, so the texture alpha shows through;
        // other models draw opaque.
        if (model == SoTextureImageElement::MODULATE || model == SoTextureImageElement::BLEND) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
    }

    // With thickness, orientation and a nonzero lineStripMode, texturing is turned off and the two
    // offset vertices per line vertex are sent as a line strip, which zigzags between the two
    // sides instead of filling the band.
    const bool zigZag = thick && oriented && lineStripMode != 0;
    if (zigZag)
        glDisable(GL_TEXTURE_2D);
    const GLenum primitive = !thick || zigZag ? GL_LINE_STRIP : GL_TRIANGLE_STRIP;

    // Draw one strip per polyline.
    bool open = false;
    bool printed = false;
    int32_t k = -1; // the current line vertex
    // A separator closes the open strip. A strip is begun only at its first in-range vertex, so a
    // polyline with no usable entries emits no empty glBegin/glEnd pair.
    for (int32_t i = 0; i < indices.num; ++i) {
        const int32_t index = indices[i];
        if (index == -1) {
            if (open)
                glEnd();
            open = false;
            continue;
        }
        // k advances before the range check, so an out-of-range entry still uses up its slot in
        // the per-vertex arrays.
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
        // Without orientation, the band extends t screen units straight down and up, lower vertex
        // first, with texture t = 0 on the lower side and 1 on the upper.
        if (!oriented) {
            const SbVec3f lower = unprojectOffset(state, SbVec2f(0.0f, -t), p);
            const SbVec3f upper = unprojectOffset(state, SbVec2f(0.0f, t), p);
            if (textured) {
                // Every textured vertex on this path prints a line; the ribbon test compares this
                // exact text.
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
        // The perpendicular is normalised so the offset is exactly t screen units on each side; a
        // zero vector stays zero, and both vertices then fall on p.
        const SbVec2f n = normalised(perpendicular2D(state, orientation[k]));
        const SbVec3f first = unprojectOffset(state, n * t, p);
        const SbVec3f second = unprojectOffset(state, -n * t, p);
        // Material k is sent only for PER_VERTEX binding and only while k is below the diffuse
        // count; otherwise the last material sent stays in effect.
        if (perVertexMaterial && k < numMaterials)
            materials.send(k, TRUE);
        if (haveNormals && k < normals->getNum())
            glNormal3fv(normals->get(k).getValue());
        if (textured) {
            // On this path only values outside [0, 1] are printed, prefixed with "wrong".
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
    // Flushing makes the printed lines reach stdout before the callback returns, where an output
    // capture can read them.
    if (printed)
        std::fflush(stdout);
    glPopAttrib();
}

} // namespace

// The node is returned unreferenced, and the settings pointer is stored without taking ownership,
// so the shape must outlive the node.
SoCallback* newImmediateLineShape(const SoLineShape* settings)
{
    SoCallback* node = new SoCallback;
    // The const_cast is needed only because setCallback takes a void pointer; draw reads the shape
    // through a const pointer.
    node->setCallback(draw, const_cast<SoLineShape*>(settings));
    return node;
}
