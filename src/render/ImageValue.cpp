/*
 * Reads an SoSFImage into plain size, component and byte values, and writes one back only when it
 * differs from what the field holds.
 */
#include "render/ImageValue.h"

#include <Inventor/SbVec2s.h>
#include <Inventor/fields/SoSFImage.h>

#include <cstring>

ImageValue::ImageValue(const SoSFImage& field)
{
    SbVec2s size(0, 0);
    int nc = 0;
    const unsigned char* data = field.getValue(size, nc);
    storedWidth = size[0];
    storedHeight = size[1];
    storedComponents = nc;
    // The stored values are kept before this test, so describe reports a rejected field as stored,
    // e.g. 0x5x3.
    if (size[0] <= 0 || size[1] <= 0 || nc < 1 || nc > 4 || !data)
        return;
    width = size[0];
    height = size[1];
    components = nc;
    bytes = data;
}

std::string ImageValue::describe() const
{
    return std::to_string(storedWidth) + "x" + std::to_string(storedHeight) + "x" +
           std::to_string(storedComponents);
}

bool ImageValue::store(SoSFImage& field, int width, int height, int components,
                       const unsigned char* bytes)
{
    // A size with any non-positive part collapses to the empty image, matching what the
    // constructor reports for such a field.
    if (width <= 0 || height <= 0 || components <= 0)
        width = height = components = 0;
    const ImageValue old(field);
    const std::size_t count = std::size_t(width) * std::size_t(height) * std::size_t(components);
    if (old.width == width && old.height == height && old.components == components) {
        // When both images are empty (count 0) or the bytes are equal, the field is left
        // untouched; for a 4x3x3 image the comparison covers 36 bytes.
        if (count == 0 || std::memcmp(old.bytes, bytes, count) == 0)
            return false;
        // Same size: overwrite the field's own bytes, no allocation.
        SbVec2s size;
        int nc = 0;
        unsigned char* target = field.startEditing(size, nc);
        std::memcpy(target, bytes, count);
        field.finishEditing();
        return true;
    }
    field.setValue(SbVec2s(short(width), short(height)), components, count ? bytes : nullptr);
    return true;
}

bool ImageValue::store(SoSFImage& field, const ImageValue& value)
{
    return store(field, value.width, value.height, value.components, value.bytes);
}
