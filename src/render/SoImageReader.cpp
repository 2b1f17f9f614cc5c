/*
  SoImageReader: reads the rendered colour buffer into a field.

  FILE FORMAT/DEFAULTS:
    SoImageReader {
        image 0 0 0
    }

  image: the viewport read at the last GL render, 3 components, width a multiple of 4.

  Works in GL render traversals only; reads what has been drawn before it in the same frame.
*/
#include "render/SoImageReader.h"

#include "render/ImageReadBuffer.h"
#include "render/ImageValue.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>

#include <GL/gl.h>

#include <cstdio>

SO_NODE_SOURCE(SoImageReader);

ImageReadBuffer SoImageReader::readBuffer;

void SoImageReader::initClass()
{
    SO_NODE_INIT_CLASS(SoImageReader, SoNode, "Node");
}

SoImageReader::SoImageReader()
{
    SO_NODE_CONSTRUCTOR(SoImageReader);
    SO_NODE_ADD_FIELD(image, (SbVec2s(0, 0), 0, nullptr));
}

SoImageReader::~SoImageReader() = default;

ImageReadBuffer& SoImageReader::sharedBuffer()
{
    return readBuffer;
}

void SoImageReader::GLRender(SoGLRenderAction* action)
{
    // The field follows the frame buffer, which no cache can know about.
    SoCacheElement::invalidate(action->getState());

    // The viewport, its width rounded down to a multiple of 4.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int x = viewport[0], y = viewport[1];
    const int width = viewport[2] - viewport[2] % 4, height = viewport[3];
    if (width <= 0 || height <= 0)
        return;
    std::printf("reading buffer (%d,%d,%d,%d)...", x, y, width, height);

    // Make the shared buffer large enough; a failed growth skips the read.
    ImageReadBuffer& buffer = sharedBuffer();
    if (!buffer.reserve(std::size_t(width) * std::size_t(height) * 3)) {
        std::printf("WARNING! ReadImage buffer failed to alloc properly!\n");
        return;
    }

    // Errors are sticky: one left pending by an earlier node would be taken for the read's own.
    // Take them off first (a bounded number: a context that is gone may report one for ever).
    int cleared = 0;
    while (cleared < 32 && glGetError() != GL_NO_ERROR)
        ++cleared;

    // Read tightly packed rows, whatever the pixel store state of the context.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, buffer.data());
    glPopClientAttrib();
    if (glGetError() != GL_NO_ERROR) {
        // The read itself failed and wrote no pixels: the field keeps its value.
        std::printf("glError!\n");
        return;
    }

    // Publish, only when the pixels differ from the field's value.
    ImageValue::store(image, width, height, 3, buffer.data());
    std::printf("ok!\n");
}
