// How the image nodes see an SoSFImage: values only code can set (negative or zero sizes,
// component counts outside 1 to 4, no bytes) are the empty image; byte counts do not overflow at
// the largest size a field can hold; and storing a value the field already holds changes and
// notifies nothing, while a new value of the same size reuses the field's bytes.
#include "TestImage.h"

#include "render/ImageValue.h"

#include <Inventor/SbVec2s.h>
#include <Inventor/fields/SoSFImage.h>
#include <Inventor/sensors/SoFieldSensor.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ImageValue, ValuesOnlyCodeCanSetAreEmpty)
{
    std::vector<unsigned char> bytes(64, 9);
    const struct {
        short w, h;
        int nc;
        bool data;
        bool empty;
        const char* described;
    } cases[] = {
        {2, 2, 3, true, false, "2x2x3"}, {2, 2, 1, true, false, "2x2x1"},
        {2, 2, 4, true, false, "2x2x4"}, {0, 0, 0, false, true, "0x0x0"},
        {2, 0, 3, true, true, "2x0x3"},  {0, 3, 1, true, true, "0x3x1"},
        {-2, 2, 3, true, true, "-2x2x3"}, {2, 2, 0, true, true, "2x2x0"},
        {2, 2, 5, true, true, "2x2x5"},
    };
    for (const auto& c : cases) {
        SoSFImage field;
        field.setValue(SbVec2s(c.w, c.h), c.nc, c.data ? bytes.data() : nullptr,
                       SoSFImage::NO_COPY);
        const ImageValue value(field);
        EXPECT_EQ(value.empty(), c.empty) << c.described;
        EXPECT_EQ(value.describe(), c.described);
        if (c.empty) {
            EXPECT_EQ(value.width, 0) << c.described;
            EXPECT_EQ(value.components, 0) << c.described;
            EXPECT_EQ(value.byteCount(), 0u) << c.described;
        } else {
            EXPECT_EQ(value.byteCount(), std::size_t(c.w) * c.h * c.nc) << c.described;
        }
    }
}

TEST(ImageValue, ByteCountsHoldTheLargestImage)
{
    // 32767 x 32767 x 3 bytes exceed an int; the field only keeps the pointer (nothing read).
    unsigned char byte = 0;
    SoSFImage field;
    field.setValue(SbVec2s(32767, 32767), 3, &byte, SoSFImage::NO_COPY);
    const ImageValue value(field);
    EXPECT_EQ(value.pixels(), 1073676289u);
    EXPECT_EQ(value.byteCount(), 3221028867u);
}

TEST(ImageValue, StoringTheSameValueChangesNothing)
{
    SoSFImage field;
    int notified = 0;
    SoFieldSensor sensor([](void* count, SoSensor*) { ++*static_cast<int*>(count); }, &notified);
    sensor.setPriority(0);
    sensor.attach(&field);

    const TestImage first = TestImage::grey(3, 2, 40);
    EXPECT_TRUE(ImageValue::store(field, 3, 2, 3, first.bytes.data()));
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(ImageValue::store(field, 3, 2, 3, first.bytes.data()));
    EXPECT_EQ(notified, 1);

    // Same size, other bytes: written into the field's own storage.
    SbVec2s size;
    int nc = 0;
    const unsigned char* storage = field.getValue(size, nc);
    TestImage second = first;
    second.setPixel(2, 1, {1, 2, 3});
    EXPECT_TRUE(ImageValue::store(field, 3, 2, 3, second.bytes.data()));
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(field.getValue(size, nc), storage);
    EXPECT_EQ(TestImage::of(field), second);

    // Another component count or size is a new value.
    const TestImage grey1 = TestImage::filled(3, 2, {5});
    EXPECT_TRUE(ImageValue::store(field, 3, 2, 1, grey1.bytes.data()));
    EXPECT_EQ(TestImage::of(field), grey1);

    // Every image of no pixels is stored as the one empty image.
    EXPECT_TRUE(ImageValue::store(field, 0, 4, 3, nullptr));
    EXPECT_EQ(TestImage::of(field), TestImage());
    const int before = notified;
    EXPECT_FALSE(ImageValue::store(field, 0, 0, 0, nullptr));
    EXPECT_FALSE(ImageValue::store(field, 5, 0, 3, nullptr));
    EXPECT_EQ(notified, before);
}

} // namespace
