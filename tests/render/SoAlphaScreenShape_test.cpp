// The alpha screen shape, drawn offscreen and read back: the light-coloured first pass, the
// alpha-tested textured second pass, the projected texture, and the GL state it leaves behind.
#include "IlluminationScene.h"

#include "render/SoAlphaScreenShape.h"
#include "render/SoIlluminatedGeometryElement.h"

#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The view [-1, 1]^2 from the z axis, and the square [-0.5, 0.5]^2 as one strip of four points:
// (-0.5, -0.5), (0.5, -0.5), (-0.5, 0.5), (0.5, 0.5).
const char* view = "OrthographicCamera { position 0 0 5 height 2 nearDistance 1 farDistance 10 }\n";
const char* square = "Coordinate3 { point [ -0.5 -0.5 0, 0.5 -0.5 0, -0.5 0.5 0, 0.5 0.5 0 ] }\n";
const char* shape = "SoAlphaScreenShape { coordIndex [ 0, 1, 2, 3, -1 ] lightColor 1 0 0 }\n";
const int size = 64;

// Publishes fixed light values, as a generator would, in GL render.
struct Values {
    std::array<float, 4> v;
    int32_t count = 4;
    static void publish(void* data, SoAction* action)
    {
        auto* self = static_cast<Values*>(data);
        SoIlluminatedGeometryElement::set(action->getState(), action->getCurPathTail(),
                                          self->count, self->v.data());
    }
};

// Draws view, square, texture, the publisher of values (none when null) and the shape.
RenderResult drawSquare(const std::string& texture, Values* values, int frames = 1)
{
    SoSeparator* root = readScene(std::string("#Inventor V2.1 ascii\n") + view + square + texture);
    if (!root)
        return RenderResult();
    if (values)
        root->addChild(callbackNode(&Values::publish, values));
    SoSeparator* tail = readScene(std::string("#Inventor V2.1 ascii\n") + shape);
    for (int i = 0; tail && i < tail->getNumChildren(); ++i)
        root->addChild(tail->getChild(i));
    if (tail)
        tail->unref();
    const RenderResult picture = renderScene(root, size, size, nullptr, SbColor(0, 0, 0), frames);
    root->unref();
    return picture;
}

// The colour at world point (x, y) of the view.
SbColor at(const RenderResult& picture, float x, float y)
{
    return picture.color(int((x + 1.0f) * 0.5f * size), int((y + 1.0f) * 0.5f * size));
}

bool near(const SbColor& c, const SbColor& expected)
{
    return c.equals(expected, 0.02f);
}

std::string str(const SbColor& c)
{
    return "(" + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) +
           ")";
}

const SbColor red(1, 0, 0), white(1, 1, 1), black(0, 0, 0), blue(0, 0, 1);
const char* opaqueWhite = "Texture2 { image 1 1 4 0xffffffff }\n";

} // namespace

TEST(SoAlphaScreenShapeRender, FirstPassFillsWithTheLightColour)
{
    // Without a generator there are no light values: the first pass only.  With fully lit
    // vertices the second pass fails the alpha test everywhere.
    Values lit{{1, 1, 1, 1}};
    for (Values* values : {static_cast<Values*>(nullptr), &lit}) {
        const RenderResult picture = drawSquare(opaqueWhite, values);
        for (float x : {-0.4f, 0.0f, 0.4f})
            for (float y : {-0.4f, 0.0f, 0.4f})
                EXPECT_TRUE(near(at(picture, x, y), red)) << x << " " << y;
        EXPECT_TRUE(near(at(picture, -0.8f, 0.0f), black));
        EXPECT_TRUE(near(at(picture, 0.0f, 0.8f), black));
    }
}

