#include "kits/CPDFdoc.h"

#include "base/support/Warning.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const double pi = 3.14159265358979323846;

// Coordinates beyond this magnitude are clamped: far off any page, and still plain PDF numbers.
const double numberLimit = 1.0e9;

// US Letter, for a page whose box text cannot be read.
const double defaultBox[4] = {0, 0, 612, 792};

// A PDF number in the C numeric format (digits written by hand, so the locale plays no part),
// rounded to the given number of decimals (at most 6), without trailing zeros; non-finite values
// become 0.  Writes at most 24 characters at `out` and returns how many.
std::size_t writeNumber(char* out, double v, int decimals = 3)
{
    static const double powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    decimals = std::clamp(decimals, 0, 6);
    if (!std::isfinite(v))
        v = 0.0;
    const double scaledValue = std::clamp(v, -numberLimit, numberLimit) * powers[decimals];
    // Rounded half away from zero.
    const bool negative = scaledValue < 0.0;
    unsigned long long scaled =
        (unsigned long long)((negative ? -scaledValue : scaledValue) + 0.5);
    if (scaled == 0) {
        *out = '0';
        return 1;
    }
    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* p = end;
    // Fraction digits without trailing zeros, then the point.
    int digits = decimals;
    while (digits > 0 && scaled % 10 == 0) {
        scaled /= 10;
        --digits;
    }
    if (digits > 0) {
        for (int d = 0; d < digits; ++d) {
            *--p = char('0' + scaled % 10);
            scaled /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = char('0' + scaled % 10);
        scaled /= 10;
    } while (scaled != 0);
    if (negative)
        *--p = '-';
    const std::size_t length = std::size_t(end - p);
    std::memcpy(out, p, length);
    return length;
}

void appendNumber(std::string& out, double v, int decimals = 3)
{
    char buffer[32];
    out.append(buffer, writeNumber(buffer, v, decimals));
}

// Matrix entries keep more decimals: they scale every coordinate after them.
void appendMatrix(std::string& out, const CPDFdoc::Matrix& m)
{
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) {
        appendNumber(out, v, 6);
        out += ' ';
    }
    out += "cm\n";
}

void appendNumbers(std::string& out, std::initializer_list<double> values)
{
    for (double v : values) {
        appendNumber(out, v);
        out += ' ';
    }
}

// A PDF literal string: parentheses and backslashes escaped, other bytes outside printable ASCII
// as octal escapes.
std::string literalString(const std::string& text)
{
    std::string out = "(";
    for (unsigned char ch : text) {
        if (ch == '(' || ch == ')' || ch == '\\') {
            out += '\\';
            out += char(ch);
        } else if (ch < 32 || ch > 126) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", ch);
            out += escape;
        } else {
            out += char(ch);
        }
    }
    out += ')';
    return out;
}

// Four numbers separated by blanks, in points; false when the text does not hold them or the box
// is empty.
bool parseBox(const char* text, double box[4])
{
    if (!text)
        return false;
    const char* p = text;
    const char* end = text + std::strlen(text);
    for (int i = 0; i < 4; ++i) {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        const auto result = std::from_chars(p, end, box[i]);
        if (result.ec != std::errc() || !std::isfinite(box[i]))
            return false;
        p = result.ptr;
    }
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    return p == end && box[2] > box[0] && box[3] > box[1];
}

// Stream text is handed on in blocks of about this size.
const std::size_t blockSize = 64 * 1024;

// zlib's level for page streams.  On the stroke outputs benchmark's page (20,000 strokes, measured
// at load 0.6) level 4 is about five times faster than the default level (6) and about 3% larger;
// level 1 is faster still but about 14% larger.
const int deflateLevel = 4;

