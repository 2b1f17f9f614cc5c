/*
  SoImageDitherer: black-and-white dithering.

  FILE FORMAT/DEFAULTS:
    SoImageDitherer {
        input 0 0 0
        output 0 0 0
        ditherMatrix 0 0 0
        ditherMethod RANDOM
    }

  ditherMatrix: mw x mh thresholds, read as one byte per entry (a one-component image), tiled
  over the input; an empty matrix makes DITHER_MATRIX copy the input.
  ditherMethod:
    RANDOM (0)        a pixel is black where rand() & 255 exceeds its brightness, else white.
    DITHER_MATRIX (1) a pixel is black where its matrix entry exceeds its brightness, else white.

  Brightness is (R + G + B) / 3 in integer division; input must be an RGB image.
*/
#include "render/SoImageDitherer.h"

#include "base/support/Warning.h"
#include "render/ImageValue.h"

#include <Inventor/SbVec2s.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/sensors/SoFieldSensor.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char* const where = "SoImageDitherer::GLRender";

inline int brightness(const unsigned char* pixel)
{
    return (pixel[0] + pixel[1] + pixel[2]) / 3;
}

inline void setBlackOrWhite(unsigned char* pixel, bool black)
{
    std::memset(pixel, black ? 0 : 255, 3);
}

} // namespace

SO_NODE_SOURCE(SoImageDitherer);

void SoImageDitherer::initClass()
{
    SO_NODE_INIT_CLASS(SoImageDitherer, SoImageModifier, "ImageModifier");
}

SoImageDitherer::SoImageDitherer()
{
    SO_NODE_CONSTRUCTOR(SoImageDitherer);
    SO_NODE_ADD_FIELD(ditherMatrix, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(ditherMethod, (RANDOM));
    SO_NODE_DEFINE_ENUM_VALUE(DitherMethod, RANDOM);
    SO_NODE_DEFINE_ENUM_VALUE(DitherMethod, DITHER_MATRIX);
    SO_NODE_SET_SF_ENUM_TYPE(ditherMethod, DitherMethod);
    matrixSensor = senseChanges(&ditherMatrix);
}

SoImageDitherer::~SoImageDitherer() = default;

void SoImageDitherer::GLRender(SoGLRenderAction* action)
{
    // The output is set during the traversal: no cache may stand in for it.
    SoCacheElement::invalidate(action->getState());
    if (dirty != 1)
        return;
    const ImageValue in(input);
    switch (ditherMethod.getValue()) {
    case RANDOM:
        std::printf("random dithering image!!!\n");
        randomDither(in);
        break;
    case DITHER_MATRIX:
        std::printf("matrix dithering image!!!\n");
        matrixDither(in);
        break;
    default:
        break;
    }
    dirty = 0;
}

void SoImageDitherer::randomDither(const ImageValue& in)
{
    if (!checkRgb(where, "input", in))
        return;
    const std::size_t pixels = in.pixels();
    std::unique_ptr<unsigned char[]> result(new unsigned char[pixels * 3]);
    for (std::size_t p = 0; p < pixels; ++p) {
        const int r = std::rand() & 255;
        setBlackOrWhite(&result[3 * p], r > brightness(in.bytes + 3 * p));
    }
    ImageValue::store(output, in.width, in.height, 3, result.get());
}

void SoImageDitherer::matrixDither(const ImageValue& in)
{
    // An empty matrix copies the input; one of zero (or negative) size is refused.
    const ImageValue matrix(ditherMatrix);
    if (matrix.storedWidth + matrix.storedHeight < 1) {
        ImageValue::store(output, in);
        return;
    }
    if (matrix.empty()) {
        warn(where, "ditherMatrix is %s, has no entries; output left as it was",
             matrix.describe().c_str());
        return;
    }
    if (!checkRgb(where, "input", in))
        return;

    // Threshold every pixel against its matrix entry, column by column.
    std::printf("dither (%d,%d,%d)...", in.storedWidth, in.storedHeight, in.storedComponents);
    const int mw = matrix.width, mh = matrix.height;
    std::unique_ptr<unsigned char[]> result(new unsigned char[in.pixels() * 3]);
    for (int x = 0; x < in.width; ++x) {
        const int column = x % mw;
        for (int y = 0; y < in.height; ++y) {
            const int threshold = matrix.bytes[std::size_t(y % mh) * mw + column];
            const std::size_t p = std::size_t(y) * in.width + x;
            setBlackOrWhite(&result[3 * p], threshold > brightness(in.bytes + 3 * p));
        }
    }
    ImageValue::store(output, in.width, in.height, 3, result.get());
    const ImageValue stored(output);
    std::printf("set output to %d,%d\n", stored.storedWidth, stored.storedHeight);
}
