#pragma once
// The value of an SoSFImage as the image nodes see it: size, component count and bytes, rows
// from the bottom up, with pixel and byte counts in size_t (32767 x 32767 x 3 bytes do not fit
// an int).  Values that Coin's scene reader never produces and that only code can set (a
// negative or zero dimension, a component count outside 1 to 4, no bytes) are seen as the
// empty image: size 0 x 0, 0 components, no bytes.
#include <cstddef>
#include <string>

class SoSFImage;

class ImageValue {
public:
    explicit ImageValue(const SoSFImage& field);

    int width = 0;
    int height = 0;
    int components = 0;
    const unsigned char* bytes = nullptr;

    // The size and component count as the field stores them, before the empty-image rule (for
    // messages, and for the dither matrix, whose emptiness test is width + height < 1).
    int storedWidth = 0;
    int storedHeight = 0;
    int storedComponents = 0;

    bool empty() const { return width == 0; }
    bool isRgb() const { return components == 3; }
    bool sameSize(const ImageValue& other) const
    {
        return width == other.width && height == other.height;
    }
    std::size_t pixels() const { return std::size_t(width) * std::size_t(height); }
    std::size_t byteCount() const { return pixels() * std::size_t(components); }

    // The stored size and component count for messages, e.g. "4x3x3".
    std::string describe() const;

    // Sets field to the given image unless it holds exactly this value already (size, component
    // count and bytes), so that an unchanged result notifies no auditor and schedules no redraw.
    // An image of no pixels is stored as the empty image, bytes may then be null.  Returns true
    // when the field was set.  An image of the field's size and component count is copied into
    // the field's own bytes, without an allocation.
    static bool store(SoSFImage& field, int width, int height, int components,
                      const unsigned char* bytes);
    // The same with the value of another image.
    static bool store(SoSFImage& field, const ImageValue& value);
};
