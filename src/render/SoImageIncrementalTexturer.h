#pragma once
// Renders the input image as a tonal texture: ten tone images, image0 the darkest tone and
// image9 the lightest, tile the output; every pixel takes the texel of the two tone images around
// its brightness, blended linearly.  A non-empty refImage is added on top, clamped at white.
// Recomputes at every GL render; output is set only when the result differs.
#include "render/SoImageModifier.h"

class ImageValue;

class SoImageIncrementalTexturer : public SoImageModifier {
    typedef SoImageModifier inherited;
    SO_NODE_HEADER(SoImageIncrementalTexturer);

public:
    static void initClass();
    SoImageIncrementalTexturer();

    // Tone images of one size, from dark (image0) to light (image9).
    SoSFImage image0, image1, image2, image3, image4, image5, image6, image7, image8, image9;
    SoSFImage refImage; // added to the tones where not empty; at least the input's size

    void GLRender(SoGLRenderAction* action) override;

    // The result channel for a tone channel value and a reference channel value: the sum of
    // both as fractions of 255 in single precision, clamped at 1, times 255, truncated.
    static unsigned char addReference(int tone, int reference);

protected:
    ~SoImageIncrementalTexturer() override;

private:
    void texture();
};
