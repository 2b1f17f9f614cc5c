/*
  SoImageIncrementalTexturer: tonal texturing from ten tone images.

  FILE FORMAT/DEFAULTS:
    SoImageIncrementalTexturer {
        input 0 0 0
        output 0 0 0
        image0 0 0 0
        image1 0 0 0
        image2 0 0 0
        image3 0 0 0
        image4 0 0 0
        image5 0 0 0
        image6 0 0 0
        image7 0 0 0
        image8 0 0 0
        image9 0 0 0
        refImage 0 0 0
    }

  image0 .. image9: RGB tone images of one size (image0 not empty), tiled over the output.
    Brightness 0 takes image0, 253 and above image9; brightness b in 1 .. 252 blends image k into
    image k + 1, k = (b - 1) / 28, by the fraction (b - 28k) / 28.
  refImage: empty, or an RGB image at least as large as input, indexed like the input and added
    to the tones (clamped at 255).

  Brightness is (R + G + B) / 3 in integer division; input must be an RGB image.
*/
#include "render/SoImageIncrementalTexturer.h"

#include "base/support/Warning.h"
#include "render/ImageValue.h"

#include <Inventor/SbVec2s.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

const char* const where = "SoImageIncrementalTexturer::GLRender";

} // namespace

SO_NODE_SOURCE(SoImageIncrementalTexturer);

void SoImageIncrementalTexturer::initClass()
{
    SO_NODE_INIT_CLASS(SoImageIncrementalTexturer, SoImageModifier, "ImageModifier");
}

SoImageIncrementalTexturer::SoImageIncrementalTexturer()
{
    SO_NODE_CONSTRUCTOR(SoImageIncrementalTexturer);
    SO_NODE_ADD_FIELD(image0, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(image1, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(image2, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(image3, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(image4, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(image5, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(image6, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(image7, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(image8, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(image9, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(refImage, (SbVec2s(0, 0), 0, nullptr));
}

SoImageIncrementalTexturer::~SoImageIncrementalTexturer() = default;

void SoImageIncrementalTexturer::GLRender(SoGLRenderAction* action)
{
    // The output is set during the traversal: no cache may stand in for it.
    SoCacheElement::invalidate(action->getState());
    std::printf("ImageIncrementalTexturer BEGIN\n");
    texture();
}

unsigned char SoImageIncrementalTexturer::addReference(int tone, int reference)
{
    float v = float(reference / 255.0 + tone / 255.0);
    if (v > 1.0f)
        v = 1.0f;
    return static_cast<unsigned char>(v * 255.0f);
}

void SoImageIncrementalTexturer::texture()
{
    // Check the images: tones of image0's size, all RGB; the reference large enough.
    const ImageValue in(input);
    const std::array<ImageValue, 10> tones = {
        ImageValue(image0), ImageValue(image1), ImageValue(image2), ImageValue(image3),
        ImageValue(image4), ImageValue(image5), ImageValue(image6), ImageValue(image7),
        ImageValue(image8), ImageValue(image9)};
    if (tones[0].empty()) {
        warn(where, "image0 is %s, empty; output left as it was", tones[0].describe().c_str());
        return;
    }
    if (!checkRgb(where, "input", in))
        return;
    for (int k = 0; k < 10; ++k) {
        const std::string name = "image" + std::to_string(k);
        if (!tones[k].sameSize(tones[0])) {
            warn(where, "%s is %s, image0 is %s; output left as it was", name.c_str(),
                 tones[k].describe().c_str(), tones[0].describe().c_str());
            return;
        }
        if (!checkRgb(where, name.c_str(), tones[k]))
            return;
    }
    const ImageValue ref(refImage);
    const bool useReference = ref.storedWidth + ref.storedHeight > 0;
    if (useReference) {
        if (ref.width < in.width || ref.height < in.height) {
            warn(where, "refImage is %s, smaller than input %s; output left as it was",
                 ref.describe().c_str(), in.describe().c_str());
            return;
        }
        if (!checkRgb(where, "refImage", ref))
            return;
    }

    // Every pixel, column by column: blend the two tones around its brightness.
    const int w0 = tones[0].width, h0 = tones[0].height;
    std::unique_ptr<unsigned char[]> result(new unsigned char[in.pixels() * 3]);
    for (int x = 0; x < in.width; ++x) {
        const int texelX = x % w0;
        for (int y = 0; y < in.height; ++y) {
            const std::size_t p = std::size_t(y) * in.width + x;
            const unsigned char* pixel = in.bytes + 3 * p;
            const int b = (pixel[0] + pixel[1] + pixel[2]) / 3;
            const std::size_t t = std::size_t(y % h0) * w0 + texelX;

            // Pick the lower and upper tone and the fraction between them.
            int lower = 0, upper = 0;
            double f = 0.0;
            if (b >= 253) {
                lower = upper = 9;
            } else if (b >= 1) {
                lower = (b - 1) / 28;
                upper = lower + 1;
                f = (b - 28 * lower) / 28.0;
            }
            const unsigned char* L = tones[lower].bytes + 3 * t;
            const unsigned char* U = tones[upper].bytes + 3 * t;
            for (int c = 0; c < 3; ++c) {
                const int tone = L[c] + int(std::trunc((U[c] - L[c]) * f));
                result[3 * p + c] = useReference ? addReference(tone, ref.bytes[3 * p + c])
                                                 : static_cast<unsigned char>(tone);
            }
        }
    }

    // Publish, only when the result differs.
    ImageValue::store(output, in.width, in.height, 3, result.get());
    std::printf("ImageIncrementalTexturer END\n");
}
