// The incremental texturer: the tone of every brightness from the band rule (truncated blends
// towards the next tone image), tone images tiling the output, the reference image added in
// single precision and clamped at white, images that do not fit reported without a crash, and
// a result that is recomputed at every render but published only when it changes.
#include "CaptureStdout.h"
#include "TestImage.h"

#include "render/SoImageIncrementalTexturer.h"

#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/sensors/SoNodeSensor.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each successful render prints these two lines around its work; when an image does not fit, its
// report line takes the place of the end line.
const char* const begin = "ImageIncrementalTexturer BEGIN\n";
const char* const end = "ImageIncrementalTexturer END\n";

// The separator holds the only reference, so unref in TearDown frees the texturer together with
// the root.
class SoImageIncrementalTexturerRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = new SoSeparator;
        root->ref();
        node = new SoImageIncrementalTexturer;
        root->addChild(node);
    }
    void TearDown() override { root->unref(); }

    // Maps k from 0 to 9 onto the fields image0 to image9, so loops can fill the ten tone images
    // by index.
    SoSFImage& tone(int k)
    {
        SoSFImage* tones[] = {&node->image0, &node->image1, &node->image2, &node->image3,
                              &node->image4, &node->image5, &node->image6, &node->image7,
                              &node->image8, &node->image9};
        return *tones[k];
    }
    // Tone image k: grey 20 k, 1 x 1.
    void greyTones()
    {
        // A 1 x 1 tone image tiles to a single colour, so each output pixel shows only its blended
        // grey.
        for (int k = 0; k < 10; ++k)
            TestImage::grey(1, 1, 20 * k).storeInto(tone(k));
    }
    // The input is stored with stdout captured and discarded, because setting input prints the
    // sensor line. The method then renders once and returns what that render printed.
    std::string texture(const TestImage& in)
    {
        CaptureStdout quiet;
        in.storeInto(node->input);
        quiet.stop();
        return renderCapturing(root);
    }
    TestImage output() const { return TestImage::of(node->output); }

    SoSeparator* root = nullptr;
    SoImageIncrementalTexturer* node = nullptr;
};

TEST_F(SoImageIncrementalTexturerRender, BrightnessPicksAndBlendsTheToneImages)
{
    greyTones();
    // Band is brightness / 28 and the blend fraction is (brightness % 28) / 28, truncated. 27
    // gives trunc(20 * 27 / 28) = 19; 42 gives 20 + 10 = 30; 57 gives band 2, 40 + trunc(20 / 28)
    // = 40. From 252 upwards the band is 9, which has no next tone, so the result stays 180.
    const int brightness[] = {0, 1, 27, 28, 29, 42, 57, 252, 253, 255};
    const int tones[] = {0, 0, 19, 20, 20, 30, 40, 180, 180, 180};
    // A 10 x 1 image with one pixel per brightness case.
    TestImage in = TestImage::grey(10, 1, 0);
    for (int i = 0; i < 10; ++i)
        in.setPixel(i, 0, {std::uint8_t(brightness[i]), std::uint8_t(brightness[i]),
                           std::uint8_t(brightness[i])});
    EXPECT_EQ(texture(in), std::string(begin) + end);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(output().pixel(i, 0), (std::vector<int>(3, tones[i])))
            << "brightness " << brightness[i];
}

TEST_F(SoImageIncrementalTexturerRender, BrightnessIsTheChannelAverage)
{
    greyTones();
    TestImage in = TestImage::grey(2, 1, 0);
    in.setPixel(0, 0, {84, 0, 0});   // (84 + 0 + 0) / 3 = 28
    in.setPixel(1, 0, {255, 255, 0}); // 170: band 6, fraction 2/28
    texture(in);
    EXPECT_EQ(output().pixel(0, 0), (std::vector<int>(3, 20)));
    EXPECT_EQ(output().pixel(1, 0), (std::vector<int>(3, 121))); // 120 + trunc(20 * 2 / 28)
}

