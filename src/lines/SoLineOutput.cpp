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
  "Steganography Code: " on a line of its own and hides the bytes of codeString in the drawing:
  - STEGANO_WIDTH: every segment is its own stroke, lineWidth + lineWidthOffset points wide for a
    1 bit and lineWidth for a 0 bit.  A pass walks min(codeLength, length of codeString) bytes,
    least significant bit first (one bit when codeLength is 0 or less), then 16 normal segments
    and one wide marker, and repeats while there are segments.  The console then shows
    "Wrote N bytes and M bit(s) worth of information and Z bytes with zeros."
  - STEGANO_RATIO, STEGANO_ANGLE, STEGANO_LENGTH, STEGANO_COLOR: the collected page polylines
    are encoded by SteganoLineSet (extra points at bit/7 of 0.1-inch sub-segments, 0.1-inch hairs
    at 80 - bit degrees, point spacings of (bit + 1)/80 inch, strokes coloured from green for
    bit 0 to blue for bit 7 and red for a byte boundary), and its polylines replace the drawing.
  Ratio and angle mode keep the code in fractions and angles, so it survives a uniform scale of
  the page; length and width mode keep it in absolute inches and points, which a rescaled page
  loses.  An empty codeString hides nothing: a message, and the drawing is written plain.  A text
  file carries neither widths nor colours: STEGANO_WIDTH writes each segment as its own block of
  lines, STEGANO_COLOR the plain drawing, both with a message and without a summary.

  Page: the drawing's window extent (GL window pixels of every vertex the index list names) is
  fitted to a page whose long side is 8.2 inches, with a margin of 0.0546667 inch; the PDF's media
  and crop boxes are "0 0 w h" in points.  A drawing without extent gets a square page; a drawing
  of zero height (or width) a page two margins high (wide) with the line along its middle.  A
  vertex without a finite position is dropped with its segments (one message per write) and the
  page is fitted to the other vertices.
  Failures to open, write or close the file are reported on the console.  Without a current GL
  context the node stays armed and writes nothing.
*/
#include "lines/SoLineOutput.h"

#include "base/support/Warning.h"
#include "kits/cpdflib.h"
#include "lines/PagePoint.h"
#include "lines/ScreenProjection.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SteganoBitWalk.h"
#include "lines/SteganoLineSet.h"

#include <Inventor/SbVec2d.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/misc/SoState.h>

#include <GL/glx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const where = "SoLineOutput::doAction";
const char* const defaultCode = "Drawn with Lumetra 2003.";
const char* const creatorText = "Lumetra Library (http://lumetra.example.org/)";
const char* const titleText = "Vector graphic exported from Lumetra";
const char* const keywordsText = "Lumetra";
const char* const subjectText = "Line illustration drawn with the Lumetra library";

// The point-based codes: re-sampling step and hair length in inches, hair angle in degrees.
const float codeStep = 0.1f;
const float hairAngle = 80.0f;
const float hairLength = 0.1f;

} // namespace

class SoLineOutput::PageWriter {
public:
    virtual ~PageWriter() = default;
    // A vertex; first is set for the first vertex of a path.
    virtual void point(float x, float y, bool first) = 0;
    // Paints the path so far (PDF) or ends its block of lines (text).
    virtual void endPolyline() = 0;
    // Paints the path so far with the given width in points; text ends the block of lines.
    virtual void endSegment(float width) = 0;
    // The stroke colour of the paths that follow; text has no colours.
    virtual void strokeColor(float red, float green, float blue) = 0;
    // Completes and closes the file; reports and returns false when that fails.
    virtual bool finish() = 0;

    void polyline(const PagePolyline& points)
    {
        for (std::size_t k = 0; k < points.size(); ++k)
            point(float(points[k].x), float(points[k].y), k == 0);
        endPolyline();
    }
};

namespace {

class PdfWriter : public SoLineOutput::PageWriter {
public:
    PdfWriter(std::string fileName, bool compress, float width, float height, float lineWidth,
              bool setLineWidth)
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
        if (setLineWidth)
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
    void endSegment(float width) override
    {
        // The kit writes the width in front of the open path, where PDF allows it.
        cpdf_setlinewidth(pdf, width);
        cpdf_stroke(pdf);
    }
    void strokeColor(float red, float green, float blue) override
    {
        cpdf_setrgbcolorStroke(pdf, red, green, blue);
    }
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

class TextWriter : public SoLineOutput::PageWriter {
public:
    explicit TextWriter(std::string fileName) : name(std::move(fileName))
    {
        out.imbue(std::locale::classic());
        out.open(name, std::ios::out | std::ios::trunc);
    }
    bool opened() const { return out.is_open(); }

    void point(float x, float y, bool) override { out << x << ' ' << y << '\n'; }
    void endPolyline() override { out << '\n'; }
    void endSegment(float) override { out << '\n'; }
    void strokeColor(float, float, float) override {}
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

// The width code's walk over the code bytes, one segment at a time: every bit of every byte,
// least significant first and zero bits included, then 16 normal segments and one wide marker,
// again and again.  No marker precedes the first pass.
class WidthCode {
public:
    // code holds the bytes to walk (at least one); length is how many of them a pass takes,
    // where 0 or less makes every pass one bit long.
    WidthCode(const std::string& code, int length) : code(code), length(length) {}

