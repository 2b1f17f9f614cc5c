/*
  SoLineOutput: writes the current line set once per request as a one-page PDF or as a text file
  of page coordinates.

  FILE FORMAT/DEFAULTS:
    SoLineOutput {
        modifyMethod PIXEL_BASED
        filename ""
        compression FALSE
        outputType 1
        codeString "Drawn with Lumetra 2003."
        codeLength 24
        lineWidth 2
        lineWidthOffset 0.1
        steganoMode NO_STEGANO
    }

  modifyMethod: inherited, ignored.
  filename: the output file; empty writes "output.pdf" (PDF) or "outFile.txt" (text).
  compression: deflate the PDF page stream.
  outputType: 1 PDF, 2 text; any other value consumes the request and writes nothing.
  codeString, codeLength, lineWidthOffset: the code and its parameters for steganoMode.
  lineWidth: PDF stroke width in points.
  steganoMode: NO_STEGANO (0), STEGANO_WIDTH (1), STEGANO_RATIO (2), STEGANO_ANGLE (3),
  STEGANO_LENGTH (4), STEGANO_COLOR (5).  Every mode but NO_STEGANO prints
  "Steganography Code: " on a line of its own; the coding itself is not built yet, so every mode
  writes the plain drawing.

  Page: the drawing's window extent (GL window pixels of every vertex the index list names) is
  fitted to a page whose long side is 8.2 inches, with a margin of 0.0546667 inch; the PDF's media
  and crop boxes are "0 0 w h" in points.  A drawing without extent gets a square page; a drawing
  of zero height (or width) a page two margins high (wide) with the line along its middle.
  Failures to open, write or close the file are reported on the console.  Without a current GL
  context the node stays armed and writes nothing.
*/
#include "lines/SoLineOutput.h"

#include "base/support/Warning.h"
#include "kits/cpdflib.h"
#include "lines/PagePoint.h"
#include "lines/ScreenProjection.h"
#include "lines/SoLineCoordinateIndexElement.h"

#include <Inventor/SbVec2d.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/misc/SoState.h>

#include <GL/glx.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <locale>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const where = "SoLineOutput::doAction";
const char* const defaultCode = "Drawn with Lumetra 2003.";
const char* const creatorText = "Lumetra Library (http://lumetra.example.org/)";
const char* const titleText = "Vector graphic exported from Lumetra";
const char* const keywordsText = "Lumetra";
const char* const subjectText = "Line illustration drawn with the Lumetra library";

// Where the walk sends the page points of the polylines.
class PolylineWriter {
public:
    virtual ~PolylineWriter() = default;
    // A vertex; first is set for the first vertex of a polyline.
    virtual void point(float x, float y, bool first) = 0;
    virtual void endPolyline() = 0;
    // Completes and closes the file; reports and returns false when that fails.
    virtual bool finish() = 0;
};

class PdfWriter : public PolylineWriter {
public:
    PdfWriter(std::string fileName, bool compress, float width, float height, float lineWidth)
        : name(std::move(fileName)), pdf(cpdf_open(0, nullptr))
    {
        cpdf_enableCompression(pdf, compress ? 1 : 0);
        cpdf_init(pdf);
        char box[64];
        std::snprintf(box, sizeof box, "0 0 %i %i", int(width * 72.0f + 0.5f),
                      int(height * 72.0f + 0.5f));
        cpdf_pageInit(pdf, 1, 0, box, box);
        cpdf_setCreator(pdf, creatorText);
        cpdf_setTitle(pdf, titleText);
        cpdf_setKeywords(pdf, keywordsText);
        cpdf_setSubject(pdf, subjectText);
        cpdf_setlinejoin(pdf, 0);
        cpdf_setlinecap(pdf, 1);
        cpdf_setrgbcolorStroke(pdf, 0.0f, 0.0f, 0.0f);
        cpdf_setlinewidth(pdf, lineWidth);
    }
    ~PdfWriter() override { cpdf_close(pdf); }

