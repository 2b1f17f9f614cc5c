/*
  SoImageFilterer: image filters.

  FILE FORMAT/DEFAULTS:
    SoImageFilterer {
        input 0 0 0
        output 0 0 0
        filterMethod SOFTEN
    }

  filterMethod:
    SOFTEN (0)  3 x 3 box average of every inner pixel; border pixels as in the input.
    LIGHTEN (1) every channel c becomes min(255, (c * 350) >> 8), written into output in place.
    DARKEN (2)  every channel c becomes c >> 1.

  input must be an RGB image.
*/
#include "render/SoImageFilterer.h"

#include "render/ImageValue.h"

#include <Inventor/SbVec2s.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

SO_NODE_SOURCE(SoImageFilterer);

void SoImageFilterer::initClass()
{
    SO_NODE_INIT_CLASS(SoImageFilterer, SoImageModifier, "ImageModifier");
}

SoImageFilterer::SoImageFilterer()
{
    SO_NODE_CONSTRUCTOR(SoImageFilterer);
    SO_NODE_ADD_FIELD(filterMethod, (SOFTEN));
    SO_NODE_DEFINE_ENUM_VALUE(FilterMethod, SOFTEN);
    SO_NODE_DEFINE_ENUM_VALUE(FilterMethod, LIGHTEN);
    SO_NODE_DEFINE_ENUM_VALUE(FilterMethod, DARKEN);
    SO_NODE_SET_SF_ENUM_TYPE(filterMethod, FilterMethod);
}

SoImageFilterer::~SoImageFilterer() = default;

void SoImageFilterer::GLRender(SoGLRenderAction* action)
{
    // The output is set during the traversal: no cache may stand in for it.
    SoCacheElement::invalidate(action->getState());
    if (dirty != 1)
        return;
    const ImageValue in(input);
    switch (filterMethod.getValue()) {
    case SOFTEN:
        softenImage(in);
        break;
    case LIGHTEN:
        std::printf("lightening image!!!\n");
        lightenImage(in);
        break;
    case DARKEN:
        std::printf("darkening image!!!\n");
        darkenImage(in);
        break;
    default:
        break;
    }
    dirty = 0;
}

void SoImageFilterer::soften(const unsigned char* source, int width, int height,
                             unsigned char* result)
{
    const std::size_t row = std::size_t(width) * 3;
    // Border pixels: the input's.  Below 3 x 3 every pixel is a border pixel.
    if (width < 3 || height < 3) {
        std::memcpy(result, source, row * std::size_t(height));
        return;
    }
    std::memcpy(result, source, row);
    std::memcpy(result + row * std::size_t(height - 1), source + row * std::size_t(height - 1), row);

    // Inner rows: first and last pixel copied, the rest averaged over its 3 x 3 block.
    for (int y = 1; y < height - 1; ++y) {
        const unsigned char* below = source + row * std::size_t(y - 1);
        const unsigned char* here = below + row;
        const unsigned char* above = here + row;
        unsigned char* out = result + row * std::size_t(y);
        std::memcpy(out, here, 3);
        std::memcpy(out + row - 3, here + row - 3, 3);
        for (std::size_t i = 3; i < row - 3; ++i) {
            const unsigned sum = unsigned(below[i - 3]) + below[i] + below[i + 3] + here[i - 3] +
                                 here[i] + here[i + 3] + above[i - 3] + above[i] + above[i + 3];
            out[i] = static_cast<unsigned char>(sum / 9);
        }
    }
}

void SoImageFilterer::softenImage(const ImageValue& in)
{
    if (!checkRgb("SoImageFilterer::GLRender", "input", in))
        return;
    if (in.empty()) {
        ImageValue::store(output, 0, 0, 0, nullptr);
        return;
    }
    std::unique_ptr<unsigned char[]> result(new unsigned char[in.byteCount()]);
    soften(in.bytes, in.width, in.height, result.get());
    ImageValue::store(output, in.width, in.height, 3, result.get());
}

void SoImageFilterer::lightenImage(const ImageValue& in)
{
    if (!checkRgb("SoImageFilterer::GLRender", "input", in))
        return;

    // Make output an image of the input's size and component count.
    if (!ImageValue(output).sameSize(in) || ImageValue(output).components != in.components) {
        std::printf("resizing osize...");
        ImageValue::store(output, in);
        const ImageValue resized(output);
        if (!resized.sameSize(in) || resized.components != in.components) {
            std::printf("ERROR lightenImage osize != size!\n");
            return;
        }
    }

    // Brighten in place, then let the auditors know.
    if (in.empty()) {
        output.touch();
        return;
    }
    SbVec2s size;
    int nc = 0;
    unsigned char* out = output.startEditing(size, nc);
    const std::size_t count = in.byteCount();
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(std::min(255, (int(in.bytes[i]) * 350) >> 8));
    output.finishEditing();
}

void SoImageFilterer::darkenImage(const ImageValue& in)
{
    if (!checkRgb("SoImageFilterer::GLRender", "input", in))
        return;
    const std::size_t count = in.byteCount();
    std::unique_ptr<unsigned char[]> result(new unsigned char[count]);
    for (std::size_t i = 0; i < count; ++i)
        result[i] = static_cast<unsigned char>(in.bytes[i] >> 1);
    ImageValue::store(output, in.width, in.height, in.components, result.get());
}