    // Whether the next segment is wide.
    bool next()
    {
        bool wide = false;
        switch (phase) {
        case Phase::code:
            wide = (static_cast<unsigned char>(code[std::size_t(byte)]) & mask) != 0;
            mask *= 2;
            if (mask > 128) {
                mask = 1;
                ++byte;
                ++bytes;
            }
            // Compared with >=, so a pass of no bytes is one bit long and the index stays put.
            if (byte >= length) {
                byte = 0;
                phase = Phase::zeros;
            }
            break;
        case Phase::zeros:
            ++zeroCount;
            ++zeros;
            if (zeroCount >= zeroRun)
                phase = Phase::marker;
            break;
        case Phase::marker:
            wide = true;
            zeroCount = 0;
            phase = Phase::code;
            break;
        }
        return wide;
    }

    // The console summary: whole bytes written, bits of the byte in progress, and the filler
    // segments counted in bytes.
    void printSummary() const
    {
        int bits = 0;
        for (int m = mask; m > 1; m /= 2)
            ++bits;
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text << "\nWrote " << bytes << " bytes and " << bits
             << " bit(s) worth of information and " << zeros * 0.125 << " bytes with zeros.\n";
        std::fputs(text.str().c_str(), stdout);
        std::fflush(stdout);
    }

private:
    static const int zeroRun = 16;
    enum class Phase { code, zeros, marker };
    const std::string& code;
    const int length;
    Phase phase = Phase::code;
    int mask = 1;
    int byte = 0;
    int zeroCount = 0;
    int bytes = 0; // whole bytes written
    int zeros = 0; // filler segments written
};

// The colour of a value of the colour code: a boundary red, bit 0 green to bit 7 blue.
void colorOfValue(int32_t value, float& red, float& green, float& blue)
{
    if (value == SteganoBitWalk::boundary) {
        red = 1.0f;
        green = blue = 0.0f;
        return;
    }
    red = 0.0f;
    green = 1.0f - float(value) / 7.0f;
    blue = float(value) / 7.0f;
}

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

    // Window position of every index entry that names a coordinate.  Entries outside the
    // coordinates are skipped; a vertex without a finite position (in space or in the window) is
    // dropped with its segments, and the drawing is measured over the other vertices.
    enum Entry : char { END, OUTSIDE, NON_FINITE, VERTEX };
    SbMatrix matrix;
    short vx, vy, vw, vh;
    readGLTransform(matrix, vx, vy, vw, vh);
    const std::size_t count = std::size_t(std::max(indices.num, 0));
    std::vector<SbVec2d> window(count);
    std::vector<Entry> entries(count, END);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool anyVertex = false;
    int outside = 0, nonFinite = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t index = indices[int32_t(i)];
        if (index == -1)
            continue;
        if (index < 0 || index >= numCoords) {
            entries[i] = OUTSIDE;
            ++outside;
            continue;
        }
        const SbVec3f& p = coords->get3(index);
        double x = 0, y = 0, z = 0;
        if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
            windowCoords(p, matrix, vw, vh, vx, vy, x, y, z);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) ||
            !std::isfinite(x) || !std::isfinite(y)) {
            entries[i] = NON_FINITE;
            ++nonFinite;
            continue;
        }
        entries[i] = VERTEX;
        window[i].setValue(x, y);
        minX = anyVertex ? std::min(minX, x) : x;
        maxX = anyVertex ? std::max(maxX, x) : x;
        minY = anyVertex ? std::min(minY, y) : y;
        maxY = anyVertex ? std::max(maxY, y) : y;
        anyVertex = true;
    }
    if (outside > 0)
        warn(where, "index entries beyond the %d coordinates are skipped", numCoords);
    if (nonFinite > 0)
        warn(where, "%d %s without a finite position dropped with %s segments", nonFinite,
             nonFinite == 1 ? "vertex" : "vertices", nonFinite == 1 ? "its" : "their");
    const double ex = maxX - minX, ey = maxY - minY;
    const double longest = std::max(ex, ey), shortest = std::min(ex, ey);

    // The page polylines in inches.  A dropped vertex cuts its polyline; a piece that the cut
    // leaves without a segment is dropped as well.
    const float scale = longest > 0.0 ? drawingExtent / float(longest) : 0.0f;
    std::vector<PagePolyline> polylines;
    PagePolyline current;
    bool cut = false;
    auto endPiece = [&]() {
        if (current.size() >= 2 || (current.size() == 1 && !cut))
            polylines.push_back(current);
        current.clear();
    };
    for (std::size_t i = 0; i < count; ++i) {
        switch (entries[i]) {
        case END:
            endPiece();
            cut = false;
            break;
        case OUTSIDE:
            break;
        case NON_FINITE:
            cut = true;
            endPiece();
            break;
        case VERTEX: {
            const float px = float(window[i][0] - minX) * scale + pageMargin;
            const float py = float(window[i][1] - minY) * scale + pageMargin;
            current.push_back(PagePoint{px, py, 0.0});
            break;
        }
        }
    }
    endPiece(); // a last polyline without its -1

    // What the file can carry: an empty code hides nothing, and a text file has neither widths
    // nor colours.
    const int mode = steganoMode.getValue();
    const bool toText = outputType.getValue() == 2;
    const std::string code = codeString.getValue().getString();
    int writeMode = mode;
    if (mode != NO_STEGANO && (outputType.getValue() == 1 || toText)) {
        if (code.empty())
            writeMode = NO_STEGANO;
        else if (toText && mode == STEGANO_COLOR)
            writeMode = NO_STEGANO;
    }

    // Open the output.
    const std::string name = filename.getValue().getString();
    std::unique_ptr<PageWriter> output;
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
                                             lineWidth.getValue(), writeMode != STEGANO_WIDTH);
    } else if (toText) {
        auto text = std::make_unique<TextWriter>(name.empty() ? "outFile.txt" : name);
        if (!text->opened()) {
            warn(where, "couldn't open text file \"%s\"", name.empty() ? "outFile.txt"
                                                                      : name.c_str());
            return;
        }
        output = std::move(text);
    }

    if (mode != NO_STEGANO) {
        std::printf("Steganography Code: \n");
        std::fflush(stdout);
        if (output && code.empty())
            warn(where, "the code string is empty: nothing is hidden, the drawing is written "
                        "plain");
        else if (output && toText && (mode == STEGANO_WIDTH || mode == STEGANO_COLOR))
            warn(where, "%s cannot be carried by a text file: the code is not hidden",
                 mode == STEGANO_WIDTH ? "STEGANO_WIDTH" : "STEGANO_COLOR");
    }
    if (!output)
        return;

    // Write the drawing, or what the mode's code makes of it.
    switch (writeMode) {
    case STEGANO_WIDTH:
        writeWidth(*output, polylines, code, !toText);
        break;
    case STEGANO_RATIO:
        writeRatio(*output, polylines, code.c_str());
        break;
    case STEGANO_ANGLE:
        writeAngle(*output, polylines, code.c_str());
        break;
    case STEGANO_LENGTH:
        writeLength(*output, polylines, code.c_str());
        break;
    case STEGANO_COLOR:
        writeColor(*output, polylines, code.c_str());
        break;
    default:
        writePlain(*output, polylines);
        break;
    }
    written = output->finish();
}

