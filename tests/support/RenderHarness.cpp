/*
 * Renders Coin scene graphs offscreen and reads back colour and depth. renderScene is one-shot: it
 * creates a GLSurface, adds a camera when needed, renders the requested number of frames under a
 * fresh cache context, and returns the last frame. RenderView keeps one surface and cache context
 * across calls, and it can also capture GL feedback as polygons, lines and points. RenderResult
 * holds rows bottom-up, as glReadPixels delivers them.
 */
#include "RenderHarness.h"

#include "FloatingPointTraps.h"

#include "OffscreenGL.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/misc/SoContextHandler.h>
#include <Inventor/nodes/SoCamera.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

SbColor RenderResult::color(int x, int y) const
{
    // Scales each 0 to 255 channel into 0 to 1.
    return SbColor(channel(x, y, 0) / 255.0f, channel(x, y, 1) / 255.0f, channel(x, y, 2) / 255.0f);
}

// A pixel counts when any channel differs by more than tolerance, in 0 to 1 units; a tolerance of
// 1/255 therefore accepts one step of rounding.
int RenderResult::countDiffering(const SbColor& from, float tolerance) const
{
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const SbColor c = color(x, y);
            if (std::fabs(c[0] - from[0]) > tolerance || std::fabs(c[1] - from[1]) > tolerance ||
                std::fabs(c[2] - from[2]) > tolerance)
                ++count;
        }
    return count;
}

bool RenderResult::writePpm(const std::string& path) const
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    // Rows go out last to first, because GL read them bottom-up and PPM lists the top row first.
    for (int y = height - 1; y >= 0; --y)
        std::fwrite(&rgb[y * width * 3], 1, width * 3, f);
    return std::fclose(f) == 0;
}

// The returned root carries one reference that the caller must unref; on a parse failure it
// returns null and records a test failure.
SoSeparator* readScene(const std::string& text)
{
    SoInput in;
    in.setBuffer(text.data(), text.size());
    SoSeparator* root = SoDB::readAll(&in);
    EXPECT_NE(root, nullptr) << "scene text did not read";
    if (root)
        root->ref();
    return root;
}

namespace {

bool hasCamera(SoNode* root)
{
    SoSearchAction search;
    search.setType(SoCamera::getClassTypeId());
    search.setInterest(SoSearchAction::FIRST);
    search.apply(root);
    return search.getPath() != nullptr;
}

} // namespace

RenderResult renderScene(SoNode* root, int width, int height, SoCamera* camera,
                         const SbColor& background, int frames)
{
    RenderResult result;
    result.width = width;
    result.height = height;
    result.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    result.depth.assign(static_cast<size_t>(width) * height, 1.0f);

    GLSurface surface(width, height);
    if (!surface.valid() || !surface.makeCurrent()) {
        ADD_FAILURE() << "no offscreen GL context (is DISPLAY set? run under xvfb-run)";
        return result;
    }

    SbViewportRegion viewport(static_cast<short>(width), static_cast<short>(height));
    SoSeparator* scene = new SoSeparator;
    scene->ref();
    // A given camera goes in front of root. When none is given and root has none either, a
    // perspective camera is added and viewAll fits it to root. Root is then removed again because
    // the next line adds it in every case.
    if (camera) {
        scene->addChild(camera);
    } else if (!hasCamera(root)) {
        SoPerspectiveCamera* autoCamera = new SoPerspectiveCamera;
        scene->addChild(autoCamera);
        scene->addChild(root);
        autoCamera->viewAll(scene, viewport);
        scene->removeChild(root);
    }
    scene->addChild(root);

    // The GL context is new, so is its cache context: display lists, buffer objects and render
    // caches of an earlier surface do not exist in this one.  (Not reported destroyed at the end:
    // what nodes keep for it is small, and Coin leaks its GL glue of a destroyed context.)
    const uint32_t cacheContext = SoGLCacheContextElement::getUniqueCacheContext();
    SoGLRenderAction action(viewport);
    action.setCacheContext(cacheContext);
    // Every frame clears colour and depth to the background and draws the whole scene again; only
    // the buffer left by the last frame is read.
    for (int i = 0; i < frames; ++i) {
        glViewport(0, 0, width, height);
        glEnable(GL_DEPTH_TEST);
        glClearColor(background[0], background[1], background[2], 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        action.apply(scene);
        trapFloatingPointFaults(); // a driver fault may have masked the traps
    }
    // glFinish waits for the drawing to complete before the back buffer is read; a pack alignment
    // of 1 keeps each row at exactly width*3 bytes, which is the size of the array.
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, result.rgb.data());
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, result.depth.data());
    surface.restore();
    scene->unref();
    return result;
}

