// The image paster: the image appears byte for byte at the viewport's lower-left corner and
// nowhere else, rows tightly packed whatever the width, clipped to the viewport; the GL state
// it touches is back afterwards, so a lit, textured shape after it renders as without it.  No
// GLUT: nothing in this program initialises it, and the paster works all the same.
#include "CaptureStdout.h"
#include "RenderHarness.h"
#include "TestImage.h"

#include "render/SoImagePaster.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoRotation.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTranslation.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

const SbColor background(0.2f, 0.4f, 0.6f);

// An image whose every pixel differs from every other and from the background.
TestImage distinct(int w, int h)
{
    TestImage image = TestImage::grey(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, {std::uint8_t(10 + x), std::uint8_t(200 - y),
                                  std::uint8_t((7 * x + 13 * y) % 256)});
    return image;
}

// Renders a paster of `image` alone in a view of width x height; returns the frame and checks
// the console line.
RenderResult paste(const TestImage& image, int width, int height)
{
    SoSeparator* root = new SoSeparator;
    root->ref();
    SoImagePaster* paster = new SoImagePaster;
    image.storeInto(paster->image);
    root->addChild(paster);
    RenderView view(width, height, background);
    EXPECT_TRUE(view.valid());
    CaptureStdout capture;
    const RenderResult frame = view.render(root);
    EXPECT_EQ(capture.stop(), "paster (" + std::to_string(image.width) + "," +
                                  std::to_string(image.height) + "," +
                                  std::to_string(image.components) + ")...");
    root->unref();
    return frame;
}

// Checks that the frame shows image at its lower-left corner (clipped) and background elsewhere.
void expectPasted(const RenderResult& frame, const TestImage& image)
{
    const std::vector<int> back = {51, 102, 153}; // the background colour in bytes
    int wrong = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const std::vector<int> seen = {frame.channel(x, y, 0), frame.channel(x, y, 1),
                                           frame.channel(x, y, 2)};
            const bool inside = x < image.width && y < image.height;
            const std::vector<int> expected = inside ? image.pixel(x, y) : back;
            if (seen != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " (image)" : "")
                              << " is " << seen[0] << " " << seen[1] << " " << seen[2];
        }
    EXPECT_EQ(wrong, 0);
}

TEST(SoImagePasterRender, DrawsTheImageAtTheLowerLeftCorner)
{
    const TestImage image = distinct(4, 3);
    expectPasted(paste(image, 64, 64), image);
}

TEST(SoImagePasterRender, RowsStayTightWhateverTheWidth)
{
    // 5 x 5 RGB: 15-byte rows, which a 4-byte unpack alignment would skew.
    const TestImage image = distinct(5, 5);
    expectPasted(paste(image, 64, 64), image);
}

TEST(SoImagePasterRender, AnImageLargerThanTheViewportIsClipped)
{
    const TestImage image = distinct(80, 70);
    expectPasted(paste(image, 64, 48), image);
}

TEST(SoImagePasterRender, DrawsNothingForAnEmptyOrNonRgbImage)
{
    expectPasted(paste(TestImage(), 16, 16), TestImage());

    SoSeparator* root = new SoSeparator;
    root->ref();
    SoImagePaster* paster = new SoImagePaster;
    TestImage::filled(4, 4, {200}).storeInto(paster->image);
    root->addChild(paster);
    RenderView view(16, 16, background);
    CaptureStdout capture;
    const RenderResult frame = view.render(root);
    EXPECT_EQ(capture.stop(), "paster (4,4,1)...SoImagePaster::GLRender: image is 4x4x1, not an "
                              "RGB image; nothing drawn\n");
    expectPasted(frame, TestImage());
    root->unref();
}

