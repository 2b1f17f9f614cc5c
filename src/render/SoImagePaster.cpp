/*
  SoImagePaster: draws an image into the window.

  FILE FORMAT/DEFAULTS:
    SoImagePaster {
        image 0 0 0
    }

  image: drawn with its lower-left pixel at the viewport's lower-left corner; an image that is
  not an RGB image is reported and not drawn.

  Works in GL render traversals only.
*/
#include "render/SoImagePaster.h"

#include "base/support/Warning.h"
#include "render/ImageValue.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

SO_NODE_SOURCE(SoImagePaster);

void SoImagePaster::initClass()
{
    SO_NODE_INIT_CLASS(SoImagePaster, SoNode, "Node");
}

SoImagePaster::SoImagePaster()
{
    SO_NODE_CONSTRUCTOR(SoImagePaster);
    SO_NODE_ADD_FIELD(image, (SbVec2s(0, 0), 0, nullptr));
}

SoImagePaster::~SoImagePaster() = default;

void SoImagePaster::GLRender(SoGLRenderAction* action)
{
    SoState* state = action->getState();
    // The image may be connected to a field that changes during this very traversal.
    SoCacheElement::invalidate(state);

    const ImageValue picture(image);
    std::printf("paster (%d,%d,%d)...", picture.storedWidth, picture.storedHeight,
                picture.storedComponents);
    if (picture.empty())
        return;
    if (!picture.isRgb()) {
        warn("SoImagePaster::GLRender", "image is %s, not an RGB image; nothing drawn",
             picture.describe().c_str());
        return;
    }

    // The rectangle: the image clipped to the viewport.
    const SbVec2s viewport = SoViewportRegionElement::get(state).getViewportSizePixels();
    const int width = std::min<int>(picture.width, viewport[0]);
    const int height = std::min<int>(picture.height, viewport[1]);
    if (width <= 0 || height <= 0)
        return;

    // Save the state; identity matrices, unlit, untextured, no depth test.
    glPushAttrib(GL_ENABLE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);

    // The image's rows, tightly packed, from the viewport's lower-left corner.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, picture.width);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glRasterPos2f(-1.0f, -1.0f);
    glDrawPixels(width, height, GL_RGB, GL_UNSIGNED_BYTE, picture.bytes);

    // Restore the matrices, the pixel store and the enables.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}
