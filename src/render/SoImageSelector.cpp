/*
  SoImageSelector: per-pixel choice between two images by the input's brightness.

  FILE FORMAT/DEFAULTS:
    SoImageSelector {
        input 0 0 0
        output 0 0 0
        A 0 0 0
        B 0 0 0
        threshold 128
    }

  A: the pixel taken where brightness(input) > threshold.
  B: the pixel taken where brightness(input) <= threshold.
  threshold: brightness limit, (R + G + B) / 3 in integer division.

  input, A and B must share one size (otherwise the node stops silently after its message) and
  be RGB images.
*/
#include "render/SoImageSelector.h"

#include "render/ImageValue.h"

#include <Inventor/SbVec2s.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/sensors/SoFieldSensor.h>

#include <cstdio>
#include <memory>

SO_NODE_SOURCE(SoImageSelector);

void SoImageSelector::initClass()
{
    SO_NODE_INIT_CLASS(SoImageSelector, SoImageModifier, "ImageModifier");
}

SoImageSelector::SoImageSelector()
{
    SO_NODE_CONSTRUCTOR(SoImageSelector);
    SO_NODE_ADD_FIELD(A, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(B, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(threshold, (128));
    sensorA = senseChanges(&A);
    sensorB = senseChanges(&B);
}

SoImageSelector::~SoImageSelector() = default;

void SoImageSelector::GLRender(SoGLRenderAction* action)
{
    // The output is set during the traversal: no cache may stand in for it.
    SoCacheElement::invalidate(action->getState());
    if (dirty != 1)
        return;
    select();
    dirty = 0;
}

void SoImageSelector::select()
{
    const char* where = "SoImageSelector::GLRender";
    std::printf("combining image!!!\n");

    // Check the images: one size (silently), then RGB pixels.
    const ImageValue in(input), a(A), b(B);
    if (!in.sameSize(b) || !in.sameSize(a))
        return;
    if (in.empty()) {
        ImageValue::store(output, 0, 0, 0, nullptr);
        return;
    }
    if (!checkRgb(where, "input", in) || !checkRgb(where, "A", a) || !checkRgb(where, "B", b))
        return;

    // Choose every pixel.
    const std::size_t pixels = in.pixels();
    std::unique_ptr<unsigned char[]> result(new unsigned char[pixels * 3]);
    const int limit = threshold.getValue();
    for (std::size_t p = 0; p < pixels; ++p) {
        const unsigned char* s = in.bytes + 3 * p;
        const int brightness = (s[0] + s[1] + s[2]) / 3;
        const unsigned char* from = (brightness > limit ? a.bytes : b.bytes) + 3 * p;
        result[3 * p] = from[0];
        result[3 * p + 1] = from[1];
        result[3 * p + 2] = from[2];
    }
    ImageValue::store(output, in.width, in.height, 3, result.get());
}
