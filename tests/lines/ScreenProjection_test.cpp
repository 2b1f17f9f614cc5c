// Screen units from the traversal state, and window pixels from OpenGL.
#include "OffscreenGL.h"
#include "RenderHarness.h"

#include "lines/ScreenProjection.h"
#include "lines/ScreenProjector.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs body with the state that a node at the end of the scene text sees, under a callback
// action over a window of the given size.
void withState(const char* sceneText, int width, int height,
               const std::function<void(SoState*)>& body)
{
    SoSeparator* root = readScene(sceneText);
    ASSERT_NE(root, nullptr);
    SoCallback* at = new SoCallback;
    std::function<void(SoState*)> fn = body;
    int calls = 0;
    struct Ctx {
        std::function<void(SoState*)>* fn;
        int* calls;
    } ctx{&fn, &calls};
    at->setCallback(
        [](void* data, SoAction* action) {
            Ctx* c = static_cast<Ctx*>(data);
            ++*c->calls;
            (*c->fn)(action->getState());
        },
        &ctx);
    root->addChild(at);
    const SbViewportRegion region{short(width), short(height)};
    SoCallbackAction action(region);
    action.apply(root);
    root->unref();
    EXPECT_EQ(calls, 1);
}

// Sees x in [-4/3, 4/3], y in [-1, 1] at 800 x 600; near plane z = 4, far plane z = -4.
const char* orthoScene = "#Inventor V2.1 ascii\nSeparator { OrthographicCamera { position 0 0 5 "
                         "height 2 nearDistance 1 farDistance 9 } }\n";
const char* perspectiveScene = "#Inventor V2.1 ascii\nSeparator { PerspectiveCamera { position 1 2 "
                               "6 nearDistance 1 farDistance 20 } Translation { translation 0.5 0 "
                               "0 } }\n";

void expectNear(const SbVec2f& a, const SbVec2f& b, float eps)
{
    EXPECT_NEAR(a[0], b[0], eps);
    EXPECT_NEAR(a[1], b[1], eps);
}

} // namespace

TEST(ScreenProjection, ScreenUnitsAreTwoPerPixelFromTheWindowCentre)
{
    withState(orthoScene, 800, 600, [](SoState* state) {
        expectNear(projectToScreen(state, SbVec3f(0, 0, 0)), SbVec2f(0, 0), 1e-4f);
        expectNear(projectToScreen(state, SbVec3f(4.0f / 3.0f, 0, 2)), SbVec2f(800, 0), 1e-2f);
        expectNear(projectToScreen(state, SbVec3f(0, -1, 0)), SbVec2f(0, -600), 1e-2f);
        // One pixel is 2.667 / 800 units wide.
        const float pixel = (8.0f / 3.0f) / 800.0f;
        EXPECT_NEAR(screenDistance(state, SbVec3f(0.1f, 0.2f, 0), SbVec3f(0.1f + pixel, 0.2f, 0)),
                    2.0f, 1e-3f);
        expectNear(screenDifference(state, SbVec3f(0, 0, 0), SbVec3f(0, 2.0f / 600.0f, 0)),
                   SbVec2f(0, 2), 1e-3f);
        expectNear(screenPerpendicular(state, SbVec3f(0, 0, 0), SbVec3f(2 * pixel, 0, 0)),
                   SbVec2f(0, 4), 1e-3f);
    });
}

TEST(ScreenProjection, ProjectorGivesProjectToScreenExactly)
{
    for (const char* scene : {orthoScene, perspectiveScene}) {
        withState(scene, 640, 480, [](SoState* state) {
            const ScreenProjector projector(state);
            for (int i = 0; i < 50; ++i) {
                const SbVec3f p(0.37f * i - 9.0f, 0.11f * (i % 7) - 0.3f, -0.21f * i + 2.0f);
                EXPECT_EQ(projector.project(p), projectToScreen(state, p)) << i;
            }
        });
    }
}