TEST_F(SoImageIncrementalTexturerRender, BlendsEveryChannelTruncatingTowardsZero)
{
    // Rising, falling and flat channels between image0 and image1.
    TestImage::filled(1, 1, {0, 10, 100}).storeInto(tone(0));
    TestImage::filled(1, 1, {28, 0, 100}).storeInto(tone(1));
    // The other tone images are black, so only image0 and image1 take part in the blend.
    for (int k = 2; k < 10; ++k)
        TestImage::grey(1, 1, 0).storeInto(tone(k));
    TestImage in = TestImage::grey(2, 1, 1); // fraction 1/28
    in.setPixel(1, 0, {14, 14, 14});        // fraction 1/2
    texture(in);
    EXPECT_EQ(output().pixel(0, 0), (std::vector<int>{1, 10, 100})); // 10 - 0.36 -> 10
    // At fraction 1/2 the channels give 0 + 14 = 14, 10 - 5 = 5 and 100 unchanged.
    EXPECT_EQ(output().pixel(1, 0), (std::vector<int>{14, 5, 100}));
}

// The red channel tags the tone image and green tags the pixel inside it. A black input takes
// image0, so output pixel (x, y) shows tone pixel (x % 2, y % 2): for example (3, 2) shows (1, 0),
// whose green is 1.
TEST_F(SoImageIncrementalTexturerRender, ToneImagesTileTheOutput)
{
    for (int k = 0; k < 10; ++k) {
        TestImage t = TestImage::grey(2, 2, 0);
        t.setPixel(0, 0, {std::uint8_t(k), 0, 0});
        t.setPixel(1, 0, {std::uint8_t(k), 1, 0});
        t.setPixel(0, 1, {std::uint8_t(k), 2, 0});
        t.setPixel(1, 1, {std::uint8_t(k), 3, 0});
        t.storeInto(tone(k));
    }
    texture(TestImage::grey(5, 3, 0));
    const TestImage out = output();
    // The output has the input's size, not the tone images' size.
    ASSERT_EQ(out.width, 5);
    ASSERT_EQ(out.height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out.pixel(x, y), (std::vector<int>{0, (y % 2) * 2 + x % 2, 0}))
                << x << "," << y;
}

TEST_F(SoImageIncrementalTexturerRender, AddsTheReferenceImageClampedAtWhite)
{
    // image0 holds every tone 0 .. 255 once; a black input takes image0 unblended.
    TestImage ramp = TestImage::grey(256, 1, 0);
    for (int x = 0; x < 256; ++x)
        ramp.setPixel(x, 0, {std::uint8_t(x), std::uint8_t(255 - x), std::uint8_t(x)});
    // Every tone image gets the ramp, so whichever tone is picked the unblended base is the ramp
    // itself.
    for (int k = 0; k < 10; ++k)
        ramp.storeInto(tone(k));
    const TestImage in = TestImage::grey(256, 1, 0);

    TestImage::grey(256, 1, 0).storeInto(node->refImage);
    texture(in);
    EXPECT_EQ(output(), ramp) << "a black reference keeps every tone";

    TestImage::grey(256, 1, 255).storeInto(node->refImage);
    texture(in);
    EXPECT_EQ(output(), TestImage::grey(256, 1, 255)) << "a white reference gives white";

    // Adding 100 to every channel: red x + 100 clamps at 255 from x = 155 on, and green (255 - x)
    // + 100 = 355 - x clamps for x up to 100.
    TestImage::grey(256, 1, 100).storeInto(node->refImage);
    texture(in);
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(output().pixel(x, 0), (std::vector<int>{std::min(255, x + 100),
                                                          std::min(255, 355 - x),
                                                          std::min(255, x + 100)}))
            << x;
}

