#pragma once
// Copies the current GL viewport into its image field at every GL render: RGB bytes, rows from
// the bottom up, the width rounded down to a multiple of 4.  All readers read through one shared
// buffer that only grows, so reading a window of unchanged size allocates nothing, and the field
// is set only when the pixels differ from its value (an unchanged picture notifies nobody, so a
// viewer does not redraw for ever).  GL errors left pending by earlier nodes are cleared before
// the read, so "glError!" reports a failure of the read itself, which leaves the field as it was.
#include <Inventor/fields/SoSFImage.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

class ImageReadBuffer;

class SoImageReader : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoImageReader);

public:
    static void initClass();
    SoImageReader();

    SoSFImage image; // the last viewport read

    void GLRender(SoGLRenderAction* action) override;

    // The buffer all readers share.
    static ImageReadBuffer& sharedBuffer();

protected:
    ~SoImageReader() override;

private:
    static ImageReadBuffer readBuffer;
};
