// The offscreen harness itself: a known scene gives the expected pixels and depths.
#include "CaptureStdout.h"
#include "OffscreenGL.h"
#include "RenderHarness.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoOffscreenRenderer.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A red unit square at z = 0 under an orthographic camera that sees x, y in [-2, 2].
const char* squareScene = R"(#Inventor V2.1 ascii
Separator {
  OrthographicCamera { position 0 0 5 height 4 nearDistance 1 farDistance 9 }
  LightModel { model BASE_COLOR }
  BaseColor { rgb 1 0 0 }
  Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] }
  FaceSet { numVertices 4 }
}
)";

} // namespace

TEST(HarnessRender, SquareColourAndDepth)
{
    const RenderResult r = renderSceneText(squareScene, 64, 48);
    ASSERT_EQ(r.width, 64);
    // The view height [-2, 2] maps to 48 rows, 12 pixels a unit; the width follows the aspect, so
    // the square covers columns 20..43 and rows 12..35.
    EXPECT_EQ(r.channel(32, 24, 0), 255);
    EXPECT_EQ(r.channel(32, 24, 1), 0);
    EXPECT_EQ(r.channel(2, 2, 0), 0);
    EXPECT_EQ(r.channel(21, 13, 0), 255);
    EXPECT_EQ(r.channel(18, 24, 0), 0);
    // Depth: the plane z = 0 sits at distance 5 between near 1 and far 9, orthographic, so 0.5.
    EXPECT_NEAR(r.depthAt(32, 24), 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(r.depthAt(2, 2), 1.0f);
    const int red = 64 * 48 - r.countDiffering(SbColor(1, 0, 0), 0.05f);
    EXPECT_NEAR(red, 24 * 24, 2 * 24);
}

TEST(HarnessRender, AutomaticCameraSeesTheScene)
{
    const RenderResult r = renderSceneText("#Inventor V2.1 ascii\nSeparator { DirectionalLight {} Cone {} }\n", 100, 100,
                                           nullptr, SbColor(0, 0, 0), 3);
    EXPECT_GT(r.countDiffering(SbColor(0, 0, 0)), 500);
    EXPECT_LT(r.depthAt(50, 50), 1.0f);
}

TEST(HarnessRender, CoinOffscreenRendererWorksThroughTheHook)
{
    ASSERT_TRUE(installCoinOffscreenContexts());
    SoSeparator* root = readScene(squareScene);
    ASSERT_NE(root, nullptr);
    SoOffscreenRenderer renderer(SbViewportRegion(64, 48));
    ASSERT_TRUE(renderer.render(root));
    const unsigned char* buffer = renderer.getBuffer();
    const int centre = (24 * 64 + 32) * 3;
    EXPECT_EQ(buffer[centre], 255);
    EXPECT_EQ(buffer[centre + 1], 0);
    EXPECT_EQ(buffer[(2 * 64 + 2) * 3], 0);
    root->unref();
}

TEST(HarnessCapture, CapturesStdioAndStreams)
{
    CaptureStdout capture;
    std::printf("one %d\n", 1);
    std::fputs("two\n", stdout);
    EXPECT_EQ(capture.stop(), "one 1\ntwo\n");
}
