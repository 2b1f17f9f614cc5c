/*
 * Provides a square offscreen view that renders in GL feedback mode instead of to pixels. Each
 * render records the glPassThrough marks the scene emits and the GL errors it raises. One cache
 * context, taken in the constructor, is kept for every render of a view. inContext makes the
 * surface current around any code and restores the previous context afterwards.
 */
#include "NvShaderView.h"

#include "FloatingPointTraps.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>

#include <gtest/gtest.h>

#include <GL/glx.h>

bool anyContextCurrent()
{
    // True when GLX reports any context current in this thread.
    return glXGetCurrentContext() != nullptr;
}

NvShaderView::NvShaderView(int size)
    : surface(size, size), size(size), context(SoGLCacheContextElement::getUniqueCacheContext())
{
}

void NvShaderView::inContext(const std::function<void()>& f)
{
    if (!surface.makeCurrent()) {
        ADD_FAILURE() << "no offscreen GL context (run under Xvfb)";
        return;
    }
    f();
    surface.restore();
}

NvShaderView::Frame NvShaderView::render(SoNode* root)
{
    Frame frame;
    inContext([&] {
        while (glGetError() != GL_NO_ERROR) {
        }
        // 65536 floats. If the scene writes more, glRenderMode returns a negative count, which the
        // check below reports.
        std::vector<GLfloat> buffer(1 << 16);
        // GL requires the feedback buffer to be set before entering feedback mode.
        glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        glViewport(0, 0, size, size);
        glEnable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const SbViewportRegion viewport(static_cast<short>(size), static_cast<short>(size));
        SoGLRenderAction action(viewport);
        action.setCacheContext(context);
        action.apply(root);
        trapFloatingPointFaults(); // a driver fault may have masked the traps
        // Leaving feedback mode returns the number of floats written.
        const GLint n = glRenderMode(GL_RENDER);
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
            frame.errors.push_back(e);
        EXPECT_GE(n, 0) << "feedback buffer overflow";
        // Walk the feedback tokens, keeping the pass-through values (vertices are 3 floats).
        for (GLint i = 0; i < n;) {
            const GLint token = GLint(buffer[size_t(i++)]);
            switch (token) {
            case GL_PASS_THROUGH_TOKEN:
                frame.marks.push_back(buffer[size_t(i++)]);
                break;
            case GL_POLYGON_TOKEN:
                // A polygon token is followed by a vertex count and three floats per vertex: a
                // triangle skips 1 + 9.
                i += 1 + 3 * GLint(buffer[size_t(i)]);
                break;
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN:
                // Two vertices of three floats each.
                i += 6;
                break;
            case GL_POINT_TOKEN:
            case GL_BITMAP_TOKEN:
            case GL_DRAW_PIXEL_TOKEN:
            case GL_COPY_PIXEL_TOKEN:
                // One vertex of three floats.
                i += 3;
                break;
            default:
                ADD_FAILURE() << "unknown feedback token " << token;
                // An unknown token makes the rest of the layout unreadable, so the walk stops.
                i = n;
            }
        }
    });
    return frame;
}