// The GL state a following node sees.
struct GLStateSeen {
    GLboolean lighting = 0, depthTest = 0, texture = 0;
    GLint matrixMode = 0, unpackAlignment = 0, unpackRowLength = 0;
    std::array<GLfloat, 16> modelView{}, projection{};
    bool operator==(const GLStateSeen& o) const
    {
        return lighting == o.lighting && depthTest == o.depthTest && texture == o.texture &&
               matrixMode == o.matrixMode && unpackAlignment == o.unpackAlignment &&
               unpackRowLength == o.unpackRowLength && modelView == o.modelView &&
               projection == o.projection;
    }
};

void recordState(void* data, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    GLStateSeen& s = *static_cast<GLStateSeen*>(data);
    s.lighting = glIsEnabled(GL_LIGHTING);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.texture = glIsEnabled(GL_TEXTURE_2D);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpackAlignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &s.unpackRowLength);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelView.data());
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
}

// A camera, a light, a texture and a rotated, lit, textured cube on the left; then (optionally)
// a paster between two state probes, then the same cube on the right.
struct LitTexturedScene {
    explicit LitTexturedScene(bool withPaster)
    {
        root = new SoSeparator;
        root->ref();
        SoOrthographicCamera* camera = new SoOrthographicCamera;
        camera->position.setValue(0, 0, 10);
        camera->height = 4;
        root->addChild(camera);
        root->addChild(new SoDirectionalLight);
        SoTexture2* texture = new SoTexture2;
        const unsigned char checker[] = {255, 255, 255, 40, 40, 40, 40, 40, 40, 255, 255, 255};
        texture->image.setValue(SbVec2s(2, 2), 3, checker);
        texture->model = SoTexture2::MODULATE;
        root->addChild(texture);
        SoRotation* rotation = new SoRotation;
        rotation->rotation.setValue(SbVec3f(1, 1, 0), 0.6f);
        root->addChild(rotation);
        SoTranslation* left = new SoTranslation;
        left->translation.setValue(-0.9f, 0, 0);
        root->addChild(left);
        root->addChild(cube());
        SoCallback* before = new SoCallback;
        before->setCallback(recordState, &seenBefore);
        root->addChild(before);
        if (withPaster) {
            SoImagePaster* paster = new SoImagePaster;
            distinct(4, 3).storeInto(paster->image);
            root->addChild(paster);
        }
        SoCallback* after = new SoCallback;
        after->setCallback(recordState, &seenAfter);
        root->addChild(after);
        SoTranslation* right = new SoTranslation;
        right->translation.setValue(1.8f, 0, 0);
        root->addChild(right);
        root->addChild(cube());
    }
    static SoCube* cube()
    {
        SoCube* c = new SoCube;
        c->width = c->height = c->depth = 1.2f;
        return c;
    }
    ~LitTexturedScene() { root->unref(); }

    SoSeparator* root;
    GLStateSeen seenBefore, seenAfter;
};

TEST(SoImagePasterRender, LeavesTheStateAsItFoundIt)
{
    LitTexturedScene plain(false), pasted(true);
    RenderView view(64, 64, background);
    ASSERT_TRUE(view.valid());
    const RenderResult without = view.render(plain.root, 2);
    CaptureStdout quiet;
    const RenderResult with = view.render(pasted.root, 2);
    quiet.stop();

    EXPECT_TRUE(pasted.seenAfter == pasted.seenBefore);
    EXPECT_TRUE(pasted.seenBefore.lighting) << "the scene draws lit";
    EXPECT_TRUE(pasted.seenBefore.texture) << "the scene draws textured";

    // The cubes are drawn alike; only the pasted corner differs.
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) {
                const bool corner = x < 4 && y < 3;
                if (!corner && with.channel(x, y, c) != without.channel(x, y, c))
                    ++differing;
                if (corner) {
                    EXPECT_EQ(with.channel(x, y, c), distinct(4, 3).pixel(x, y)[c]);
                }
            }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(without.countDiffering(background, 0.05f), 500) << "the cubes are in the picture";
}

} // namespace
