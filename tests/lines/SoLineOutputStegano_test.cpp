// The line output's steganographic modes, read back from the files they write.  A decoder per
// mode recovers the code from the PDF content stream (and from the text file where the mode has
// one) on the page's L, the L with its corner vertex repeated and forty separate segments; it
// knows only the formats, not the encoders.  Also: the width code's strokes and summary, the
// empty code, text files that cannot carry a mode, valid PDF in every mode, and what a rescaled
// page keeps of the code.
#include "CaptureStdout.h"
#include "LineOutputScene.h"
#include "PdfTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int B = -1; // the slot of a byte boundary
const char* const defaultCode = "Drawn with Lumetra 2003.";

struct Pt {
    double x = 0, y = 0;
};
Pt operator-(const Pt& a, const Pt& b) { return Pt{a.x - b.x, a.y - b.y}; }
double dot(const Pt& a, const Pt& b) { return a.x * b.x + a.y * b.y; }
double cross(const Pt& a, const Pt& b) { return a.x * b.y - a.y * b.x; }
double length(const Pt& a) { return std::sqrt(dot(a, a)); }
typedef std::vector<Pt> Line;

// A painted path of the PDF page: its points in inches, with the width and colour in effect.
struct Stroke {
    Line points;
    double width = -1;
    std::vector<double> color;
};

struct PdfDrawing {
    std::vector<Stroke> strokes;
    bool styleInsidePath = false; // a w or RG between an m and its S
};

PdfDrawing readPdf(const std::string& path)
{
    PdfDrawing drawing;
    double width = -1;
    std::vector<double> color{0, 0, 0};
    bool inPath = false;
    for (const PdfOperation& op : pdfOperations(pdfPageContent(path))) {
        auto number = [&](std::size_t i) { return std::stod(op.operands.at(i)); };
        if (op.op == "w" || op.op == "RG") {
            drawing.styleInsidePath = drawing.styleInsidePath || inPath;
            if (op.op == "w")
                width = number(0);
            else
                color = {number(0), number(1), number(2)};
        } else if (op.op == "m") {
            drawing.strokes.push_back(Stroke{{}, width, color});
            drawing.strokes.back().points.push_back(Pt{number(0) / 72, number(1) / 72});
            inPath = true;
        } else if (op.op == "l") {
            drawing.strokes.back().points.push_back(Pt{number(0) / 72, number(1) / 72});
        } else if (op.op == "S") {
            inPath = false;
        }
    }
    return drawing;
}

std::vector<Line> linesOf(const PdfDrawing& drawing)
{
    std::vector<Line> lines;
    for (const Stroke& s : drawing.strokes)
        lines.push_back(s.points);
    return lines;
}

// The polylines of a text file: "x y" lines, an empty line after each polyline.
std::vector<Line> readTextLines(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::vector<Line> lines;
    Line current;
    std::string row;
    while (std::getline(in, row)) {
        if (row.empty()) {
            lines.push_back(current);
            current.clear();
            continue;
        }
        std::istringstream numbers(row);
        numbers.imbue(std::locale::classic());
        Pt p;
        numbers >> p.x >> p.y;
        current.push_back(p);
    }
    if (!current.empty())
        lines.push_back(current); // not ended: shows as a failure of the reader below
    return lines;
}

std::vector<Line> scaled(std::vector<Line> lines, double s)
{
    for (Line& line : lines)
        for (Pt& p : line)
            p = Pt{p.x * s, p.y * s};
    return lines;
}

// What a decoder reads: the slots (bit numbers, B for a boundary), or why it could not.
struct Slots {
    std::vector<int> slots;
    std::string error;
};

// Ratio: on every sub-segment, an extra point that goes back onto it at bit/7 of its length, or
// none for a boundary.  Only fractions are measured.
Slots decodeRatio(const std::vector<Line>& lines)
{
    Slots out;
    for (const Line& line : lines) {
        if (line.size() < 2) {
            out.error = "a polyline of fewer than two points";
            return out;
        }
        Pt previous = line[0];
        std::size_t i = 1;
        while (i < line.size()) {
            const Pt current = line[i++];
            const Pt d = current - previous;
            const double squared = dot(d, d);
            if (squared <= 0.0) {
                out.error = "a sub-segment without length";
                return out;
            }
            bool extra = false;
            if (i < line.size()) {
                const Pt x = line[i] - previous;
                const double t = dot(x, d) / squared;
                if (t > -0.05 && t < 1.05 && std::fabs(cross(d, x)) / std::sqrt(squared) < 1e-3) {
                    const double sevenths = 7.0 * t;
                    const long bit = std::lround(sevenths);
                    if (std::fabs(sevenths - bit) > 0.25) {
                        out.error = "an extra point between two bits' positions";
                        return out;
                    }
                    out.slots.push_back(int(bit));
                    extra = true;
                    ++i;
                }
            }
            if (!extra)
                out.slots.push_back(B);
            previous = current;
        }
    }
    return out;
}

