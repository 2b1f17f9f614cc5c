#pragma once
// Writes the stroke picture as an anti-aliased 8-bit grey TGA image of the window's size
// (uncompressed, top row first): every contour and dot is rasterised at once into a white
// canvas, darkening what lies below by its coverage.  A file that cannot be written prints
// "couldn't write TGA!".
#include "strokes/SoLineOutputVz.h"

#include <libart_lgpl/art_svp_render_aa.h>
#include <libart_lgpl/art_vpath.h>

#include <cstdint>
#include <memory>
#include <vector>

class SoLineOutputTgaVz : public SoLineOutputVz {
    typedef SoLineOutputVz inherited;
    SO_NODE_HEADER(SoLineOutputTgaVz);

public:
    static void initClass();
    SoLineOutputTgaVz();

    void fillContour() override;
    void fillCircle(const SbVec2f& centre, float radius) override;
    void begin(int width, int height) override;
    void end() override;

    // Rasterises a closed path (pixel coordinates, rows downwards) into the canvas with the
    // nonzero rule, within the path's bounding box.
    void renderVpath(const std::vector<ArtVpath>& path);

    // Where the rasteriser's coverage runs of one row go.
    struct SpanState {
        std::uint8_t* row; // the canvas byte of column x0 of the current row
        int stride;
        int x0, x1;
    };
    // Blends one row's coverage runs into the canvas and moves to the next row.
    static void spanCallback(void* state, int y, int start, ArtSVPRenderAAStep* steps, int n);

    // The 18-byte file header of a grey picture.
    static void header(int width, int height, std::uint8_t bytes[18]);

    float centreX = 0.0f; // the pixel position of the screen origin
    float centreY = 0.0f;
    int width = 0;
    int height = 0;
    std::unique_ptr<std::uint8_t[]> canvas; // width x height, top row first; 255 white

protected:
    ~SoLineOutputTgaVz() override;
};
