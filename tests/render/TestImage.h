#pragma once
// Small images for the image node tests: built in code, stored into and read back from SoSFImage
// fields, compared pixel by pixel; and one GL render of a node with its console lines captured.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class SoNode;
class SoSFImage;

struct TestImage {
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<std::uint8_t> bytes; // rows from the bottom up

    // An image of w x h pixels of nc components, every pixel the given bytes (as many as nc).
    static TestImage filled(int w, int h, std::vector<std::uint8_t> pixel);
    static TestImage grey(int w, int h, int value);
    // The field's value (size, components, bytes).
    static TestImage of(const SoSFImage& field);

    void storeInto(SoSFImage& field) const;
    // Pixel (x, y), y from the bottom row: its components.
    std::vector<int> pixel(int x, int y) const;
    void setPixel(int x, int y, std::vector<std::uint8_t> value);

    bool operator==(const TestImage& other) const;
    bool operator!=(const TestImage& other) const { return !(*this == other); }
};

// For failure messages: "WxHxC [r g b, r g b, ...]" (at most the first 16 pixels).
std::string describe(const TestImage& image);
// The same for GoogleTest's messages.
void PrintTo(const TestImage& image, std::ostream* out);

// Applies a GL render action to root in an offscreen view of width x height (a new one per call),
// `frames` times; returns what the traversals printed on standard output.
std::string renderCapturing(SoNode* root, int frames = 1, int width = 8, int height = 8);