// Path coordinates carry the fewest decimals whose step, carried to the page by the current
// transformation, is finer than 1/stepsPerPoint points (1/7200 inch, far below any printer's dot):
// three decimals in points, two in the snapshot's pixels (0.74 points each on an A4 page).  A
// finer step only adds digits that deflate cannot shrink.
const double stepsPerPoint = 100.0;
const int defaultDecimals = 3, maxDecimals = 6;
const double powersOfTen[maxDecimals + 1] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// How far the transformation stretches a vector at most: the larger singular value of its linear
// part.
double largestStretch(const CPDFdoc::Matrix& m)
{
    const double sum = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
    const double det = m.a * m.d - m.b * m.c;
    const double root = std::sqrt(std::max(sum * sum - 4.0 * det * det, 0.0));
    return std::sqrt(0.5 * (sum + root));
}

} // namespace

CPDFdoc::Matrix CPDFdoc::Matrix::then(const Matrix& m) const
{
    Matrix r;
    r.a = a * m.a + b * m.c;
    r.b = a * m.b + b * m.d;
    r.c = c * m.a + d * m.c;
    r.d = c * m.b + d * m.d;
    r.e = e * m.a + f * m.c + m.e;
    r.f = e * m.b + f * m.d + m.f;
    return r;
}

void CPDFdoc::Matrix::apply(double x, double y, double& ox, double& oy) const
{
    ox = a * x + c * y + e;
    oy = b * x + d * y + f;
}

struct CPDFdoc::Page {
    double mediaBox[4];
    double cropBox[4];
    int rotation = 0;
    // Text not yet handed to the stream.
    std::string text;
    // The stream's bytes so far: the text, or its deflated form.
    std::vector<std::string> blocks;
    std::size_t length = 0;
    // Deflate state while the page is compressed and open.
    std::unique_ptr<z_stream> deflater;
    bool compressed = false;

    ~Page()
    {
        if (deflater)
            deflateEnd(deflater.get());
    }
};

CPDFdoc::CPDFdoc() = default;
CPDFdoc::~CPDFdoc() = default;

std::string& CPDFdoc::content()
{
    return pages.back()->text;
}

void CPDFdoc::flushStream(bool finish)
{
    Page& page = *pages.back();
    if (!finish && page.text.size() < blockSize)
        return;
    if (!page.deflater) {
        if (!page.text.empty()) {
            page.length += page.text.size();
            page.blocks.push_back(std::move(page.text));
        }
        page.text = std::string();
        if (!finish)
            page.text.reserve(blockSize + 4096);
        return;
    }
    z_stream& z = *page.deflater;
    z.next_in = reinterpret_cast<Bytef*>(&page.text[0]);
    z.avail_in = uInt(page.text.size());
    const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
        if (page.blocks.empty() || page.blocks.back().size() == blockSize)
            page.blocks.emplace_back().reserve(blockSize);
        std::string& block = page.blocks.back();
        const std::size_t used = block.size();
        block.resize(blockSize);
        z.next_out = reinterpret_cast<Bytef*>(&block[used]);
        z.avail_out = uInt(blockSize - used);
        const int result = deflate(&z, flush);
        block.resize(blockSize - z.avail_out);
        page.length += block.size() - used;
        if (result != Z_OK) // the end, or no more progress possible
            break;
        if (z.avail_in == 0 && z.avail_out > 0 && !finish)
            break;
    }
    page.text.clear();
    if (finish) {
        page.text.shrink_to_fit();
        deflateEnd(&z);
        page.deflater.reset();
    }
}

