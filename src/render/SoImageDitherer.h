#pragma once
// Turns the input image into black and white pixels: against thresholds from the C library's
// pseudo-random generator (RANDOM) or from a tiled threshold matrix (DITHER_MATRIX).  Recomputes
// in the GL render after input or ditherMatrix changed; ditherMethod alone does not make the
// node recompute.
//
// RANDOM draws rand() once per pixel, from the generator the whole program shares (the library
// never seeds it): the pattern depends on every earlier rand() call, only its statistics are
// fixed.
#include "render/SoImageModifier.h"

#include <Inventor/fields/SoSFEnum.h>

class ImageValue;

class SoImageDitherer : public SoImageModifier {
    typedef SoImageModifier inherited;
    SO_NODE_HEADER(SoImageDitherer);

public:
    static void initClass();
    SoImageDitherer();

    enum DitherMethod { RANDOM = 0, DITHER_MATRIX = 1 };

    SoSFImage ditherMatrix; // thresholds, one byte per entry, rows from the bottom up
    SoSFEnum ditherMethod;  // DitherMethod

    void GLRender(SoGLRenderAction* action) override;

protected:
    ~SoImageDitherer() override;

private:
    void randomDither(const ImageValue& in);
    void matrixDither(const ImageValue& in);

    std::unique_ptr<SoFieldSensor> matrixSensor;
};