// Angle: runs of hairs whose bases lie evenly spaced along one line (the first interval gives the
// spacing, the last may differ); each hair at (80 - bit) degrees to the run, 81 for a boundary.
// Only angles and relative spacings are measured.
Slots decodeAngle(const std::vector<Line>& hairs)
{
    Slots out;
    for (const Line& h : hairs)
        if (h.size() != 2) {
            out.error = "a hair that is not a two-point line";
            return out;
        }
    std::size_t k = 0;
    while (k < hairs.size()) {
        if (k + 1 == hairs.size()) {
            out.error = "a lone hair";
            return out;
        }
        const Pt d = hairs[k + 1][0] - hairs[k][0];
        const double spacing = length(d);
        if (spacing <= 0.0) {
            out.error = "two hairs on one base at a run's start";
            return out;
        }
        const Pt u{d.x / spacing, d.y / spacing};
        std::size_t end = k + 2;
        double interval = spacing;
        while (end < hairs.size()) {
            const Pt e = hairs[end][0] - hairs[end - 1][0];
            const double next = length(e);
            const bool continues = std::fabs(interval - spacing) < 1e-3 * spacing &&
                                   next > 1e-3 * spacing && next < 1.51 * spacing &&
                                   std::fabs(cross(u, e)) < 1e-3 * spacing && dot(u, e) > 0.0;
            if (!continues)
                break;
            interval = next;
            ++end;
        }
        for (std::size_t j = k; j < end; ++j) {
            const Pt hair = hairs[j][1] - hairs[j][0];
            const double degrees = std::atan2(cross(u, hair), dot(u, hair)) * 180.0 / M_PI;
            const long whole = std::lround(degrees);
            if (std::fabs(degrees - whole) > 0.25 || whole < 72 || whole > 81) {
                out.error = "a hair at " + std::to_string(degrees) + " degrees";
                return out;
            }
            out.slots.push_back(whole == 81 ? B : int(80 - whole));
        }
        k = end;
    }
    return out;
}

// Length: spacings of (bit + 1) / 80 inch, 9/80 for a boundary, 1/320-inch fillers; absolute.
Slots decodeLength(const std::vector<Line>& lines)
{
    Slots out;
    for (const Line& line : lines)
        for (std::size_t k = 1; k < line.size(); ++k) {
            const double d = length(line[k] - line[k - 1]);
            if (std::fabs(d - 0.003125) < 0.001)
                continue; // filler
            const long eighths = std::lround(d / 0.0125);
            if (std::fabs(d - eighths * 0.0125) > 0.002 || eighths < 1 || eighths > 9) {
                out.error = "a spacing of " + std::to_string(d) + " inch";
                return out;
            }
            out.slots.push_back(eighths == 9 ? B : int(eighths - 1));
        }
    return out;
}

// Colour: red for a boundary, else green fading to blue, the blue part bit/7.
Slots decodeColor(const PdfDrawing& drawing)
{
    Slots out;
    for (const Stroke& s : drawing.strokes) {
        const std::vector<double>& c = s.color;
        if (c == std::vector<double>{1, 0, 0}) {
            out.slots.push_back(B);
            continue;
        }
        const long bit = std::lround(7.0 * c[2]);
        if (c[0] != 0.0 || std::fabs(c[2] - bit / 7.0) > 0.002 ||
            std::fabs(c[1] - (1.0 - bit / 7.0)) > 0.002 || s.points.size() != 2) {
            out.error = "a stroke that carries no value";
            return out;
        }
        out.slots.push_back(int(bit));
    }
    return out;
}