TEST(SoAlphaScreenShapeRender, SecondPassShowsWhereTheLightIsLow)
{
    struct Case {
        float value;
        SbColor seen;
    };
    // The alpha test passes below 100/256 = 0.3906.
    const Case cases[] = {{0.0f, white}, {0.3f, white}, {0.385f, white},
                          {0.40f, red},  {0.5f, red},   {1.0f, red}};
    for (const Case& c : cases) {
        Values values{{c.value, c.value, c.value, c.value}};
        const RenderResult picture = drawSquare(opaqueWhite, &values);
        for (float x : {-0.4f, 0.0f, 0.4f})
            EXPECT_TRUE(near(at(picture, x, 0.1f), c.seen))
                << "value " << c.value << " at " << x << ": " << str(at(picture, x, 0.1f));
    }
    // Value j goes with vertex j: dark on the left, lit on the right.
    Values ramp{{0, 1, 0, 1}};
    const RenderResult picture = drawSquare(opaqueWhite, &ramp);
    EXPECT_TRUE(near(at(picture, -0.4f, 0.0f), white));
    EXPECT_TRUE(near(at(picture, 0.4f, 0.0f), red));
    // Three values for four vertices: the second pass stops after the first triangle.
    Values three{{0, 0, 0, 0}, 3};
    const RenderResult cut = drawSquare(opaqueWhite, &three);
    EXPECT_TRUE(near(at(cut, -0.3f, -0.3f), white));
    EXPECT_TRUE(near(at(cut, 0.3f, 0.3f), red));
}

TEST(SoAlphaScreenShapeRender, TextureAlphaScalesTheLightValue)
{
    // Light value 0.5 times texture alpha 0.6 is 0.3 (passes); times 0.9 it is 0.45 (fails).
    // Coin blends shapes under a translucent texture, so a passing fragment mixes the blue
    // texture (by its alpha 0.3) into the light colour.
    Values half{{0.5f, 0.5f, 0.5f, 0.5f}};
    const RenderResult passes = drawSquare("Texture2 { image 1 1 4 0x0000ff99 }\n", &half);
    EXPECT_GT(at(passes, 0.0f, 0.0f)[2], 0.2f) << str(at(passes, 0.0f, 0.0f));
    const RenderResult fails = drawSquare("Texture2 { image 1 1 4 0x0000ffe6 }\n", &half);
    EXPECT_TRUE(near(at(fails, 0.0f, 0.0f), red)) << str(at(fails, 0.0f, 0.0f));
}

TEST(SoAlphaScreenShapeRender, ProjectedCheckerShowsBothColours)
{
    // No texture coordinates in the state: the eye position through the texture frustum.  At
    // eye depth 5 the square covers s/q and t/q in [-0.4, 0.4], so a 2 x 2 checker changes
    // colour across the middle both ways (nearest texels, repeated).
    Values dark{{0, 0, 0, 0}};
    const RenderResult picture = drawSquare("Complexity { textureQuality 0.1 }\n"
                                            "Texture2 { image 2 2 3 0x0000ff 0xffffff 0xffffff 0x0000ff }\n",
                                            &dark);
    const SbColor lowerLeft = at(picture, -0.25f, -0.25f), lowerRight = at(picture, 0.25f, -0.25f),
                  upperLeft = at(picture, -0.25f, 0.25f), upperRight = at(picture, 0.25f, 0.25f);
    EXPECT_TRUE(near(lowerLeft, blue)) << str(lowerLeft);
    EXPECT_TRUE(near(upperRight, blue)) << str(upperRight);
    EXPECT_TRUE(near(lowerRight, white)) << str(lowerRight);
    EXPECT_TRUE(near(upperLeft, white)) << str(upperLeft);

    // Texture coordinates in the state are sent instead: one white texel everywhere.
    const RenderResult given = drawSquare(
        "Complexity { textureQuality 0.1 }\n"
        "Texture2 { image 2 2 3 0x0000ff 0xffffff 0xffffff 0x0000ff }\n"
        "TextureCoordinate2 { point [ 0.75 0.25, 0.75 0.25, 0.75 0.25, 0.75 0.25 ] }\n",
        &dark);
    for (float x : {-0.25f, 0.25f})
        for (float y : {-0.25f, 0.25f})
            EXPECT_TRUE(near(at(given, x, y), white)) << x << " " << y << str(at(given, x, y));
}

