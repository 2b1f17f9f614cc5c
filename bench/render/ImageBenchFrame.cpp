/*
 * Builds one offscreen GL surface and one render action, then loads the cow scene under its own
 * camera and light. If the surface or the file fails, the constructor records the reason and
 * leaves model null, so draw only clears the surface. draw and apply both render into the same
 * surface, and pixels reads back what is there.
 */
#include "ImageBenchFrame.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <GL/gl.h>

ImageBenchFrame::ImageBenchFrame()
    : surface(new GLSurface(width, height)), action(SbViewportRegion(width, height))
{
    // Gives the action a cache context id of its own, so its GL caches are not shared with any
    // other render action.
    action.setCacheContext(SoGLCacheContextElement::getUniqueCacheContext());
    if (!surface->valid()) {
        problem = "no offscreen GL context (run under xvfb-run)";
        return;
    }
    const std::string file = std::string(LUMETRA_CONVERTED_MODELS) + "/cow.iv";
    SoInput in;
    // readAll runs only if the file opened; otherwise cow stays null and the error path below is
    // taken.
    SoSeparator* cow = in.openFile(file.c_str()) ? SoDB::readAll(&in) : nullptr;
    if (!cow) {
        problem = "cannot read " + file;
        return;
    }
    model = new SoSeparator;
    model->ref();
    SoPerspectiveCamera* camera = new SoPerspectiveCamera;
    model->addChild(camera);
    model->addChild(new SoDirectionalLight);
    model->addChild(cow);
    // Fits the camera to the lit cow at the frame's 1024 x 768 aspect.
    camera->viewAll(model, SbViewportRegion(width, height));
}

ImageBenchFrame::~ImageBenchFrame()
{
    if (model)
        model->unref();
}

void ImageBenchFrame::draw(float background)
{
    surface->makeCurrent();
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glClearColor(background, background, background, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (model)
        action.apply(model);
    // Waits for the drawing to finish, so a caller timing draw measures the finished drawing and
    // not just the queued commands.
    glFinish();
}

void ImageBenchFrame::apply(SoNode* root)
{
    surface->makeCurrent();
    action.apply(root);
}

std::vector<std::uint8_t> ImageBenchFrame::pixels()
{
    surface->makeCurrent();
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    // Alignment 1 stops GL from padding rows, so exactly width * height * 3 bytes are written.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}