// The code, byte after byte and repeated, in the slots: every byte's set bits lowest first, then
// a boundary; at least `passes` whole passes; the byte in progress at the end holds the lowest
// bits of the byte due.  A lost bit or a spurious (empty) byte fails.
::testing::AssertionResult carriesCode(const Slots& read, const std::string& code, int passes = 1)
{
    if (!read.error.empty())
        return ::testing::AssertionFailure() << "unreadable: " << read.error;
    std::vector<int> bytes;
    int current = 0, last = -1;
    for (int slot : read.slots) {
        if (slot == B) {
            bytes.push_back(current);
            current = 0;
            last = -1;
            continue;
        }
        if (slot <= last)
            return ::testing::AssertionFailure()
                   << "bit " << slot << " after bit " << last << " in byte " << bytes.size();
        current |= 1 << slot;
        last = slot;
    }
    const std::size_t n = code.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int expected = static_cast<unsigned char>(code[i % n]);
        if (bytes[i] != expected)
            return ::testing::AssertionFailure() << "byte " << i << " reads " << bytes[i]
                                                 << ", the code has " << expected;
    }
    const int due = static_cast<unsigned char>(code[bytes.size() % n]);
    if (current != (last < 0 ? 0 : due & ((2 << last) - 1)))
        return ::testing::AssertionFailure() << "the last byte begins with " << current
                                             << ", the code's byte is " << due;
    if (bytes.size() < passes * n)
        return ::testing::AssertionFailure()
               << "only " << bytes.size() << " bytes for " << passes << " passes";
    return ::testing::AssertionSuccess() << bytes.size() << " bytes";
}

// The width code's bits, one per stroke: wide 1, normal 0.
std::vector<int> widthBits(const PdfDrawing& drawing, double normal, double wide,
                           std::string& error)
{
    std::vector<int> bits;
    for (const Stroke& s : drawing.strokes) {
        if (std::fabs(s.width - wide) < 1e-3)
            bits.push_back(1);
        else if (std::fabs(s.width - normal) < 1e-3)
            bits.push_back(0);
        else
            error = "a stroke of width " + std::to_string(s.width);
    }
    return bits;
}

// Width: passes of the code's bits, least significant first, each ended by 16 zeros and a 1.
// Every whole pass must be the code; the bits after the last marker must begin a pass.
::testing::AssertionResult widthCarriesCode(const std::vector<int>& bits, const std::string& code,
                                            int passes)
{
    std::vector<int> pass;
    for (unsigned char c : code)
        for (int b = 0; b < 8; ++b)
            pass.push_back((c >> b) & 1);
    pass.insert(pass.end(), 16, 0);
    std::size_t start = 0;
    int whole = 0;
    for (std::size_t m = 16; m < bits.size(); ++m) {
        if (bits[m] != 1 || m < start + 16)
            continue;
        bool marker = true;
        for (std::size_t k = m - 16; k < m; ++k)
            marker = marker && bits[k] == 0;
        if (!marker)
            continue;
        const std::vector<int> found(bits.begin() + std::ptrdiff_t(start),
                                     bits.begin() + std::ptrdiff_t(m));
        if (found != pass)
            return ::testing::AssertionFailure()
                   << "pass " << whole << " has " << found.size() - 16 << " code bits, not the code";
        ++whole;
        start = m + 1;
    }
    for (std::size_t k = start; k < bits.size(); ++k)
        if (k - start >= pass.size() || bits[k] != pass[k - start])
            return ::testing::AssertionFailure() << "bit " << k << " does not begin a pass";
    if (whole < passes)
        return ::testing::AssertionFailure() << "only " << whole << " whole passes";
    return ::testing::AssertionSuccess();
}

// The drawings the decoders read.
enum Drawing { THE_L, L_WITH_REPEATED_CORNER, FORTY_SEGMENTS };
const char* const drawingNames[] = {"the L", "the L with its corner twice", "forty segments"};

void draw(OutputScene& scene, Drawing drawing)
{
    switch (drawing) {
    case THE_L:
        drawL(scene);
        break;
    case L_WITH_REPEATED_CORNER:
        scene.polyline(
            {SbVec3f(-80, -40, 0), SbVec3f(80, -40, 0), SbVec3f(80, -40, 0), SbVec3f(80, 40, 0)});
        break;
    case FORTY_SEGMENTS:
        // Separate segments in many directions on a grid, some shorter than 1.5 steps.
        for (int i = 0; i < 40; ++i) {
            const float cx = -70.0f + 20.0f * float(i % 8), cy = -32.0f + 16.0f * float(i / 8);
            const float a = float(i * 47 % 360) * float(M_PI) / 180.0f;
            const float half = 0.5f * (i % 10 == 3 ? 2.5f : 8.0f + float(i * 7 % 13));
            scene.polyline({SbVec3f(cx - half * std::cos(a), cy - half * std::sin(a), 0),
                            SbVec3f(cx + half * std::cos(a), cy + half * std::sin(a), 0)});
        }
        break;
    }
}

