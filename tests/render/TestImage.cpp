/*
 * Builds small byte images for tests, moves them into and out of SoSFImage fields, and reads or
 * writes single pixels at the offset (y * width + x) * components. It also formats an image for
 * GoogleTest failure messages and renders a node offscreen while capturing what the traversal
 * prints. Images compare equal only when their size, component count and every byte match.
 */
#include "TestImage.h"

#include "CaptureStdout.h"
#include "RenderHarness.h"

#include <Inventor/SbVec2s.h>
#include <Inventor/fields/SoSFImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

TestImage TestImage::filled(int w, int h, std::vector<std::uint8_t> pixel)
{
    TestImage image;
    image.width = w;
    image.height = h;
    // The component count comes from the pixel's length, so grey always yields 3 components.
    image.components = int(pixel.size());
    image.bytes.reserve(std::size_t(w) * h * pixel.size());
    // The pixel's bytes are appended once per pixel, w * h times; 2 x 2 with {9, 9, 9} gives 12
    // bytes.
    for (int i = 0; i < w * h; ++i)
        image.bytes.insert(image.bytes.end(), pixel.begin(), pixel.end());
    return image;
}

TestImage TestImage::grey(int w, int h, int value)
{
    // The conversion to uint8_t wraps modulo 256, so 256 becomes 0.
    const std::uint8_t v = std::uint8_t(value);
    return filled(w, h, {v, v, v});
}

TestImage TestImage::of(const SoSFImage& field)
{
    TestImage image;
    SbVec2s size(0, 0);
    int nc = 0;
    const unsigned char* data = field.getValue(size, nc);
    image.width = size[0];
    image.height = size[1];
    image.components = nc;
    // For an empty field the size and component count are still recorded, but bytes stays empty.
    if (data && size[0] > 0 && size[1] > 0 && nc > 0)
        image.bytes.assign(data, data + std::size_t(size[0]) * size[1] * nc);
    return image;
}

void TestImage::storeInto(SoSFImage& field) const
{
    // An image without bytes passes a null pointer rather than the data of an empty vector.
    field.setValue(SbVec2s(short(width), short(height)), components,
                   bytes.empty() ? nullptr : bytes.data());
}

std::vector<int> TestImage::pixel(int x, int y) const
{
    // For example, with width 4 and 3 components, pixel (1, 2) starts at (2 * 4 + 1) * 3 = 27.
    const std::size_t at = (std::size_t(y) * width + x) * components;
    return std::vector<int>(bytes.begin() + at, bytes.begin() + at + components);
}

void TestImage::setPixel(int x, int y, std::vector<std::uint8_t> value)
{
    const std::size_t at = (std::size_t(y) * width + x) * components;
    for (int c = 0; c < components; ++c)
        bytes[at + c] = value[c];
}

bool TestImage::operator==(const TestImage& other) const
{
    return width == other.width && height == other.height && components == other.components &&
           bytes == other.bytes;
}

std::string describe(const TestImage& image)
{
    std::ostringstream text;
    text << image.width << "x" << image.height << "x" << image.components << " [";
    // At most 48 bytes are shown, which is 16 pixels of 3 components.
    const std::size_t shown = std::min<std::size_t>(image.bytes.size(), 16 * 3);
    for (std::size_t i = 0; i < shown; ++i)
        text << (i ? (image.components && i % image.components == 0 ? ", " : " ") : "")
             << int(image.bytes[i]);
    text << (shown < image.bytes.size() ? " ...]" : "]");
    return text.str();
}

void PrintTo(const TestImage& image, std::ostream* out)
{
    *out << describe(image);
}

std::string renderCapturing(SoNode* root, int frames, int width, int height)
{
    RenderView view(width, height);
    // This is a non-fatal check, so the render still runs and its output is still returned.
    EXPECT_TRUE(view.valid()) << "no offscreen GL context";
    // Capture begins before the render, so the traversal's output lands in the returned string.
    CaptureStdout capture;
    view.render(root, frames);
    return capture.stop();
}