bool CPDFdoc::startPage(int rotation, const char* mediaBox, const char* cropBox)
{
    if (done)
        return false;
    if (!pages.empty()) {
        endPath();
        flushStream(true);
    }
    auto page = std::make_unique<Page>();
    bool ok = true;
    if (!parseBox(mediaBox, page->mediaBox)) {
        warn("cpdf_pageInit", "unusable media box \"%s\", using 0 0 612 792",
             mediaBox ? mediaBox : "");
        std::copy(defaultBox, defaultBox + 4, page->mediaBox);
        ok = false;
    }
    if (!parseBox(cropBox, page->cropBox)) {
        warn("cpdf_pageInit", "unusable crop box \"%s\", using the media box",
             cropBox ? cropBox : "");
        std::copy(page->mediaBox, page->mediaBox + 4, page->cropBox);
        ok = false;
    }
    if (rotation % 90 != 0) {
        warn("cpdf_pageInit", "rotation %d is not a multiple of 90, using 0", rotation);
        rotation = 0;
        ok = false;
    }
    page->rotation = ((rotation % 360) + 360) % 360;
    if (compression) {
        page->deflater = std::make_unique<z_stream>();
        *page->deflater = z_stream();
        page->compressed = deflateInit(page->deflater.get(), deflateLevel) == Z_OK;
        if (!page->compressed)
            page->deflater.reset(); // the page is written uncompressed
    }
    page->text.reserve(blockSize + 4096);
    pages.push_back(std::move(page));
    setTransformation(Matrix()); // every page's stream starts untransformed
    return ok;
}

void CPDFdoc::setInfo(InfoEntry entry, const char* text)
{
    info[entry] = text ? text : "";
    infoSet[entry] = true;
}

void CPDFdoc::setLineJoin(int join)
{
    if (!drawing())
        return;
    if (join < 0 || join > 2) {
        warn("cpdf_setlinejoin", "line join %d is not 0, 1 or 2; ignored", join);
        return;
    }
    stateOperator(std::to_string(join) + " j\n");
}

void CPDFdoc::setLineCap(int cap)
{
    if (!drawing())
        return;
    if (cap < 0 || cap > 2) {
        warn("cpdf_setlinecap", "line cap %d is not 0, 1 or 2; ignored", cap);
        return;
    }
    stateOperator(std::to_string(cap) + " J\n");
}

void CPDFdoc::setLineWidth(double width)
{
    if (!drawing())
        return;
    std::string text;
    appendNumber(text, std::max(width, 0.0));
    stateOperator(text + " w\n");
}

void CPDFdoc::setStrokeRgb(double red, double green, double blue)
{
    if (!drawing())
        return;
    std::string text;
    appendNumbers(text, {std::clamp(red, 0.0, 1.0), std::clamp(green, 0.0, 1.0),
                         std::clamp(blue, 0.0, 1.0)});
    stateOperator(text + "RG\n");
}

void CPDFdoc::setFillGray(double gray)
{
    if (!drawing())
        return;
    std::string text;
    appendNumber(text, std::clamp(gray, 0.0, 1.0));
    stateOperator(text + " g\n");
}

void CPDFdoc::concat(const Matrix& m)
{
    if (!drawing())
        return;
    if (inPath) {
        // The stream may not carry the matrix before the paint: map the path's later points
        // ourselves and write the matrix after it.
        pending = m.then(pending);
        havePending = true;
        return;
    }
    appendMatrix(content(), m);
    setTransformation(m.then(ctm));
}

void CPDFdoc::setTransformation(const Matrix& m)
{
    ctm = m;
    const double stretch = largestStretch(m);
    pathDecimals = defaultDecimals;
    if (std::isfinite(stretch) && stretch > 0.0) {
        // The first d whose step 10^-d, stretched onto the page, is below 1 / stepsPerPoint.
        pathDecimals = 0;
        while (pathDecimals < maxDecimals && stretch * stepsPerPoint >= powersOfTen[pathDecimals])
            ++pathDecimals;
    }
    // A curve piece that strays from its chord by less than half the last written decimal is
    // written as the chord.
    chordTolerance = 0.5 / powersOfTen[pathDecimals];
}

void CPDFdoc::pathPoint(double x, double y)
{
    double px = x, py = y;
    if (havePending)
        pending.apply(x, y, px, py);
    // Both numbers in one piece: "x y ".
    char buffer[64];
    std::size_t n = writeNumber(buffer, px, pathDecimals);
    buffer[n++] = ' ';
    n += writeNumber(buffer + n, py, pathDecimals);
    buffer[n++] = ' ';
    content().append(buffer, n);
}

