#pragma once
// Filters the input image into output by filterMethod: a 3 x 3 box blur (SOFTEN), a brightening
// by 350/256 clamped at 255 (LIGHTEN) or a halving (DARKEN).  Recomputes in the GL render after
// input changed; filterMethod alone does not make the node recompute.
#include "render/SoImageModifier.h"

#include <Inventor/fields/SoSFEnum.h>

class ImageValue;

class SoImageFilterer : public SoImageModifier {
    typedef SoImageModifier inherited;
    SO_NODE_HEADER(SoImageFilterer);

public:
    static void initClass();
    SoImageFilterer();

    enum FilterMethod { SOFTEN = 0, LIGHTEN = 1, DARKEN = 2 };

    SoSFEnum filterMethod; // FilterMethod

    void GLRender(SoGLRenderAction* action) override;

    // The soften filter on an RGB image of width x height pixels into result (the same size):
    // each channel of an inner pixel is the sum over its 3 x 3 block divided by 9; the first and
    // last row and column, or the whole image below 3 x 3, are copied from the source.
    static void soften(const unsigned char* source, int width, int height, unsigned char* result);

protected:
    ~SoImageFilterer() override;

private:
    void softenImage(const ImageValue& in);
    void lightenImage(const ImageValue& in);
    void darkenImage(const ImageValue& in);
};
