// The image ditherer: matrix thresholds tiled over the input (a pixel at its threshold stays
// white), an empty matrix copying the input, a matrix of no entries refused; random thresholds
// from the C library's shared generator, so only their statistics are checked.
#include "TestImage.h"

#include "render/SoImageDitherer.h"

#include <Inventor/SbVec2s.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Three-channel pixels as returned by TestImage::pixel.
const std::vector<int> white = {255, 255, 255}, black = {0, 0, 0};

// root is referenced in SetUp and released in TearDown; node is held only as a child of root.
class SoImageDithererRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = new SoSeparator;
        root->ref();
        node = new SoImageDitherer;
        root->addChild(node);
    }
    void TearDown() override { root->unref(); }

    // Sets the method and input, renders once, and returns the captured console text.
    std::string dither(SoImageDitherer::DitherMethod method, const TestImage& in)
    {
        node->ditherMethod = method;
        in.storeInto(node->input);
        return renderCapturing(root);
    }
    // The 2 x 2 matrix [0, 128, 64, 192], bottom row first.
    void setMatrix()
    {
        TestImage matrix = TestImage::filled(2, 2, {0});
        // With the bottom row first, row 0 holds thresholds 0 and 128 and row 1 holds 64 and 192,
        // so the threshold of a pixel depends on x % 2 and y % 2.
        matrix.bytes = {0, 128, 64, 192};
        matrix.storeInto(node->ditherMatrix);
    }
    TestImage output() const { return TestImage::of(node->output); }

    SoSeparator* root = nullptr;
    SoImageDitherer* node = nullptr;
};

TEST_F(SoImageDithererRender, MatrixThresholdsTileTheInput)
{
    setMatrix();
    // Brightness 100 is at least 0 and 64, giving white, but below 128 and 192, giving black, so
    // every odd column is black.
    EXPECT_EQ(dither(SoImageDitherer::DITHER_MATRIX, TestImage::grey(4, 2, 100)),
              "matrix dithering image!!!\ndither (4,2,3)...set output to 4,2\n");
    const TestImage out = output();
    ASSERT_EQ(out.width, 4);
    ASSERT_EQ(out.height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out.pixel(x, y), x % 2 ? black : white) << x << "," << y;
}

TEST_F(SoImageDithererRender, APixelAtItsThresholdStaysWhite)
{
    // With brightness 128, row 0 meets both thresholds 0 and 128 and is all white; in row 1, 128
    // is below 192, so odd columns are black.
    setMatrix();
    dither(SoImageDitherer::DITHER_MATRIX, TestImage::grey(4, 2, 128));
    const TestImage out = output();
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(out.pixel(x, 0), white) << x;
        EXPECT_EQ(out.pixel(x, 1), x % 2 ? black : white) << x;
    }
}

TEST_F(SoImageDithererRender, MatrixTilesAnInputOfOddSize)
{
    // A 3 x 1 matrix over a 7 x 2 input of brightness 100 (one pixel's channels differ).
    TestImage matrix = TestImage::filled(3, 1, {0});
    // Brightness 100 against 50, 150 and 100 is white, black, then white at its threshold; 7 is
    // not a multiple of 3, so the tiling restarts mid-image.
    matrix.bytes = {50, 150, 100};
    matrix.storeInto(node->ditherMatrix);
    TestImage in = TestImage::grey(7, 2, 100);
    // The expected output treats this pixel like its grey neighbours; at x = 4, 4 % 3 = 1, it is
    // black.
    in.setPixel(4, 1, {255, 45, 0}); // brightness 100
    dither(SoImageDitherer::DITHER_MATRIX, in);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(output().pixel(x, y), x % 3 == 1 ? black : white) << x << "," << y;
}