void CPDFdoc::beginPathText()
{
    if (inPath)
        return;
    pathStart = content().size();
    inPath = true;
}

void CPDFdoc::stateOperator(const std::string& text)
{
    // A path under construction stays in one piece: the operator goes in front of it.
    if (inPath) {
        content().insert(pathStart, text);
        pathStart += text.size();
    } else {
        content() += text;
    }
}

void CPDFdoc::pathCurve(double x1, double y1, double x2, double y2, double x3, double y3)
{
    pathPoint(x1, y1);
    pathPoint(x2, y2);
    pathPoint(x3, y3);
    content() += "c\n";
}

void CPDFdoc::moveTo(double x, double y)
{
    if (!drawing())
        return;
    beginPathText();
    pathPoint(x, y);
    content() += "m\n";
    currentPoint = true;
}

void CPDFdoc::lineTo(double x, double y)
{
    if (!drawing())
        return;
    if (!currentPoint) {
        // A line needs a current point: the first point of a path starts it.
        moveTo(x, y);
        return;
    }
    pathPoint(x, y);
    content() += "l\n";
}

void CPDFdoc::arc(double cx, double cy, double radius, double startDeg, double endDeg,
                  bool moveFirst)
{
    if (!drawing())
        return;
    const double r = std::fabs(radius);
    if (!std::isfinite(startDeg) || !std::isfinite(endDeg))
        startDeg = endDeg = 0.0;
    // More than one turn adds nothing to a stroke or a nonzero fill.
    const double sweepDeg = std::clamp(endDeg - startDeg, -360.0, 360.0);
    const double a0 = startDeg * pi / 180.0;
    const double sweep = sweepDeg * pi / 180.0;

    const double x0 = cx + r * std::cos(a0), y0 = cy + r * std::sin(a0);
    if (moveFirst)
        moveTo(x0, y0);
    else
        lineTo(x0, y0);

    // Cubic Bezier pieces of at most a quarter turn each.
    const int pieces = int(std::ceil(std::fabs(sweepDeg) / 90.0 - 1e-9));
    if (pieces <= 0)
        return;
    const double delta = sweep / pieces;
    // Pieces too flat to differ from their chords in the written numbers become lines.
    const bool flat = std::isfinite(r) && r * (1.0 - std::cos(delta / 2.0)) < chordTolerance;
    const double k = 4.0 / 3.0 * std::tan(delta / 4.0) * r;
    double angle = a0;
    for (int i = 0; i < pieces; ++i) {
        const double next = a0 + sweep * (i + 1) / pieces;
        const double c1 = std::cos(next), s1 = std::sin(next);
        if (flat) {
            lineTo(cx + r * c1, cy + r * s1);
        } else {
            const double c0 = std::cos(angle), s0 = std::sin(angle);
            pathCurve(cx + r * c0 - k * s0, cy + r * s0 + k * c0, cx + r * c1 + k * s1,
                      cy + r * s1 - k * c1, cx + r * c1, cy + r * s1);
        }
        angle = next;
    }
}

void CPDFdoc::circle(double cx, double cy, double radius)
{
    if (!drawing())
        return;
    arc(cx, cy, radius, 0.0, 360.0, true);
    closePath();
}

void CPDFdoc::closePath()
{
    if (!drawing() || !currentPoint)
        return;
    content() += "h\n";
}

void CPDFdoc::paint(const char* op)
{
    if (!drawing())
        return;
    if (inPath) {
        content() += op;
        content() += '\n';
        inPath = false; // painted: kept
    }
    endPath();
    flushStream(false);
}

