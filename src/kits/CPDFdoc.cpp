#include "kits/CPDFdoc.h"

#include "base/support/Warning.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const double pi = 3.14159265358979323846;

// Coordinates beyond this magnitude are clamped: far off any page, and still plain PDF numbers.
const double numberLimit = 1.0e9;

// US Letter, for a page whose box text cannot be read.
const double defaultBox[4] = {0, 0, 612, 792};

// A PDF number in the C numeric format (to_chars ignores the locale), up to four decimals, no
// trailing zeros; non-finite values become 0.
void appendNumber(std::string& out, double v)
{
    if (!std::isfinite(v))
        v = 0.0;
    v = std::clamp(v, -numberLimit, numberLimit);
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 4);
    char* end = result.ptr;
    char* dot = std::find(buffer, end, '.');
    if (dot != end) {
        while (end > dot + 1 && end[-1] == '0')
            --end;
        if (end == dot + 1)
            end = dot;
    }
    std::string number(buffer, end);
    if (number == "-0")
        number = "0";
    out += number;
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

std::string deflate(const std::string& data, bool& ok)
{
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    ok = compress2(reinterpret_cast<Bytef*>(&out[0]), &size,
                   reinterpret_cast<const Bytef*>(data.data()), data.size(),
                   Z_DEFAULT_COMPRESSION) == Z_OK;
    out.resize(ok ? size : 0);
    return out;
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

bool CPDFdoc::startPage(int rotation, const char* mediaBox, const char* cropBox)
{
    if (done)
        return false;
    endPath();
    Page page;
    bool ok = true;
    if (!parseBox(mediaBox, page.mediaBox)) {
        warn("cpdf_pageInit", "unusable media box \"%s\", using 0 0 612 792",
             mediaBox ? mediaBox : "");
        std::copy(defaultBox, defaultBox + 4, page.mediaBox);
        ok = false;
    }
    if (!parseBox(cropBox, page.cropBox)) {
        warn("cpdf_pageInit", "unusable crop box \"%s\", using the media box",
             cropBox ? cropBox : "");
        std::copy(page.mediaBox, page.mediaBox + 4, page.cropBox);
        ok = false;
    }
    if (rotation % 90 != 0) {
        warn("cpdf_pageInit", "rotation %d is not a multiple of 90, using 0", rotation);
        rotation = 0;
        ok = false;
    }
    page.rotation = ((rotation % 360) + 360) % 360;
    pages.push_back(std::move(page));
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
    content() += std::to_string(join) + " j\n";
}

void CPDFdoc::setLineCap(int cap)
{
    if (!drawing())
        return;
    if (cap < 0 || cap > 2) {
        warn("cpdf_setlinecap", "line cap %d is not 0, 1 or 2; ignored", cap);
        return;
    }
    content() += std::to_string(cap) + " J\n";
}

void CPDFdoc::setLineWidth(double width)
{
    if (!drawing())
        return;
    appendNumber(content(), std::max(width, 0.0));
    content() += " w\n";
}

void CPDFdoc::setStrokeRgb(double red, double green, double blue)
{
    if (!drawing())
        return;
    appendNumbers(content(), {std::clamp(red, 0.0, 1.0), std::clamp(green, 0.0, 1.0),
                              std::clamp(blue, 0.0, 1.0)});
    content() += "RG\n";
}

void CPDFdoc::setFillGray(double gray)
{
    if (!drawing())
        return;
    appendNumber(content(), std::clamp(gray, 0.0, 1.0));
    content() += " g\n";
}

void CPDFdoc::concat(const Matrix& m)
{
    if (!drawing())
        return;
    if (!path.empty()) {
        // The stream may not carry the matrix before the paint: map the path's later points
        // ourselves and write the matrix after it.
        pending = m.then(pending);
        havePending = true;
        return;
    }
    appendNumbers(content(), {m.a, m.b, m.c, m.d, m.e, m.f});
    content() += "cm\n";
}

void CPDFdoc::pathPoint(double x, double y)
{
    double px = x, py = y;
    if (havePending)
        pending.apply(x, y, px, py);
    appendNumbers(path, {px, py});
}

void CPDFdoc::pathCurve(double x1, double y1, double x2, double y2, double x3, double y3)
{
    pathPoint(x1, y1);
    pathPoint(x2, y2);
    pathPoint(x3, y3);
    path += "c\n";
}

void CPDFdoc::moveTo(double x, double y)
{
    if (!drawing())
        return;
    pathPoint(x, y);
    path += "m\n";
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
    path += "l\n";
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
    const double k = 4.0 / 3.0 * std::tan(delta / 4.0) * r;
    double angle = a0;
    for (int i = 0; i < pieces; ++i) {
        const double next = a0 + sweep * (i + 1) / pieces;
        const double c0 = std::cos(angle), s0 = std::sin(angle);
        const double c1 = std::cos(next), s1 = std::sin(next);
        pathCurve(cx + r * c0 - k * s0, cy + r * s0 + k * c0, cx + r * c1 + k * s1,
                  cy + r * s1 - k * c1, cx + r * c1, cy + r * s1);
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
    path += "h\n";
}

void CPDFdoc::paint(const char* op)
{
    if (!drawing())
        return;
    if (!path.empty()) {
        content() += path;
        content() += op;
        content() += '\n';
    }
    endPath();
}

void CPDFdoc::endPath()
{
    path.clear();
    currentPoint = false;
    if (havePending && !pages.empty()) {
        appendNumbers(content(), {pending.a, pending.b, pending.c, pending.d, pending.e,
                                  pending.f});
        content() += "cm\n";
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
    // An unpainted path is discarded.
    if (!pages.empty())
        endPath();
    done = true;
    if (pages.empty()) {
        Page page;
        std::copy(defaultBox, defaultBox + 4, page.mediaBox);
        std::copy(defaultBox, defaultBox + 4, page.cropBox);
        pages.push_back(page);
    }

    // Objects: 1 catalogue, 2 page tree, 3 information, then a page and its content per page.
    std::vector<std::size_t> offsets;
    file = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    auto beginObject = [&](std::size_t number) {
        offsets.resize(std::max(offsets.size(), number));
        offsets[number - 1] = file.size();
        file += std::to_string(number) + " 0 obj\n";
    };
    const std::size_t pageCount = pages.size();
    auto pageObject = [](std::size_t i) { return 4 + 2 * i; };

    beginObject(1);
    file += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    beginObject(2);
    file += "<< /Type /Pages /Kids [";
    for (std::size_t i = 0; i < pageCount; ++i)
        file += " " + std::to_string(pageObject(i)) + " 0 R";
    file += " ] /Count " + std::to_string(pageCount) + " >>\nendobj\n";
    beginObject(3);
    static const char* const infoKeys[INFO_ENTRIES] = {"/Creator", "/Title", "/Subject",
                                                       "/Keywords"};
    file += "<<";
    for (int i = 0; i < INFO_ENTRIES; ++i)
        if (infoSet[i])
            file += std::string(" ") + infoKeys[i] + " " + literalString(info[i]);
    file += " /Producer (Lumetra PDF kit) >>\nendobj\n";

    for (std::size_t i = 0; i < pageCount; ++i) {
        const Page& page = pages[i];
        beginObject(pageObject(i));
        file += "<< /Type /Page /Parent 2 0 R /MediaBox [ ";
        appendNumbers(file, {page.mediaBox[0], page.mediaBox[1], page.mediaBox[2],
                             page.mediaBox[3]});
        file += "] /CropBox [ ";
        appendNumbers(file, {page.cropBox[0], page.cropBox[1], page.cropBox[2],
                             page.cropBox[3]});
        file += "]";
        if (page.rotation != 0)
            file += " /Rotate " + std::to_string(page.rotation);
        file += " /Resources << /ProcSet [ /PDF ] >> /Contents " +
                std::to_string(pageObject(i) + 1) + " 0 R >>\nendobj\n";

        beginObject(pageObject(i) + 1);
        bool compressed = false;
        std::string stream;
        if (compression)
            stream = deflate(page.content, compressed);
        if (!compressed)
            stream = page.content;
        file += "<< /Length " + std::to_string(stream.size());
        if (compressed)
            file += " /Filter /FlateDecode";
        file += " >>\nstream\n";
        file += stream;
        file += "\nendstream\nendobj\n";
    }

    const std::size_t xref = file.size();
    file += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        file += entry;
    }
    file += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
            " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    pages.clear();
    pages.shrink_to_fit();
}

bool CPDFdoc::save(const char* fileName)
{
    finalize();
    if (!fileName)
        return false;
    FILE* out = std::fopen(fileName, "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    const bool closed = std::fclose(out) == 0;
    return written && closed;
}