TEST_F(SoImageDithererRender, AnEmptyMatrixCopiesTheInput)
{
    TestImage in = TestImage::grey(3, 2, 10);
    in.setPixel(2, 1, {1, 2, 3});
    // Without a matrix only the first line is printed, and the output equals the input, varied
    // pixel included.
    EXPECT_EQ(dither(SoImageDitherer::DITHER_MATRIX, in), "matrix dithering image!!!\n");
    EXPECT_EQ(output(), in);
}

TEST_F(SoImageDithererRender, AMatrixWithoutEntriesIsRefused)
{
    // Only code can set such a value; width + height >= 1 passes the emptiness test.
    const TestImage before = TestImage::grey(1, 1, 77);
    for (SbVec2s size : {SbVec2s(2, 0), SbVec2s(0, 3)}) {
        const unsigned char entries[6] = {0, 0, 0, 0, 0, 0};
        // Sizes 2 x 0 and 0 x 3 hold no entries even though their width plus height is not zero.
        node->ditherMatrix.setValue(size, 1, entries);
        // The output is preset, so the check after the render shows the refusal left it untouched.
        before.storeInto(node->output);
        const std::string lines = dither(SoImageDitherer::DITHER_MATRIX, TestImage::grey(4, 2, 9));
        // rfind from position 0 checks only that the text starts with this prefix.
        EXPECT_EQ(lines.rfind("matrix dithering image!!!\nSoImageDitherer::GLRender: ditherMatrix is ", 0), 0u)
            << lines;
        EXPECT_NE(lines.find("has no entries; output left as it was\n"), std::string::npos) << lines;
        EXPECT_EQ(output(), before);
    }
}

TEST_F(SoImageDithererRender, AnInputThatIsNotRgbIsRefused)
{
    setMatrix();
    const TestImage before = TestImage::grey(1, 1, 77);
    const struct {
        SoImageDitherer::DitherMethod method;
        const char* first;
    } cases[] = {{SoImageDitherer::RANDOM, "random dithering image!!!\n"},
                 {SoImageDitherer::DITHER_MATRIX, "matrix dithering image!!!\n"}};
    for (const auto& c : cases) {
        before.storeInto(node->output);
        // A 2-component input passes the method's first line and is then refused before the output
        // is written.
        EXPECT_EQ(dither(c.method, TestImage::filled(2, 2, {9, 9})),
                  std::string(c.first) +
                      "SoImageDitherer::GLRender: input is 2x2x2, not an RGB image; output left "
                      "as it was\n");
        EXPECT_EQ(output(), before);
    }
}

TEST_F(SoImageDithererRender, RandomDitheringOfWhiteStaysWhiteAndOfBlackTurnsBlack)
{
    EXPECT_EQ(dither(SoImageDitherer::RANDOM, TestImage::grey(64, 64, 255)),
              "random dithering image!!!\n");
    EXPECT_EQ(output(), TestImage::grey(64, 64, 255));

    // Black wherever rand() & 255 > 0: about one pixel in 256 stays white.
    dither(SoImageDitherer::RANDOM, TestImage::grey(64, 64, 0));
    const TestImage out = output();
    int whites = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::vector<int> p = out.pixel(x, y);
            ASSERT_TRUE(p == black || p == white) << x << "," << y;
            whites += p == white;
        }
    // 64 x 64 = 4096 pixels over 256 gives a mean of 16 whites, so the bound is three sigma above
    // it.
    EXPECT_LE(whites, 16 + 3 * 4); // mean 16, sigma 4
}

TEST_F(SoImageDithererRender, RandomDitheringOfGreyBlackensItsShare)
{
    // P(rand() & 255 > 128) = 127 / 256: mean 32 512 of 65 536, three sigma 384.
    dither(SoImageDitherer::RANDOM, TestImage::grey(256, 256, 128));
    const TestImage out = output();
    int blacks = 0;
    // Steps by 3 bytes and counts the first channel of each pixel.
    for (std::size_t p = 0; p < out.bytes.size(); p += 3)
        blacks += out.bytes[p] == 0;
    EXPECT_GE(blacks, 32128);
    EXPECT_LE(blacks, 32895);
}

} // namespace
