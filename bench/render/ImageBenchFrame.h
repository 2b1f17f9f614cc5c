#pragma once
// The picture the image node benchmarks work on: the cow sample model (as the build converts it
// with Meshwend), lit, on a grey background, drawn into a 1024 x 768 offscreen GL surface.
#include "OffscreenGL.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SoNode;
class SoSeparator;

class ImageBenchFrame {
public:
    static const int width = 1024, height = 768;

    ImageBenchFrame();
    ~ImageBenchFrame();
    ImageBenchFrame(const ImageBenchFrame&) = delete;
    ImageBenchFrame& operator=(const ImageBenchFrame&) = delete;

    // Empty when the surface or the model is missing.
    const std::string& error() const { return problem; }

    // Clears to a grey of the given level (0..1) and draws the model; waits until it is drawn.
    void draw(float background = 0.5f);
    // Applies a GL render action over the whole frame to root, drawing on what is there.
    void apply(SoNode* root);
    // The frame's pixels, RGB rows from the bottom up.
    std::vector<std::uint8_t> pixels();

private:
    std::unique_ptr<GLSurface> surface;
    SoSeparator* model = nullptr;
    SoGLRenderAction action;
    std::string problem;
};
