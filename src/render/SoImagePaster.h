#pragma once
// Draws its image field into the lower-left corner of the viewport at every GL render, pixel for
// pixel, unlit, without depth test or texturing; the part beyond the viewport is clipped.  It
// restores the enables, matrices and pixel store it changes; only the raster position moves.
#include <Inventor/fields/SoSFImage.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

class SoImagePaster : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoImagePaster);

public:
    static void initClass();
    SoImagePaster();

    SoSFImage image; // an RGB image, rows from the bottom up

    void GLRender(SoGLRenderAction* action) override;

protected:
    ~SoImagePaster() override;
};