RenderResult renderSceneText(const std::string& text, int width, int height, SoCamera* camera,
                             const SbColor& background, int frames)
{
    // readScene's reference is dropped after rendering, so the scene read from the text is freed
    // at the end.
    SoSeparator* root = readScene(text);
    if (!root)
        return RenderResult();
    RenderResult result = renderScene(root, width, height, camera, background, frames);
    root->unref();
    return result;
}

// Each view takes its own cache context once, so caches built by one render can be found again by
// the next render of the same view.
RenderView::RenderView(int width, int height, const SbColor& background)
    : surface(new GLSurface(width, height)), w(width), h(height), background(background),
      cacheContext(SoGLCacheContextElement::getUniqueCacheContext())
{
}

RenderView::~RenderView()
{
    // Nodes free what they keep for this context while it is current.
    if (surface->valid() && surface->makeCurrent()) {
        // Skipped when the surface cannot be made current.
        SoContextHandler::destructingContext(cacheContext);
        surface->restore();
    }
}

bool RenderView::valid() const
{
    return surface->valid();
}

// Expects the surface to be current already; render and feedback switch to it and back around this
// call.
void RenderView::apply(SoNode* root)
{
    SbViewportRegion viewport(static_cast<short>(w), static_cast<short>(h));
    SoGLRenderAction action(viewport);
    action.setCacheContext(cacheContext);
    glViewport(0, 0, w, h);
    glEnable(GL_DEPTH_TEST);
    glClearColor(background[0], background[1], background[2], 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    action.apply(root);
    trapFloatingPointFaults(); // a driver fault may have masked the traps
}

RenderResult RenderView::render(SoNode* root, int frames)
{
    RenderResult result;
    result.width = w;
    result.height = h;
    result.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    result.depth.assign(static_cast<size_t>(w) * h, 1.0f);
    // Unlike renderScene, no camera is added here, so root must contain its own.
    if (!surface->makeCurrent()) {
        ADD_FAILURE() << "no offscreen GL context (is DISPLAY set? run under xvfb-run)";
        return result;
    }
    for (int i = 0; i < frames; ++i)
        apply(root);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, result.rgb.data());
    glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, result.depth.data());
    surface->restore();
    return result;
}

// capacity is counted in floats; when the stream needs more, glRenderMode returns a negative count
// and only overflow is set.
RenderView::Feedback RenderView::feedback(SoNode* root, int capacity)
{
    Feedback result;
    if (!surface->makeCurrent()) {
        ADD_FAILURE() << "no offscreen GL context (is DISPLAY set? run under xvfb-run)";
        return result;
    }
    std::vector<GLfloat> buffer(static_cast<size_t>(capacity));
    // The buffer must be set before feedback mode is entered; GL_3D makes each vertex three floats
    // x, y, z in window coordinates.
    glFeedbackBuffer(capacity, GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    apply(root);
    const GLint n = glRenderMode(GL_RENDER);
    surface->restore();
    if (n < 0) {
        result.overflow = true;
        return result;
    }
    auto vertex = [&](GLint& i) {
        const SbVec3f v(buffer[i], buffer[i + 1], buffer[i + 2]);
        i += 3;
        return v;
    };
    // Each record starts with a token. A polygon token is followed by a vertex count and then the
    // vertices, a line token by two vertices and a point token by one. Pixel tokens carry one
    // vertex, which is read and dropped, and a pass-through token carries one value, which is
    // skipped. A triangle takes 11 floats: 1 + 1 + 3*3.
    for (GLint i = 0; i < n;) {
        const GLint token = GLint(buffer[i++]);
        switch (token) {
        case GL_POLYGON_TOKEN: {
            const GLint count = GLint(buffer[i++]);
            std::vector<SbVec3f> polygon;
            for (GLint k = 0; k < count; ++k)
                polygon.push_back(vertex(i));
            result.polygons.push_back(polygon);
            break;
        }
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN: {
            const SbVec3f a = vertex(i);
            const SbVec3f b = vertex(i);
            result.lines.emplace_back(a, b);
            break;
        }
        case GL_POINT_TOKEN:
            result.points.push_back(vertex(i));
            break;
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            vertex(i);
            break;
        case GL_PASS_THROUGH_TOKEN:
            ++i;
            break;
        default:
            // An unknown token stops decoding, and whatever was parsed up to that point is
            // returned.
            ADD_FAILURE() << "unknown feedback token " << token;
            return result;
        }
    }
    return result;
}