// A zig-zag of `segments` segments, each its own bit of the width code.
void drawZigZag(OutputScene& scene, int segments)
{
    std::vector<SbVec3f> points;
    for (int i = 0; i <= segments; ++i)
        points.emplace_back(-90.0f + 180.0f * float(i) / float(segments), i % 2 ? 30.0f : -30.0f,
                            0.0f);
    scene.polyline(points);
}

struct Written {
    std::string path;
    std::string printed;
};

Written writeMode(OutputScene& scene, SoLineOutput::SteganoModes mode, const char* code,
                  bool text, bool compress = false)
{
    scene.output->steganoMode = mode;
    scene.output->codeString = code;
    CaptureStdout capture;
    Written w;
    if (text) {
        w.path = outputPath("txt");
        scene.output->filename = w.path.c_str();
        scene.output->requestTextOutput();
        scene.render();
    } else {
        w.path = writePdf(scene, compress);
    }
    w.printed = capture.stop();
    return w;
}

Slots decode(SoLineOutput::SteganoModes mode, const std::vector<Line>& lines,
             const PdfDrawing* pdf)
{
    switch (mode) {
    case SoLineOutput::STEGANO_RATIO:
        return decodeRatio(lines);
    case SoLineOutput::STEGANO_ANGLE:
        return decodeAngle(lines);
    case SoLineOutput::STEGANO_LENGTH:
        return decodeLength(lines);
    default:
        return pdf ? decodeColor(*pdf) : Slots{{}, "no text format"};
    }
}

std::vector<std::string> operationTexts(const std::string& path)
{
    std::vector<std::string> texts;
    for (const PdfOperation& op : pdfOperations(pdfPageContent(path))) {
        std::string text;
        for (const std::string& operand : op.operands)
            text += operand + " ";
        texts.push_back(text + op.op);
    }
    return texts;
}

} // namespace

// Every point-based mode, read back from its PDF (both compression settings) and its text file,
// on each drawing with the default code and with "A".
class LineOutputSteganoDecode : public ::testing::TestWithParam<SoLineOutput::SteganoModes> {};

TEST_P(LineOutputSteganoDecode, RecoversTheCodeFromEveryFile)
{
    const SoLineOutput::SteganoModes mode = GetParam();
    for (Drawing drawing : {THE_L, L_WITH_REPEATED_CORNER, FORTY_SEGMENTS})
        for (const char* code : {defaultCode, "A"}) {
            SCOPED_TRACE(std::string(drawingNames[drawing]) + ", code " + code);
            OutputScene scene;
            draw(scene, drawing);
            // The forty segments carry the default code twice, the L once.
            const int passes = drawing == FORTY_SEGMENTS ? 2 : 1;
            for (bool compress : {false, true}) {
                SCOPED_TRACE(compress ? "compressed PDF" : "PDF");
                const Written w = writeMode(scene, mode, code, false, compress);
                EXPECT_EQ(w.printed, "Steganography Code: \n");
                ASSERT_TRUE(pdfIsValid(w.path));
                const PdfDrawing pdf = readPdf(w.path);
                EXPECT_FALSE(pdf.styleInsidePath);
                EXPECT_TRUE(carriesCode(decode(mode, linesOf(pdf), &pdf), code, passes));
            }
            if (mode != SoLineOutput::STEGANO_COLOR) {
                SCOPED_TRACE("text");
                const Written w = writeMode(scene, mode, code, true);
                EXPECT_EQ(w.printed, "Steganography Code: \n");
                const std::vector<Line> lines = readTextLines(readFile(w.path));
                EXPECT_TRUE(carriesCode(decode(mode, lines, nullptr), code, passes));
            }
        }
}

