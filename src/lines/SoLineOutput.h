#pragma once
// Writes the current line set, as drawn in the window, once per request: a one-page PDF of
// stroked black polylines (through the PDF kit) or a text file of page coordinates in inches.
// The drawing's window extent is fitted to a page whose long side is 8.2 inches.
//
// A request (requestPdfOutput, requestTextOutput) arms the node; the next render or callback
// traversal with a current GL context writes the file and disarms it.  The node changes nothing
// in the traversal state.  steganoMode chooses how codeString is hidden in the drawing (stroke
// widths, or the point-based codes of SteganoLineSet, whose polylines replace the drawing); every
// mode but NO_STEGANO announces "Steganography Code: " on the console.
#include "lines/PagePoint.h"
#include "lines/SoLineModifier.h"

#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFInt32.h>
#include <Inventor/fields/SoSFString.h>

#include <string>
#include <vector>

class SoState;

class SoLineOutput : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(SoLineOutput);

public:
    static void initClass();
    SoLineOutput();

    enum SteganoModes {
        NO_STEGANO = 0,
        STEGANO_WIDTH = 1,
        STEGANO_RATIO = 2,
        STEGANO_ANGLE = 3,
        STEGANO_LENGTH = 4,
        STEGANO_COLOR = 5
    };

    SoSFString filename;       // empty: "output.pdf" for PDF, "outFile.txt" for text
    SoSFBool compression;      // compress the PDF content streams
    SoSFInt32 outputType;      // 1 PDF, 2 text; any other value writes nothing
    SoSFString codeString;     // the code hidden by the steganographic modes
    SoSFInt32 codeLength;      // code bytes that STEGANO_WIDTH walks
    SoSFFloat lineWidth;       // PDF stroke width in points
    SoSFFloat lineWidthOffset; // width added for a 1 bit of STEGANO_WIDTH
    SoSFEnum steganoMode;      // SteganoModes

    // outputType := 1 (2) and arm the node.
    void requestPdfOutput();
    void requestTextOutput();

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

    // TRUE while disarmed: after construction and from the start of every write.
    SbBool done = TRUE;
    // Set by every write: true when the whole file was written and closed.
    bool written = false;

    // Page geometry in inches: the long side, the drawing's extent on it and the margin around
    // the drawing (the extent is the page size less two margins).
    const float pageSize = 8.2f;
    const float drawingExtent = 8.0906667f;
    const float pageMargin = 0.0546667f;

    // Where the page polylines go: the PDF document or the text file (defined, with both
    // writers, in the source).
    class PageWriter;

protected:
    ~SoLineOutput() override;

private:
    void write(SoState* state);
    // The drawing as it is: one path per polyline.
    void writePlain(PageWriter& out, const std::vector<PagePolyline>& polylines) const;
    // The drawing one stroke per segment, each as wide as its bit of the code asks.
    void writeWidth(PageWriter& out, const std::vector<PagePolyline>& polylines,
                    const std::string& code, bool summary) const;
    // The polylines of the point-based encoders in place of the drawing.
    void writeRatio(PageWriter& out, const std::vector<PagePolyline>& polylines,
                    const char* code) const;
    void writeAngle(PageWriter& out, const std::vector<PagePolyline>& polylines,
                    const char* code) const;
    void writeLength(PageWriter& out, const std::vector<PagePolyline>& polylines,
                     const char* code) const;
    void writeColor(PageWriter& out, const std::vector<PagePolyline>& polylines,
                    const char* code) const;
};
