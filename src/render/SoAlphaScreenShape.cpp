/*
  SoAlphaScreenShape: a light-coloured shape with a texture shown where the light is low.

  FILE FORMAT/DEFAULTS:
    SoAlphaScreenShape {
        vertexProperty NULL
        coordIndex 0
        materialIndex -1
        normalIndex -1
        textureCoordIndex -1
        lightColor 1 1 1
    }

  coordIndex: triangle strips into the current coordinates, separated by -1.
  lightColor: colour of the first pass.
  The other indexed-shape fields are not read.

  First pass: the strips, unlit and untextured, in lightColor.  Second pass: the strips again,
  textured, vertex j (counting the entries that are not -1) coloured (1, 1, 1, light value j),
  under the alpha test "less than" 100/256; it stops at the last vertex that has a light value,
  so without a generator before the shape only the first pass is drawn.  The current texture
  coordinates are sent per vertex when the state holds some; otherwise the texture is projected:
  eye-linear texture coordinates (the eye position) through the texture matrix
  scale (4, 4, 1) x frustum (-1, 1, -1, 1, 1, 3).  Entries outside the coordinates are not drawn
  (reported once).  Every GL state the passes change is restored, the texture matrix included.
  Callback, pick and primitive generation do nothing.
*/
#include "render/SoAlphaScreenShape.h"

#include "base/support/Warning.h"
#include "render/SoIlluminatedGeometryElement.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/bundles/SoMaterialBundle.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoGLTextureCoordinateElement.h>
#include <Inventor/elements/SoTextureCoordinateElement.h>
#include <Inventor/misc/SoState.h>

#include <GL/gl.h>

namespace {

const GLfloat alphaLimit = 100.0f / 256.0f;

} // namespace

SO_NODE_SOURCE(SoAlphaScreenShape);

void SoAlphaScreenShape::initClass()
{
    if (SoIlluminatedGeometryElement::getClassTypeId() == SoType::badType())
        SoIlluminatedGeometryElement::initClass();
    SO_NODE_INIT_CLASS(SoAlphaScreenShape, SoIndexedShape, "IndexedShape");
    SO_ENABLE(SoGLRenderAction, SoIlluminatedGeometryElement);
    SO_ENABLE(SoGLRenderAction, SoGLTextureCoordinateElement);
}

SoAlphaScreenShape::SoAlphaScreenShape()
{
    SO_NODE_CONSTRUCTOR(SoAlphaScreenShape);
    SO_NODE_ADD_FIELD(lightColor, (1.0f, 1.0f, 1.0f));
}

SoAlphaScreenShape::~SoAlphaScreenShape() {}

void SoAlphaScreenShape::callback(SoCallbackAction*) {}

void SoAlphaScreenShape::generatePrimitives(SoAction*) {}

void SoAlphaScreenShape::GLRender(SoGLRenderAction* action)
{
    if (!shouldGLRender(action))
        return;
    SoState* state = action->getState();
    // The light values change in place, behind the element's node id.
    SoCacheElement::invalidate(state);

    // Bring the state Coin sends lazily (the texture among it) into OpenGL first, so that
    // restoring the attributes below gives back what Coin believes is set.
    SoMaterialBundle materials(action);
    materials.sendFirst();

    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const int32_t coordCount = coords->getNum();
    const SoIlluminatedGeometryElement* light = SoIlluminatedGeometryElement::getInstance(state);
    const int32_t valueCount = light && light->values ? light->count : 0;
    const SoTextureCoordinateElement* texture = SoTextureCoordinateElement::getInstance(state);
    const bool explicitTexture = texture &&
                                 texture->getType() == SoTextureCoordinateElement::EXPLICIT &&
                                 texture->getNum() > 0;
    const int32_t textureCount = explicitTexture ? texture->getNum() : 0;
    const int32_t indexCount = coordIndex.getNum();
    const int32_t* ci = coordIndex.getValues(0);

    // Draws the strips; the second pass colours and textures vertex j by its light value and
    // stops where the values end.  Entries outside the coordinates keep their place in the
    // vertex count but are not sent.
    int32_t outside = 0;
    auto drawStrips = [&](bool second) {
        bool open = false;
        int32_t j = 0;
        for (int32_t k = 0; k < indexCount; ++k) {
            const int32_t c = ci[k];
            if (c == -1) {
                if (open)
                    glEnd();
                open = false;
                continue;
            }
            if (second && j >= valueCount)
                break;
            if (!open)
                glBegin(GL_TRIANGLE_STRIP);
            open = true;
            if (c < 0 || c >= coordCount) {
                if (!second)
                    ++outside;
                ++j;
                continue;
            }
            if (second) {
                if (j < textureCount)
                    glTexCoord4fv(texture->get4(j).getValue());
                glColor4f(1.0f, 1.0f, 1.0f, light->values[j]);
            }
            glVertex3fv(coords->get3(c).getValue());
            ++j;
        }
        if (open)
            glEnd();
    };

    // Unlit and untextured; everything changed below is restored at the end.  Colour material
    // goes off too, or the colours sent here would become the material of later shapes.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);

    // First pass: the light colour.
    glColor3fv(lightColor.getValue().getValue());
    drawStrips(false);

    // Projected texture coordinates when the state has none: the eye position, through the
    // texture matrix's frustum.
    if (!explicitTexture) {
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glScalef(4.0f, 4.0f, 1.0f);
        glFrustum(-1.0, 1.0, -1.0, 1.0, 1.0, 3.0);
        // Eye planes are taken through the inverse of the current model-view matrix: with the
        // identity, the generated coordinate is the eye position itself.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        const GLfloat planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        const GLenum coordinates[4] = {GL_S, GL_T, GL_R, GL_Q};
        for (int i = 0; i < 4; ++i) {
            glTexGeni(coordinates[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGenfv(coordinates[i], GL_EYE_PLANE, planes[i]);
        }
        glPopMatrix();
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        glEnable(GL_TEXTURE_GEN_Q);
    }

    // Second pass: textured, light value as alpha, kept where the product is low.
    glEnable(GL_TEXTURE_2D);
    glAlphaFunc(GL_LESS, alphaLimit);
    glEnable(GL_ALPHA_TEST);
    drawStrips(true);

    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    if (!explicitTexture) {
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    glPopAttrib();

    if (outside > 0 && !reportedIndices) {
        reportedIndices = true;
        warn("SoAlphaScreenShape::GLRender", "%d %s outside the %d coordinates not drawn",
             int(outside), outside == 1 ? "index" : "indices", int(coordCount));
    }
}