    void point(float x, float y, bool first) override
    {
        if (first)
            cpdf_moveto(pdf, x, y);
        else
            cpdf_lineto(pdf, x, y);
    }
    void endPolyline() override { cpdf_stroke(pdf); }
    bool finish() override
    {
        cpdf_finalizeAll(pdf);
        if (cpdf_savePDFmemoryStreamToFile(pdf, name.c_str()) != 0) {
            warn(where, "couldn't write PDF file \"%s\"", name.c_str());
            return false;
        }
        return true;
    }

private:
    std::string name;
    CPDFdoc* pdf;
};

class TextWriter : public PolylineWriter {
public:
    explicit TextWriter(std::string fileName) : name(std::move(fileName))
    {
        out.imbue(std::locale::classic());
        out.open(name, std::ios::out | std::ios::trunc);
    }
    bool opened() const { return out.is_open(); }

    void point(float x, float y, bool) override { out << x << ' ' << y << '\n'; }
    void endPolyline() override { out << '\n'; }
    bool finish() override
    {
        out.close();
        if (out.fail()) {
            warn(where, "couldn't write text file \"%s\"", name.c_str());
            return false;
        }
        return true;
    }

private:
    std::string name;
    std::ofstream out;
};

} // namespace

SO_NODE_SOURCE(SoLineOutput);

void SoLineOutput::initClass()
{
    LUMETRA_LINE_MODIFIER_INIT_CLASS(SoLineOutput);
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoCallbackAction, SoCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoLineCoordinateIndexElement);
}

SoLineOutput::SoLineOutput()
{
    SO_NODE_CONSTRUCTOR(SoLineOutput);
    SO_NODE_ADD_FIELD(filename, (""));
    SO_NODE_ADD_FIELD(compression, (FALSE));
    SO_NODE_ADD_FIELD(outputType, (1));
    SO_NODE_ADD_FIELD(codeString, (defaultCode));
    SO_NODE_ADD_FIELD(codeLength, (int32_t(std::char_traits<char>::length(defaultCode))));
    SO_NODE_ADD_FIELD(lineWidth, (2.0f));
    SO_NODE_ADD_FIELD(lineWidthOffset, (0.1f));
    SO_NODE_ADD_FIELD(steganoMode, (NO_STEGANO));
    SO_NODE_DEFINE_ENUM_VALUE(SteganoModes, NO_STEGANO);
    SO_NODE_DEFINE_ENUM_VALUE(SteganoModes, STEGANO_WIDTH);
    SO_NODE_DEFINE_ENUM_VALUE(SteganoModes, STEGANO_RATIO);
    SO_NODE_DEFINE_ENUM_VALUE(SteganoModes, STEGANO_ANGLE);
    SO_NODE_DEFINE_ENUM_VALUE(SteganoModes, STEGANO_LENGTH);
    SO_NODE_DEFINE_ENUM_VALUE(SteganoModes, STEGANO_COLOR);
    SO_NODE_SET_SF_ENUM_TYPE(steganoMode, SteganoModes);
}

SoLineOutput::~SoLineOutput() {}

void SoLineOutput::requestPdfOutput()
{
    outputType = 1;
    done = FALSE;
}

void SoLineOutput::requestTextOutput()
{
    outputType = 2;
    done = FALSE;
}

void SoLineOutput::GLRender(SoGLRenderAction* action)
{
    SoLineOutput::doAction(action);
}

void SoLineOutput::callback(SoCallbackAction* action)
{
    SoLineOutput::doAction(action);
}

void SoLineOutput::doAction(SoAction* action)
{
    SoState* state = action->getState();
    // A request arrives outside the fields, so a cache must never replay this traversal.
    SoCacheElement::invalidate(state);
    if (done)
        return;
    // The drawing is measured in the GL window: without a context there is nothing to measure,
    // and the request waits for a traversal that has one.
    if (!glXGetCurrentContext())
        return;
    done = TRUE;
    written = false;
    write(state);
}

