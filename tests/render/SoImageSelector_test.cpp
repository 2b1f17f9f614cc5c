// The image selector: A where the input is brighter than threshold, B elsewhere (a pixel at the
// threshold takes B); images of other sizes stop it silently, images of the right size that are
// not RGB are reported and read nowhere; empty images give an empty output.
#include "TestImage.h"

#include "render/SoImageSelector.h"

#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Three channels each, so images filled with these colours are RGB and pass the selector's channel
// check.
const std::vector<std::uint8_t> red = {255, 0, 0}, blue = {0, 0, 255};

// Each test gets a fresh separator holding one selector; the separator is referenced in SetUp and
// released in TearDown, and the node goes with it because the separator holds the only reference
// to it.
class SoImageSelectorRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = new SoSeparator;
        root->ref();
        node = new SoImageSelector;
        root->addChild(node);
    }
    void TearDown() override { root->unref(); }

    // All three fields are stored before the one render, so that render sees a consistent set; the
    // returned string is the text captured while it ran.
    std::string select(const TestImage& in, const TestImage& a, const TestImage& b)
    {
        in.storeInto(node->input);
        a.storeInto(node->A);
        b.storeInto(node->B);
        return renderCapturing(root);
    }
    // Reads the output field back into a TestImage so it can be compared pixel by pixel.
    TestImage output() const { return TestImage::of(node->output); }

    SoSeparator* root = nullptr;
    SoImageSelector* node = nullptr;
};

TEST_F(SoImageSelectorRender, BrighterThanThresholdTakesA)
{
    // The default threshold is 128, so the row below tests the boundary exactly.
    EXPECT_EQ(node->threshold.getValue(), 128);
    TestImage in = TestImage::grey(4, 1, 128);
    in.setPixel(1, 0, {129, 129, 129});
    // Taking brightness as the channel mean gives (255+0+129)/3 = 128, which sits at the threshold
    // and so takes B.
    in.setPixel(2, 0, {255, 0, 129}); // brightness 128
    in.setPixel(3, 0, {255, 0, 132}); // brightness 129
    // The banner is printed on a successful combine too, so it is the only expected text.
    EXPECT_EQ(select(in, TestImage::filled(4, 1, red), TestImage::filled(4, 1, blue)),
              "combining image!!!\n");
    // Pixels 0 and 2 are at 128 and take blue; pixels 1 and 3 are at 129 and take red.
    TestImage expected = TestImage::filled(4, 1, blue);
    expected.setPixel(1, 0, red);
    expected.setPixel(3, 0, red);
    EXPECT_EQ(output(), expected);
}

TEST_F(SoImageSelectorRender, TakesThePixelsAtTheSamePlace)
{
    // A threshold of 50 splits the input values 200 and 10 cleanly.
    node->threshold = 50;
    TestImage in = TestImage::grey(2, 2, 0), a = TestImage::grey(2, 2, 0),
              b = TestImage::grey(2, 2, 0);
    // i runs row-major over the 2x2 image. Odd i (x = 1) gets a bright input and must take A, and
    // even i a dark one and must take B. The red channel of A and B carries 10+i and 20+i, so each
    // output pixel shows both its source and its position.
    for (int i = 0; i < 4; ++i) {
        const int x = i % 2, y = i / 2;
        in.setPixel(x, y, {std::uint8_t(i % 2 ? 200 : 10), 0, std::uint8_t(i % 2 ? 200 : 10)});
        a.setPixel(x, y, {std::uint8_t(10 + i), 1, 2});
        b.setPixel(x, y, {std::uint8_t(20 + i), 3, 4});
    }
    select(in, a, b);
    // For pixel (0,0), i = 0 is dark, so the output is B's value 20+0 with B's 3, 4.
    EXPECT_EQ(output().pixel(0, 0), (std::vector<int>{20, 3, 4}));
    EXPECT_EQ(output().pixel(1, 0), (std::vector<int>{11, 1, 2}));
    EXPECT_EQ(output().pixel(0, 1), (std::vector<int>{22, 3, 4}));
    EXPECT_EQ(output().pixel(1, 1), (std::vector<int>{13, 1, 2}));
}

TEST_F(SoImageSelectorRender, ImagesOfAnotherSizeStopItSilently)
{
    // A 1x1 marker put into output before each case shows that nothing was written: the output
    // must still equal it afterwards.
    const TestImage before = TestImage::grey(1, 1, 77);
    // The cases are A the wrong size, B the wrong size, and both empty against a 2x2 input.
    const struct {
        TestImage a, b;
    } cases[] = {{TestImage::filled(2, 1, red), TestImage::filled(2, 2, blue)},
                 {TestImage::filled(2, 2, red), TestImage::filled(1, 2, blue)},
                 {TestImage(), TestImage()}};
    for (const auto& c : cases) {
        before.storeInto(node->output);
        EXPECT_EQ(select(TestImage::grey(2, 2, 200), c.a, c.b), "combining image!!!\n");
        EXPECT_EQ(output(), before);
    }
}

TEST_F(SoImageSelectorRender, ImagesOfTheRightSizeThatAreNotRgbAreReported)
{
    // A distinct marker again shows that the output is left as it was.
    const TestImage before = TestImage::grey(1, 1, 77);
    // The cases are A with one channel, B with two and the input with four; each report names the
    // image and its width x height x channels.
    const struct {
        TestImage in, a, b;
        const char* line;
    } cases[] = {
        {TestImage::grey(2, 2, 200), TestImage::filled(2, 2, {9}), TestImage::filled(2, 2, blue),
         "SoImageSelector::GLRender: A is 2x2x1, not an RGB image; output left as it was\n"},
        {TestImage::grey(2, 2, 200), TestImage::filled(2, 2, red),
         TestImage::filled(2, 2, {9, 9}),
         "SoImageSelector::GLRender: B is 2x2x2, not an RGB image; output left as it was\n"},
        {TestImage::filled(2, 2, {200, 200, 200, 255}), TestImage::filled(2, 2, red),
         TestImage::filled(2, 2, blue),
         "SoImageSelector::GLRender: input is 2x2x4, not an RGB image; output left as it "
         "was\n"},
    };
    for (const auto& c : cases) {
        before.storeInto(node->output);
        EXPECT_EQ(select(c.in, c.a, c.b), std::string("combining image!!!\n") + c.line);
        EXPECT_EQ(output(), before);
    }
}

TEST_F(SoImageSelectorRender, EmptyImagesGiveAnEmptyOutput)
{
    // The output is filled first, so an empty result must come from the node clearing it.
    TestImage::grey(1, 1, 77).storeInto(node->output);
    EXPECT_EQ(select(TestImage(), TestImage(), TestImage()), "combining image!!!\n");
    EXPECT_EQ(output().width, 0);
    EXPECT_EQ(output().height, 0);
}

TEST_F(SoImageSelectorRender, ComputesOncePerChange)
{
    // This first render performs the one combine.
    select(TestImage::grey(1, 1, 200), TestImage::filled(1, 1, red), TestImage::filled(1, 1, blue));
    // Further renders with unchanged fields print no banner, so the image is recomputed only after
    // a change.
    EXPECT_EQ(renderCapturing(root, 3), "");
    EXPECT_EQ(output(), TestImage::filled(1, 1, red));
}

} // namespace