void CPDFdoc::endPath()
{
    if (inPath && !pages.empty())
        content().resize(pathStart); // an unpainted path is discarded
    inPath = false;
    currentPoint = false;
    if (havePending && !pages.empty()) {
        appendMatrix(content(), pending);
        setTransformation(pending.then(ctm));
    }
    pending = Matrix();
    havePending = false;
}

void CPDFdoc::stroke()
{
    paint("S");
}

void CPDFdoc::fill()
{
    paint("f");
}

void CPDFdoc::finalize()
{
    if (done)
        return;
    if (!pages.empty()) {
        endPath(); // an unpainted path is discarded
        flushStream(true);
    }
    done = true;
    if (pages.empty()) {
        auto page = std::make_unique<Page>();
        std::copy(defaultBox, defaultBox + 4, page->mediaBox);
        std::copy(defaultBox, defaultBox + 4, page->cropBox);
        pages.push_back(std::move(page));
    }

    // Objects: 1 catalogue, 2 page tree, 3 information, then a page and its content per page.
    std::vector<std::size_t> offsets;
    std::size_t written = 0;
    file.emplace_back("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    auto text = [&]() -> std::string& { return file.back(); };
    auto beginObject = [&](std::size_t number) {
        offsets.resize(std::max(offsets.size(), number));
        offsets[number - 1] = written + text().size();
        text() += std::to_string(number) + " 0 obj\n";
    };
    const std::size_t pageCount = pages.size();
    auto pageObject = [](std::size_t i) { return 4 + 2 * i; };

    beginObject(1);
    text() += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    beginObject(2);
    text() += "<< /Type /Pages /Kids [";
    for (std::size_t i = 0; i < pageCount; ++i)
        text() += " " + std::to_string(pageObject(i)) + " 0 R";
    text() += " ] /Count " + std::to_string(pageCount) + " >>\nendobj\n";
    beginObject(3);
    static const char* const infoKeys[INFO_ENTRIES] = {"/Creator", "/Title", "/Subject",
                                                       "/Keywords"};
    text() += "<<";
    for (int i = 0; i < INFO_ENTRIES; ++i)
        if (infoSet[i])
            text() += std::string(" ") + infoKeys[i] + " " + literalString(info[i]);
    text() += " /Producer (Lumetra PDF kit) >>\nendobj\n";

    for (std::size_t i = 0; i < pageCount; ++i) {
        Page& page = *pages[i];
        beginObject(pageObject(i));
        text() += "<< /Type /Page /Parent 2 0 R /MediaBox [ ";
        appendNumbers(text(), {page.mediaBox[0], page.mediaBox[1], page.mediaBox[2],
                               page.mediaBox[3]});
        text() += "] /CropBox [ ";
        appendNumbers(text(), {page.cropBox[0], page.cropBox[1], page.cropBox[2],
                               page.cropBox[3]});
        text() += "]";
        if (page.rotation != 0)
            text() += " /Rotate " + std::to_string(page.rotation);
        text() += " /Resources << /ProcSet [ /PDF ] >> /Contents " +
                  std::to_string(pageObject(i) + 1) + " 0 R >>\nendobj\n";

        beginObject(pageObject(i) + 1);
        text() += "<< /Length " + std::to_string(page.length);
        if (page.compressed)
            text() += " /Filter /FlateDecode";
        text() += " >>\nstream\n";
        // The stream's blocks become pieces of the file as they are.
        written += text().size();
        for (std::string& block : page.blocks) {
            written += block.size();
            file.push_back(std::move(block));
        }
        file.emplace_back("\nendstream\nendobj\n");
    }
    pages.clear();

    const std::size_t xref = written + text().size();
    text() += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        text() += entry;
    }
    text() += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
              " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

bool CPDFdoc::save(const char* fileName)
{
    finalize();
    if (!fileName)
        return false;
    FILE* out = std::fopen(fileName, "wb");
    if (!out)
        return false;
    bool written = true;
    for (const std::string& piece : file)
        written = written && std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
    const bool closed = std::fclose(out) == 0;
    return written && closed;
}
