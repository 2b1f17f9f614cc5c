#pragma once
// Writes the stroke picture as one PDF page of black filled paths (compressed), the page being
// the picture itself scaled to fit 595 x 842 points, or 842 x 595 points for pictures wider than
// 842 : 595.  A failed write prints "couldn't write PDF!".
#include "strokes/SoLineOutputVz.h"

class CPDFdoc;

class SoLineOutputPdfVz : public SoLineOutputVz {
    typedef SoLineOutputVz inherited;
    SO_NODE_HEADER(SoLineOutputPdfVz);

public:
    static void initClass();
    SoLineOutputPdfVz();

    void fillContour() override;
    void fillCircle(const SbVec2f& centre, float radius) override;
    void begin(int width, int height) override;
    void end() override;

    // The page scale for a window: pixels to points.
    static float pageScale(int width, int height);

    CPDFdoc* pdfHandle = nullptr; // the document of the write under way

protected:
    ~SoLineOutputPdfVz() override;
};