TEST(SoAlphaScreenShapeRender, TexturedCubeLooksTheSameAfterTheShape)
{
    // A checker-textured cube on the right, drawn before and after the shape (on the left),
    // frame after frame: the shape's texture matrix and texture state must not reach it.
    const std::string cube = "Separator {\n"
                             "  Translation { translation 0.55 0 0 }\n"
                             "  Rotation { rotation 1 1 0 0.6 }\n"
                             "  Texture2 { image 2 2 3 0xff0000 0x00ff00 0x0000ff 0xffff00 }\n"
                             "  Cube { width 0.5 height 0.5 depth 0.5 }\n"
                             "}\n";
    const std::string alpha = std::string("Separator {\n  Translation { translation -0.5 0 0 }\n") +
                              square + opaqueWhite + shape + "}\n";
    const std::string lights = "DirectionalLight { direction 0 0 -1 }\n";
    RenderView reference(size, size), before(size, size), after(size, size);
    ASSERT_TRUE(reference.valid());
    SoSeparator* plain = readScene(std::string("#Inventor V2.1 ascii\n") + view + lights + cube);
    SoSeparator* first = readScene(std::string("#Inventor V2.1 ascii\n") + view + lights + cube + alpha);
    SoSeparator* second = readScene(std::string("#Inventor V2.1 ascii\n") + view + lights + alpha + cube);
    ASSERT_TRUE(plain && first && second);
    const RenderResult expected = reference.render(plain, 3);
    const RenderResult cubeFirst = before.render(first, 3);
    const RenderResult cubeLast = after.render(second, 3);
    int cubePixels = 0, differing = 0;
    for (int y = 0; y < size; ++y)
        for (int x = size / 2 + 2; x < size; ++x) {
            const SbColor e = expected.color(x, y);
            cubePixels += !near(e, black);
            differing += !near(cubeFirst.color(x, y), e) || !near(cubeLast.color(x, y), e);
        }
    EXPECT_GT(cubePixels, 200);
    EXPECT_EQ(differing, 0);
    // And the shape itself was drawn.
    EXPECT_TRUE(near(cubeLast.color(size / 4, size / 2), red));
    plain->unref();
    first->unref();
    second->unref();
}

TEST(SoAlphaScreenShapeRender, FollowsTheLightsUnderARenderCache)
{
    // The generator and the shape sit in a caching separator; the light outside it turns from
    // head-on (value 1: light colour) to nearly grazing (value 0.3: the texture shows).
    SoSeparator* root = readScene(std::string("#Inventor V2.1 ascii\n") + view +
                                  "DEF L DirectionalLight { direction 0 0 -1 }\n"
                                  "Separator { renderCaching ON\n" +
                                  square + "Normal { vector 0 0 1 }\n" +
                                  "SoGenerateIlluminatedGeometry { coordIndex [ 0, 1, 2, 3, -1 ]"
                                  " normalIndex [ 0, 0, 0, 0, -1 ] }\n" +
                                  opaqueWhite + shape + "}\n");
    ASSERT_NE(root, nullptr);
    auto* light = static_cast<SoDirectionalLight*>(SoNode::getByName("L"));
    ASSERT_NE(light, nullptr);
    RenderView view(size, size);
    ASSERT_TRUE(view.valid());
    for (int round = 0; round < 2; ++round) {
        light->direction.setValue(0, 0, -1);
        EXPECT_TRUE(near(at(view.render(root, 3), 0, 0), red)) << round;
        light->direction.setValue(0.9539392f, 0, -0.3f);
        EXPECT_TRUE(near(at(view.render(root, 3), 0, 0), white)) << round;
    }
    root->unref();
}
