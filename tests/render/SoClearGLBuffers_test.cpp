// Buffer clearing drawn offscreen: a red full-viewport square, the node, then a smaller blue
// square farther away.  Clearing colour leaves the clear colour (the blue square hidden by the
// red one's depth), clearing depth leaves the red and lets the blue draw over it, and masks that
// name no buffer clear nothing; no value raises a GL error.  The scene sits in a caching
// separator and is drawn several times, so a replayed render cache must clear as well.
#include "ActionRender.h"
#include "RenderHarness.h"

#include "render/SoClearGLBuffers.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const int size = 64;
const SbColor clearColour(0, 0.5f, 0);
const SbColor red(1, 0, 0);
const SbColor blue(0, 0, 1);

std::string scene(int mask)
{
    return "Separator { renderCaching ON\n"
           " OrthographicCamera { position 0 0 5 height 2 nearDistance 1 farDistance 10 }\n"
           " LightModel { model BASE_COLOR }\n"
           " BaseColor { rgb 1 0 0 }\n"
           " Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] }\n"
           " FaceSet { numVertices 4 }\n"
           " SoClearGLBuffers { whichGLbuffers " +
           std::to_string(mask) +
           " }\n"
           " BaseColor { rgb 0 0 1 }\n"
           " Translation { translation 0 0 -1 }\n"
           " Cube { width 1 height 1 depth 0.1 }\n"
           "}\n";
}

bool near(const SbColor& a, const SbColor& b)
{
    return (a - b).length() < 0.05f;
}

} // namespace

TEST(SoClearGLBuffers, DefaultNamesNoBuffer)
{
    SoClearGLBuffers* node = new SoClearGLBuffers;
    node->ref();
    EXPECT_EQ(node->whichGLbuffers.getValue(), 1);
    node->unref();
}

TEST(SoClearGLBuffersRender, ClearsTheNamedBuffersOnly)
{
    const struct {
        int mask;
        SbColor corner; // outside the blue square
        SbColor centre; // inside it
        const char* what;
    } cases[] = {
        {16384, clearColour, clearColour, "colour"},
        {256, red, blue, "depth"},
        {16384 + 256, clearColour, blue, "colour and depth"},
        {1, red, red, "the default: nothing"},
        {0, red, red, "nothing"},
        {16385, clearColour, clearColour, "colour and an invalid bit"},
        {65536 + 256, red, blue, "depth and an invalid bit"},
        {-1, clearColour, blue, "every bit: colour, depth, stencil, accumulation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SoSeparator* root = readScene(scene(c.mask));
        ASSERT_NE(root, nullptr);
        SoGLRenderAction action(SbViewportRegion(size, size));
        const ActionRenderResult r = renderWithAction(action, root, clearColour, 3);
        EXPECT_TRUE(r.glErrors.empty()) << "first GL error " << r.glErrors.front();
        EXPECT_TRUE(near(r.image.color(2, 2), c.corner));
        EXPECT_TRUE(near(r.image.color(size - 3, size - 3), c.corner));
        EXPECT_TRUE(near(r.image.color(size / 2, size / 2), c.centre));
        if (c.corner == c.centre) {
            EXPECT_EQ(r.image.countDiffering(c.corner), 0) << "the same colour everywhere";
        }
        root->unref();
    }
}