void SoLineOutput::write(SoState* state)
{
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    const int32_t numCoords = coords->getNum();

    // Window position of every index entry that names a coordinate.
    SbMatrix matrix;
    short vx, vy, vw, vh;
    readGLTransform(matrix, vx, vy, vw, vh);
    std::vector<SbVec2d> window(std::max(indices.num, 0));
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool anyVertex = false, badIndex = false;
    for (int32_t i = 0; i < indices.num; ++i) {
        const int32_t index = indices[i];
        if (index == -1)
            continue;
        if (index < 0 || index >= numCoords) {
            badIndex = true;
            continue;
        }
        double x, y, z;
        windowCoords(coords->get3(index), matrix, vw, vh, vx, vy, x, y, z);
        window[i].setValue(x, y);
        minX = anyVertex ? std::min(minX, x) : x;
        maxX = anyVertex ? std::max(maxX, x) : x;
        minY = anyVertex ? std::min(minY, y) : y;
        maxY = anyVertex ? std::max(maxY, y) : y;
        anyVertex = true;
    }
    if (badIndex)
        warn(where, "index entries beyond the %d coordinates are skipped", numCoords);
    const double ex = maxX - minX, ey = maxY - minY;
    const double longest = std::max(ex, ey), shortest = std::min(ex, ey);

    // Open the output.
    const std::string name = filename.getValue().getString();
    std::unique_ptr<PolylineWriter> output;
    if (outputType.getValue() == 1) {
        // The long side is the page size; the short side follows the drawing's aspect.  A drawing
        // without extent gets a square page, a flat one a page two margins across, and the short
        // side never exceeds the long one.
        double shortSide = pageSize;
        if (longest > 0.0 && shortest <= 0.0)
            shortSide = 2.0 * pageMargin;
        else if (longest > 0.0)
            shortSide = std::min(double(pageSize) * shortest / longest - pageMargin +
                                     pageMargin * longest / shortest,
                                 double(pageSize));
        const float width = float(ex >= ey ? pageSize : shortSide);
        const float height = float(ex >= ey ? shortSide : pageSize);
        output = std::make_unique<PdfWriter>(name.empty() ? "output.pdf" : name,
                                             compression.getValue(), width, height,
                                             lineWidth.getValue());
    } else if (outputType.getValue() == 2) {
        auto text = std::make_unique<TextWriter>(name.empty() ? "outFile.txt" : name);
        if (!text->opened()) {
            warn(where, "couldn't open text file \"%s\"", name.empty() ? "outFile.txt"
                                                                      : name.c_str());
            return;
        }
        output = std::move(text);
    }

    if (steganoMode.getValue() != NO_STEGANO) {
        std::printf("Steganography Code: \n");
        std::fflush(stdout);
    }

    // Walk the index list: page points of every polyline, collected and written.
    const float scale = longest > 0.0 ? drawingExtent / float(longest) : 0.0f;
    std::vector<PagePolyline> polylines;
    PagePolyline current;
    bool first = true;
    auto endPolyline = [&]() {
        polylines.push_back(current);
        current.clear();
        if (output)
            output->endPolyline();
        first = true;
    };
    for (int32_t i = 0; i < indices.num; ++i) {
        const int32_t index = indices[i];
        if (index == -1) {
            endPolyline();
            continue;
        }
        if (index < 0 || index >= numCoords)
            continue;
        const float px = float(window[i][0] - minX) * scale + pageMargin;
        const float py = float(window[i][1] - minY) * scale + pageMargin;
        current.push_back(PagePoint{px, py, 0.0});
        if (output)
            output->point(px, py, first);
        first = false;
    }
    if (!current.empty()) // a last polyline without its -1
        endPolyline();

    if (output)
        written = output->finish();
}