void SoLineOutput::writePlain(PageWriter& out, const std::vector<PagePolyline>& polylines) const
{
    for (const PagePolyline& line : polylines)
        out.polyline(line);
}

void SoLineOutput::writeWidth(PageWriter& out, const std::vector<PagePolyline>& polylines,
                              const std::string& code, bool summary) const
{
    // A pass walks the code's bytes up to codeLength, never beyond the string.
    WidthCode widths(code, std::min(codeLength.getValue(), int32_t(code.size())));
    const float normal = lineWidth.getValue();
    const float wide = normal + lineWidthOffset.getValue();
    for (const PagePolyline& line : polylines) {
        if (line.size() < 2) {
            out.polyline(line); // no segment to carry a bit
            continue;
        }
        // Every segment its own stroke; the next one starts again at its end point.
        out.point(float(line[0].x), float(line[0].y), true);
        for (std::size_t k = 1; k < line.size(); ++k) {
            out.point(float(line[k].x), float(line[k].y), false);
            out.endSegment(widths.next() ? wide : normal);
            if (k + 1 < line.size())
                out.point(float(line[k].x), float(line[k].y), true);
        }
    }
    if (summary)
        widths.printSummary();
}

void SoLineOutput::writeRatio(PageWriter& out, const std::vector<PagePolyline>& polylines,
                              const char* code) const
{
    SteganoLineSet set(polylines);
    writePlain(out, set.encodeRatio(code, codeStep));
}

void SoLineOutput::writeAngle(PageWriter& out, const std::vector<PagePolyline>& polylines,
                              const char* code) const
{
    SteganoLineSet set(polylines);
    writePlain(out, set.encodeAngle(code, codeStep, hairAngle, hairLength));
}

void SoLineOutput::writeLength(PageWriter& out, const std::vector<PagePolyline>& polylines,
                               const char* code) const
{
    SteganoLineSet set(polylines);
    writePlain(out, set.encodeLength(code, codeStep));
}

void SoLineOutput::writeColor(PageWriter& out, const std::vector<PagePolyline>& polylines,
                              const char* code) const
{
    SteganoLineSet set(polylines);
    std::vector<PagePolyline> strokes;
    std::vector<int32_t> values;
    set.encodeColor(code, strokes, values, codeStep);
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        float red, green, blue;
        colorOfValue(values[k], red, green, blue);
        out.strokeColor(red, green, blue);
        out.polyline(strokes[k]);
    }
}
