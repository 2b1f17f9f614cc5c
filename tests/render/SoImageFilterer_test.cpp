// The image filterer: each method's values from its formula, the console lines, lighten's
// in-place output (resized once, also from an output of the right size but the wrong component
// count), soften's border copied from the input, and inputs that are not RGB images refused.
#include "TestImage.h"

#include "render/SoImageFilterer.h"

#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class SoImageFiltererRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = new SoSeparator;
        root->ref();
        node = new SoImageFilterer;
        root->addChild(node);
    }
    void TearDown() override { root->unref(); }

    // One render with `method` on `in`; returns the console lines of the render.
    std::string filter(SoImageFilterer::FilterMethod method, const TestImage& in)
    {
        node->filterMethod = method;
        in.storeInto(node->input);
        return renderCapturing(root);
    }
    TestImage output() const { return TestImage::of(node->output); }

    SoSeparator* root = nullptr;
    SoImageFilterer* node = nullptr;
};

TEST_F(SoImageFiltererRender, DarkenHalvesEveryChannel)
{
    TestImage in = TestImage::filled(2, 1, {255, 128, 1});
    in.setPixel(1, 0, {0, 2, 3});
    EXPECT_EQ(filter(SoImageFilterer::DARKEN, in), "darkening image!!!\n");
    TestImage expected = TestImage::filled(2, 1, {127, 64, 0});
    expected.setPixel(1, 0, {0, 1, 1});
    EXPECT_EQ(output(), expected);
}

TEST_F(SoImageFiltererRender, LightenScalesBy350Over256AndClampsAt255)
{
    TestImage in = TestImage::filled(3, 1, {186, 187, 100});
    in.setPixel(1, 0, {3, 2, 0});
    in.setPixel(2, 0, {255, 128, 1});
    EXPECT_EQ(filter(SoImageFilterer::LIGHTEN, in), "lightening image!!!\nresizing osize...");
    TestImage expected = TestImage::filled(3, 1, {254, 255, 136});
    expected.setPixel(1, 0, {4, 2, 0});
    expected.setPixel(2, 0, {255, 175, 1});
    EXPECT_EQ(output(), expected);

    // A new input of the same size is written into the output as it stands.
    in.setPixel(0, 0, {10, 20, 30});
    EXPECT_EQ(filter(SoImageFilterer::LIGHTEN, in), "lightening image!!!\n");
    EXPECT_EQ(output().pixel(0, 0), (std::vector<int>{13, 27, 41}));
    EXPECT_EQ(output().pixel(1, 0), (std::vector<int>{4, 2, 0}));
}

TEST_F(SoImageFiltererRender, LightenResizesAnOutputOfOtherComponentCount)
{
    // An output of the input's size with one component holds a third of the bytes lighten
    // writes: it is replaced by an RGB image first.
    TestImage::filled(2, 2, {7}).storeInto(node->output);
    EXPECT_EQ(filter(SoImageFilterer::LIGHTEN, TestImage::grey(2, 2, 100)),
              "lightening image!!!\nresizing osize...");
    EXPECT_EQ(output(), TestImage::grey(2, 2, 136));
}

TEST_F(SoImageFiltererRender, SoftenAveragesInnerPixelsAndKeepsTheBorder)
{
    // R = 1 .. 12 row by row from the bottom, G = 10 R, B = 255 - R.
    TestImage in = TestImage::filled(4, 3, {0, 0, 0});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const int r = y * 4 + x + 1;
            in.setPixel(x, y, {std::uint8_t(r), std::uint8_t(10 * r), std::uint8_t(255 - r)});
        }
    EXPECT_EQ(filter(SoImageFilterer::SOFTEN, in), "");
    TestImage expected = in;
    expected.setPixel(1, 1, {6, 60, 249});
    expected.setPixel(2, 1, {7, 70, 248});
    EXPECT_EQ(output(), expected);
}

TEST_F(SoImageFiltererRender, SoftenLeavesImagesBelowThreeByThreeUnchanged)
{
    for (const TestImage& in : {TestImage::filled(2, 2, {1, 200, 3}),
                                TestImage::filled(5, 2, {9, 8, 7}),
                                TestImage::filled(1, 4, {250, 0, 5})}) {
        TestImage varied = in;
        varied.setPixel(0, 0, {0, 0, 0});
        filter(SoImageFilterer::SOFTEN, varied);
        EXPECT_EQ(output(), varied);
    }
}

TEST_F(SoImageFiltererRender, SoftenMatchesAStraightBoxAverageOnALargerImage)
{
    TestImage in = TestImage::filled(17, 11, {0, 0, 0});
    for (std::size_t i = 0; i < in.bytes.size(); ++i)
        in.bytes[i] = std::uint8_t((i * 7919) % 256);
    filter(SoImageFilterer::SOFTEN, in);
    const TestImage out = output();
    ASSERT_EQ(out.width, 17);
    ASSERT_EQ(out.height, 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 17; ++x)
            for (int c = 0; c < 3; ++c) {
                int expected = in.pixel(x, y)[c];
                if (x > 0 && y > 0 && x < 16 && y < 10) {
                    int sum = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            sum += in.pixel(x + dx, y + dy)[c];
                    expected = sum / 9;
                }
                ASSERT_EQ(out.pixel(x, y)[c], expected) << x << "," << y << " channel " << c;
            }
}

TEST_F(SoImageFiltererRender, EveryMethodRefusesAnInputThatIsNotRgb)
{
    const struct {
        SoImageFilterer::FilterMethod method;
        const char* lines;
    } cases[] = {{SoImageFilterer::SOFTEN, ""},
                 {SoImageFilterer::LIGHTEN, "lightening image!!!\n"},
                 {SoImageFilterer::DARKEN, "darkening image!!!\n"}};
    for (const auto& c : cases) {
        const TestImage before = TestImage::grey(2, 2, 50);
        before.storeInto(node->output);
        EXPECT_EQ(filter(c.method, TestImage::filled(2, 2, {200})),
                  std::string(c.lines) +
                      "SoImageFilterer::GLRender: input is 2x2x1, not an RGB image; output "
                      "left as it was\n");
        EXPECT_EQ(output(), before);
    }
}

TEST_F(SoImageFiltererRender, AnEmptyInputGivesAnEmptyOutput)
{
    for (auto method : {SoImageFilterer::SOFTEN, SoImageFilterer::LIGHTEN,
                        SoImageFilterer::DARKEN}) {
        TestImage::grey(2, 2, 50).storeInto(node->output);
        filter(method, TestImage());
        EXPECT_EQ(output().width, 0) << method;
        EXPECT_EQ(output().height, 0) << method;
    }
}

} // namespace