// Tones are compared with image0's size, and the reference must be at least the input's size. In
// each case the report line replaces the end line and the output keeps its earlier value.
TEST_F(SoImageIncrementalTexturerRender, ImagesThatDoNotFitAreReported)
{
    const std::string where = "SoImageIncrementalTexturer::GLRender: ";
    const struct {
        const char* what;
        int tone;           // tone image replaced, or -1
        TestImage toneImage;
        TestImage reference;
        TestImage in;
        std::string line;
    } cases[] = {
        {"empty image0", 0, TestImage(), TestImage(), TestImage::grey(2, 2, 9),
         where + "image0 is 0x0x0, empty; output left as it was\n"},
        {"one-component tone", 3, TestImage::filled(1, 1, {4}), TestImage(),
         TestImage::grey(2, 2, 9),
         where + "image3 is 1x1x1, not an RGB image; output left as it was\n"},
        {"tone of another size", 9, TestImage::grey(2, 1, 4), TestImage(),
         TestImage::grey(2, 2, 9),
         where + "image9 is 2x1x3, image0 is 1x1x3; output left as it was\n"},
        {"reference smaller than input", -1, TestImage(), TestImage::grey(2, 1, 0),
         TestImage::grey(2, 2, 9),
         where + "refImage is 2x1x3, smaller than input 2x2x3; output left as it was\n"},
        {"one-component reference", -1, TestImage(), TestImage::filled(2, 2, {0}),
         TestImage::grey(2, 2, 9),
         where + "refImage is 2x2x1, not an RGB image; output left as it was\n"},
        {"one-component input", -1, TestImage(), TestImage(), TestImage::filled(2, 2, {9}),
         where + "input is 2x2x1, not an RGB image; output left as it was\n"},
    };
    const TestImage before = TestImage::grey(1, 1, 77);
    for (const auto& c : cases) {
        // Tone images are refilled for each case, so a bad tone image left by one case cannot
        // cause the next case's report.
        greyTones();
        if (c.tone >= 0)
            c.toneImage.storeInto(tone(c.tone));
        // The reference is stored every time, including an empty one, so the previous case's
        // reference does not carry over.
        c.reference.storeInto(node->refImage);
        // The output is preset to a 1 x 1 grey of 77 to show that a rejected render leaves it
        // untouched.
        before.storeInto(node->output);
        EXPECT_EQ(texture(c.in), begin + c.line) << c.what;
        EXPECT_EQ(output(), before) << c.what;
    }
}

TEST_F(SoImageIncrementalTexturerRender, RecomputesEveryRenderAndNotifiesOnlyOnChange)
{
    greyTones();
    // A brightness of exactly 28 is band 1 at fraction 0, which is tone 1, a grey of 20.
    texture(TestImage::grey(3, 2, 28));
    EXPECT_EQ(output(), TestImage::grey(3, 2, 20));

    int notifications = 0;
    SoNodeSensor sensor([](void* count, SoSensor*) { ++*static_cast<int*>(count); },
                        &notifications);
    // A priority-0 sensor fires as soon as the scene is notified, without any queue processing, so
    // the count is complete right after the renders.
    sensor.setPriority(0);
    sensor.attach(root);
    // All three renders print their begin and end lines, so each one recomputes. The notification
    // count of zero shows that an equal result is not stored into output.
    EXPECT_EQ(renderCapturing(root, 3), std::string(begin) + end + begin + end + begin + end);
    EXPECT_EQ(notifications, 0) << "an unchanged result must not notify the scene";

    // A new tone image (not sensed) shows in the next render.
    TestImage::grey(1, 1, 50).storeInto(tone(1));
    notifications = 0;
    renderCapturing(root);
    EXPECT_EQ(output(), TestImage::grey(3, 2, 50));
    EXPECT_GE(notifications, 1);
}

TEST_F(SoImageIncrementalTexturerRender, AnEmptyInputGivesAnEmptyOutput)
{
    greyTones();
    TestImage::grey(1, 1, 77).storeInto(node->output);
    // An empty input is not reported as an error. It replaces the earlier 1 x 1 output with an
    // empty one.
    EXPECT_EQ(texture(TestImage()), std::string(begin) + end);
    EXPECT_EQ(output().width, 0);
}

} // namespace