std::string modeName(const ::testing::TestParamInfo<SoLineOutput::SteganoModes>& info)
{
    const char* const names[] = {"", "", "Ratio", "Angle", "Length", "Color"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Modes, LineOutputSteganoDecode,
                         ::testing::Values(SoLineOutput::STEGANO_RATIO,
                                           SoLineOutput::STEGANO_ANGLE,
                                           SoLineOutput::STEGANO_LENGTH,
                                           SoLineOutput::STEGANO_COLOR),
                         modeName);

// The L with code "A" as the format describes it: the colours' counts, the hairs, the spacings.
TEST(LineOutputStegano, TheLWithCodeA)
{
    OutputScene scene;
    drawL(scene);

    const Written color = writeMode(scene, SoLineOutput::STEGANO_COLOR, "A", false);
    std::map<std::string, int> colors;
    int strokes = 0;
    for (const std::string& op : operationTexts(color.path)) {
        if (op.size() > 2 && op.compare(op.size() - 2, 2, "RG") == 0)
            ++colors[op];
        strokes += op == "S";
    }
    EXPECT_EQ(strokes, 121);
    EXPECT_EQ(colors["0 1 0 RG"], 41);
    EXPECT_EQ(colors["0 0.143 0.857 RG"], 40);
    EXPECT_EQ(colors["1 0 0 RG"], 40);
    EXPECT_EQ(colors["0 0 0 RG"], 1); // the page's black, before any stroke
    EXPECT_EQ(colors.size(), 4u);

    // 123 hairs of 0.1 inch at 80, 74 and 81 degrees to their line.
    const PdfDrawing angle = readPdf(writeMode(scene, SoLineOutput::STEGANO_ANGLE, "A", false).path);
    ASSERT_EQ(angle.strokes.size(), 123u);
    const Slots slots = decodeAngle(linesOf(angle));
    ASSERT_EQ(slots.slots.size(), 123u);
    for (std::size_t k = 0; k < 123; ++k) {
        EXPECT_EQ(slots.slots[k], k % 3 == 0 ? 0 : k % 3 == 1 ? 6 : B) << k;
        EXPECT_NEAR(length(angle.strokes[k].points[1] - angle.strokes[k].points[0]), 0.1, 1e-4);
    }
    const Pt side = angle.strokes[82].points[1] - angle.strokes[82].points[0];
    EXPECT_NEAR(std::atan2(side.y, side.x) * 180.0 / M_PI, 164.0, 0.05);

    // Spacings of 0.0125, 0.0875 and 0.1125 inch only: each segment's rest is too short for
    // another spacing before a filler would be needed.
    auto spacingsOf = [](const std::vector<Line>& lines) {
        std::map<long, int> spacings; // in 1/320 inch
        for (const Line& line : lines)
            for (std::size_t k = 1; k < line.size(); ++k)
                ++spacings[std::lround(length(line[k] - line[k - 1]) * 320.0)];
        return spacings;
    };
    std::map<long, int> spacings = spacingsOf(
        readTextLines(readFile(writeMode(scene, SoLineOutput::STEGANO_LENGTH, "A", true).path)));
    EXPECT_EQ(spacings.size(), 3u);
    for (long s : {4L, 28L, 36L})
        EXPECT_GT(spacings[s], 50) << s;
    // The forty segments' ends bring 1/320-inch fillers.
    OutputScene segments;
    draw(segments, FORTY_SEGMENTS);
    spacings = spacingsOf(readTextLines(
        readFile(writeMode(segments, SoLineOutput::STEGANO_LENGTH, "A", true).path)));
    EXPECT_EQ(spacings.size(), 4u);
    EXPECT_GT(spacings[1], 0);

    // Extra points at fraction 0 and 6/7; every third sub-segment without one.
    const Slots ratio = decodeRatio(
        linesOf(readPdf(writeMode(scene, SoLineOutput::STEGANO_RATIO, "A", false).path)));
    ASSERT_EQ(ratio.slots.size(), 121u);
    for (std::size_t k = 0; k < 121; ++k)
        EXPECT_EQ(ratio.slots[k], k % 3 == 0 ? 0 : k % 3 == 1 ? 6 : B) << k;
}

// Width mode: every segment is its own stroke, its width set in front of its path, and the
// summary counts what was written.
TEST(LineOutputStegano, WidthCodeWidensTheBitsSegments)
{
    struct Case {
        const char* name;
        const char* code;
        int codeLength;
        int segments;
        std::vector<int> wide; // 1-based segment numbers
        const char* summary;
    };
    const Case cases[] = {
        {"default code on a ring", defaultCode, 24, 4, {3},
         "Wrote 0 bytes and 4 bit(s) worth of information and 0 bytes with zeros."},
        {"A, one byte", "A", 1, 50, {1, 7, 25, 26, 32, 50},
         "Wrote 2 bytes and 0 bit(s) worth of information and 4 bytes with zeros."},
        // codeLength beyond the string: only the string's bytes are walked.
        {"A, codeLength 24", "A", 24, 50, {1, 7, 25, 26, 32, 50},
         "Wrote 2 bytes and 0 bit(s) worth of information and 4 bytes with zeros."},
        {"AB, codeLength 100", "AB", 100, 50, {1, 7, 10, 15, 33, 34, 40, 43, 48},
         "Wrote 4 bytes and 0 bit(s) worth of information and 2.125 bytes with zeros."},
        // No bytes to walk: every pass is one bit, the next one of the first byte.
        {"A, codeLength 0", "A", 0, 50, {1, 18, 36},
         "Wrote 0 bytes and 3 bit(s) worth of information and 5.625 bytes with zeros."},
        {"A, codeLength -1", "A", -1, 50, {1, 18, 36},
         "Wrote 0 bytes and 3 bit(s) worth of information and 5.625 bytes with zeros."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputScene scene;
        if (c.segments == 4)
            scene.polyline({SbVec3f(-40, -40, 0), SbVec3f(40, -40, 0), SbVec3f(40, 40, 0),
                            SbVec3f(-40, 40, 0), SbVec3f(-40, -40, 0)});
        else
            drawZigZag(scene, c.segments);
        scene.output->codeLength = c.codeLength;
        const Written w = writeMode(scene, SoLineOutput::STEGANO_WIDTH, c.code, false);
        EXPECT_EQ(w.printed, std::string("Steganography Code: \n\n") + c.summary + "\n");
        ASSERT_TRUE(pdfIsValid(w.path));

        // The page style without a width, then w m l S for every segment.
        const std::vector<PdfOperation> ops = pdfOperations(pdfPageContent(w.path));
        ASSERT_EQ(ops.size(), 3u + 4u * c.segments);
        EXPECT_EQ(ops[2].op, "RG");
        std::vector<int> wide;
        for (int s = 0; s < c.segments; ++s) {
            const std::size_t at = 3 + 4 * std::size_t(s);
            ASSERT_EQ(ops[at].op, "w");
            EXPECT_EQ(ops[at + 1].op, "m");
            EXPECT_EQ(ops[at + 2].op, "l");
            EXPECT_EQ(ops[at + 3].op, "S");
            const std::string width = ops[at].operands.at(0);
            EXPECT_TRUE(width == "2" || width == "2.1") << width;
            if (width == "2.1")
                wide.push_back(s + 1);
            // Each stroke starts where the last one ended.
            if (s > 0) {
                EXPECT_EQ(ops[at + 1].operands, ops[at - 2].operands) << s;
            }
        }
        EXPECT_EQ(wide, c.wide);
    }
}

// The width code read back blindly from the strokes' widths: whole passes of the code between
// markers, on the drawings of the other modes and on a zig-zag long enough for two passes of the
// default code, with other widths too.
TEST(LineOutputStegano, WidthDecoderRecoversTheCode)
{
    for (int drawing = 0; drawing < 4; ++drawing)
        for (const char* code : {defaultCode, "A"}) {
            SCOPED_TRACE(std::string(drawing < 3 ? drawingNames[drawing] : "zig-zag") +
                         ", code " + code);
            OutputScene scene;
            if (drawing < 3)
                draw(scene, Drawing(drawing));
            else
                drawZigZag(scene, 450);
            scene.output->lineWidth = 0.5f;
            scene.output->lineWidthOffset = 0.25f;
            const Written w = writeMode(scene, SoLineOutput::STEGANO_WIDTH, code, false);
            ASSERT_TRUE(pdfIsValid(w.path));
            const PdfDrawing pdf = readPdf(w.path);
            EXPECT_FALSE(pdf.styleInsidePath);
            std::string error;
            const std::vector<int> bits = widthBits(pdf, 0.5, 0.75, error);
            EXPECT_EQ(error, "");
            // "A" is 25 segments a pass, the default code 209.
            const int passes = drawing == 3 ? 2 : code[1] == 0 && drawing == 2 ? 1 : 0;
            EXPECT_TRUE(widthCarriesCode(bits, code, passes));
        }
}

// A text file carries neither widths nor colours: width mode writes each segment as its own
// block, colour mode the plain drawing; both say so and print no summary.
TEST(LineOutputStegano, TextFilesSayWhatTheyCannotCarry)
{
    OutputScene scene;
    drawL(scene);
    const Written width = writeMode(scene, SoLineOutput::STEGANO_WIDTH, defaultCode, true);
    EXPECT_EQ(readFile(width.path), "0.0546667 0.0546667\n8.14533 0.0546667\n\n"
                                    "8.14533 0.0546667\n8.14533 4.1\n\n");
    EXPECT_EQ(width.printed, "Steganography Code: \nSoLineOutput::doAction: STEGANO_WIDTH cannot "
                             "be carried by a text file: the code is not hidden\n");
    EXPECT_TRUE(scene.output->written);

    const Written color = writeMode(scene, SoLineOutput::STEGANO_COLOR, defaultCode, true);
    EXPECT_EQ(readFile(color.path), lText);
    EXPECT_EQ(color.printed, "Steganography Code: \nSoLineOutput::doAction: STEGANO_COLOR cannot "
                             "be carried by a text file: the code is not hidden\n");
    EXPECT_TRUE(scene.output->written);
}

// An empty code hides nothing: every mode writes the plain drawing, with one message.
TEST(LineOutputStegano, EmptyCodeWritesThePlainDrawing)
{
    OutputScene scene;
    draw(scene, FORTY_SEGMENTS);
    const std::string plainText = readFile(writeMode(scene, SoLineOutput::NO_STEGANO, "", true).path);
    const std::vector<std::string> plainPdf =
        operationTexts(writeMode(scene, SoLineOutput::NO_STEGANO, "", false).path);
    ASSERT_EQ(plainPdf.size(), 4u + 40u * 3u);
    const SoLineOutput::SteganoModes modes[] = {
        SoLineOutput::STEGANO_WIDTH, SoLineOutput::STEGANO_RATIO, SoLineOutput::STEGANO_ANGLE,
        SoLineOutput::STEGANO_LENGTH, SoLineOutput::STEGANO_COLOR};
    for (SoLineOutput::SteganoModes mode : modes)
        for (bool text : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (text ? " text" : " PDF"));
            const Written w = writeMode(scene, mode, "", text);
            EXPECT_EQ(w.printed, "Steganography Code: \nSoLineOutput::doAction: the code string "
                                 "is empty: nothing is hidden, the drawing is written plain\n");
            if (text) {
                EXPECT_EQ(readFile(w.path), plainText);
            } else {
                EXPECT_EQ(operationTexts(w.path), plainPdf);
            }
            EXPECT_TRUE(scene.output->written);
        }
}

// A page printed larger or smaller keeps the ratio and angle codes, which live in fractions and
// angles; the length and width codes live in inches and points and do not survive.
TEST(LineOutputStegano, RatioAndAngleCodesSurviveARescaledPage)
{
    OutputScene scene;
    draw(scene, FORTY_SEGMENTS);
    const PdfDrawing ratio = readPdf(writeMode(scene, SoLineOutput::STEGANO_RATIO, defaultCode, false).path);
    const PdfDrawing angle = readPdf(writeMode(scene, SoLineOutput::STEGANO_ANGLE, defaultCode, false).path);
    const PdfDrawing spacing =
        readPdf(writeMode(scene, SoLineOutput::STEGANO_LENGTH, defaultCode, false).path);
    const PdfDrawing width = readPdf(writeMode(scene, SoLineOutput::STEGANO_WIDTH, "A", false).path);
    for (double s : {0.37, 2.5}) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(carriesCode(decodeRatio(scaled(linesOf(ratio), s)), defaultCode, 2));
        EXPECT_TRUE(carriesCode(decodeAngle(scaled(linesOf(angle), s)), defaultCode, 2));
        EXPECT_FALSE(carriesCode(decodeLength(scaled(linesOf(spacing), s)), defaultCode));
        std::string error;
        PdfDrawing widened = width;
        for (Stroke& stroke : widened.strokes)
            stroke.width *= s;
        widthBits(widened, 2.0, 2.1, error);
        EXPECT_NE(error, "");
    }
    // Unscaled, all four read.
    EXPECT_TRUE(carriesCode(decodeLength(linesOf(spacing)), defaultCode, 2));
    std::string error;
    EXPECT_TRUE(widthCarriesCode(widthBits(width, 2.0, 2.1, error), "A", 1));
    EXPECT_EQ(error, "");
}