TEST(ScreenProjection, PerpendicularTurnsLeft)
{
    expectNear(perpendicular2D(nullptr, SbVec2f(1, 0)), SbVec2f(0, 1), 1e-6f);
    expectNear(perpendicular2D(nullptr, SbVec2f(0, 1)), SbVec2f(-1, 0), 1e-6f);
    expectNear(perpendicular2D(nullptr, SbVec2f(3, -2)), SbVec2f(2, 3), 1e-5f);
}

TEST(ScreenProjection, DepthsFollowTheViewVolume)
{
    withState(orthoScene, 800, 600, [](SoState* state) {
        EXPECT_NEAR(eyeDepth(state, SbVec3f(0.3f, 0.2f, 0)), 5.0f, 1e-5f);
        EXPECT_NEAR(normalizedDepth(state, SbVec3f(0, 0, 4)), 0.0f, 1e-5f);
        EXPECT_NEAR(normalizedDepth(state, SbVec3f(1, 1, -4)), 1.0f, 1e-5f);
        EXPECT_NEAR(normalizedDepth(state, SbVec3f(0, 0, 0)), 0.5f, 1e-5f);
    });
    // The model matrix counts: the translation moves the point 0.5 along x, not in depth.
    withState(perspectiveScene, 640, 480, [](SoState* state) {
        EXPECT_NEAR(eyeDepth(state, SbVec3f(0, 0, 0)), 6.0f, 1e-4f);
        EXPECT_NEAR(normalizedDepth(state, SbVec3f(0, 0, 5)), 0.0f, 1e-4f);
        EXPECT_NEAR(normalizedDepth(state, SbVec3f(0, 0, -14)), 1.0f, 1e-4f);
        // The camera looks down -z from (1, 2): the point (0.5, 2, 0) in object space sits at
        // (1, 2, 0) in the world, on the line of sight.
        expectNear(projectToScreen(state, SbVec3f(0.5f, 2, 0)), SbVec2f(0, 0), 1e-3f);
    });
}

TEST(ScreenProjection, UnprojectOffsetInvertsTheProjection)
{
    withState(perspectiveScene, 640, 480, [](SoState* state) {
        const SbVec3f p(0.2f, -0.3f, 1.0f);
        const SbVec3f same = unprojectOffset(state, SbVec2f(0, 0), p);
        EXPECT_NEAR((same - p).length(), 0.0f, 1e-5f);
        const SbVec2f offset(7, -3);
        const SbVec3f moved = unprojectOffset(state, offset, p);
        expectNear(screenDifference(state, p, moved), offset, 1e-2f);
        EXPECT_NEAR(eyeDepth(state, moved), eyeDepth(state, p), 1e-4f);
    });
}

TEST(ScreenProjectionRender, GLTransformAndWindowCoords)
{
    GLSurface surface(64, 64);
    ASSERT_TRUE(surface.valid() && surface.makeCurrent());
    glViewport(10, 20, 40, 30);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -1, 1, 1, 9);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 0, -5);
    SbMatrix m;
    short x, y, w, h;
    readGLTransform(m, x, y, w, h);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    double wx, wy, wz;
    // (-1, 0, 0) is moved to the eye axis at distance 5, the middle of the depth range.
    windowCoords(SbVec3f(-1, 0, 0), m, w, h, x, y, wx, wy, wz);
    EXPECT_NEAR(wx, 30.0, 1e-5);
    EXPECT_NEAR(wy, 35.0, 1e-5);
    EXPECT_NEAR(wz, 0.5, 1e-6);
    // (1, 1, 4) goes to the right edge, the top edge and the near plane.
    windowCoords(SbVec3f(1, 1, 4), m, w, h, x, y, wx, wy, wz);
    EXPECT_NEAR(wx, 50.0, 1e-5);
    EXPECT_NEAR(wy, 50.0, 1e-5);
    EXPECT_NEAR(wz, 0.0, 1e-6);
    surface.restore();
}
