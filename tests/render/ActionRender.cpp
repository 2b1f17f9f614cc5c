/*
 * Renders with a caller-supplied GL action. The result is first sized to the action's viewport
 * window: black pixels, and depth at the far value 1. The offscreen surface is made current and
 * given a fresh cache context. Stale errors are drained. Each frame is cleared and applied, and
 * its errors are gathered. The back buffer's colour and depth are read back before the previous
 * context returns.
 */
#include "ActionRender.h"

#include "FloatingPointTraps.h"
#include "OffscreenGL.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

void collectErrors(std::vector<unsigned>& errors)
{
    // glGetError reports one flag per call, so it loops until all set flags are drained.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
        errors.push_back(e);
}

} // namespace

ActionRenderResult renderWithAction(SoGLRenderAction& action, SoNode* root,
                                    const SbColor& background, int frames,
                                    const std::function<void()>& inContext)
{
    const SbVec2s size = action.getViewportRegion().getWindowSize();
    const int w = size[0], h = size[1];
    ActionRenderResult result;
    RenderResult& image = result.image;
    image.width = w;
    image.height = h;
    // Three bytes per pixel; the size_t cast keeps the product out of int arithmetic.
    image.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    image.depth.assign(static_cast<size_t>(w) * h, 1.0f);

    GLSurface surface(w, h);
    if (!surface.valid() || !surface.makeCurrent()) {
        ADD_FAILURE() << "no offscreen GL context (is DISPLAY set? run under xvfb-run)";
        // On failure the preset buffers are returned, so callers still get correctly sized data.
        return result;
    }
    // A fresh context: its cache context must be a fresh one too.
    action.setCacheContext(SoGLCacheContextElement::getUniqueCacheContext());
    // Errors left by earlier GL use are drained so glErrors holds only those raised by the
    // applies.
    while (glGetError() != GL_NO_ERROR) {
    }
    for (int i = 0; i < frames; ++i) {
        glViewport(0, 0, w, h);
        glEnable(GL_DEPTH_TEST);
        glClearColor(background[0], background[1], background[2], 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        action.apply(root);
        trapFloatingPointFaults(); // a driver fault may have masked the traps
        collectErrors(result.glErrors);
    }
    glFinish();
    if (inContext)
        inContext();
    // Rows of w*3 bytes need not be multiples of 4. At width 63 a row is 189 bytes, and the
    // default alignment would pad it and overrun rgb.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, image.depth.data());
    surface.restore();
    return result;
}
