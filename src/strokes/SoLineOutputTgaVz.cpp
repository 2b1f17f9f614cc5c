/*
  SoLineOutputTgaVz: the stroke picture as an anti-aliased grey TGA image.

  FILE FORMAT/DEFAULTS:
    SoLineOutputTgaVz {
        modifyMethod PIXEL_BASED
    }

  modifyMethod: inherited, not used.  Not fields: fileName, writeRequested (see SoLineOutputVz).

  The image is the window's size, white (255) with the strokes in black: window point (x, y),
  origin at its centre and y up, is pixel column width / 2 + x, row height / 2 - y (rows from
  the top).  Dots are polygons of an odd number of corners (at least 5, edges at most 3 pixels).
  Coverage c darkens a pixel p to p + ((128 - (c + 1) p) >> 8); full coverage makes it 0.  The
  file is the 18-byte header (type 3, 8 bits, top row first) and the pixels, nothing else.  A
  file that cannot be opened, written or closed prints "couldn't write TGA!".
*/
#include "strokes/SoLineOutputTgaVz.h"

#include "base/outline/ArcSubdivision.h"
#include "base/support/Warning.h"
#include "strokes/ContourElementVz.h"

#include <libart_lgpl/art_svp.h>
#include <libart_lgpl/art_svp_intersect.h>
#include <libart_lgpl/art_svp_vpath.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const double twoPi = 6.28318530717958647692;

// The longest edge of a dot polygon in pixels.
const float dotEdge = 3.0f;

// v / 256 rounded towards minus infinity.
inline int floorShift8(int v)
{
    return v >= 0 ? v >> 8 : -((-v + 255) >> 8);
}

// Blends a run of pixels with one coverage value.
inline void blendRun(std::uint8_t* row, int from, int to, int cov)
{
    if (to <= from || cov <= 0)
        return;
    if (cov >= 255) {
        std::memset(row + from, 0, std::size_t(to - from));
        return;
    }
    for (int x = from; x < to; ++x) {
        const int p = row[x];
        row[x] = std::uint8_t(p + floorShift8(128 - (cov + 1) * p));
    }
}

} // namespace

SO_NODE_SOURCE(SoLineOutputTgaVz);

void SoLineOutputTgaVz::initClass()
{
    LUMETRA_LINE_NODE_INIT_CLASS(SoLineOutputTgaVz, SoLineOutputVz,
                                 &SoLineOutputTgaVz::createInstance);
}

SoLineOutputTgaVz::SoLineOutputTgaVz()
{
    SO_NODE_CONSTRUCTOR(SoLineOutputTgaVz);
}

SoLineOutputTgaVz::~SoLineOutputTgaVz() {}

void SoLineOutputTgaVz::begin(int w, int h)
{
    width = std::max(w, 0);
    height = std::max(h, 0);
    centreX = 0.5f * float(width);
    centreY = 0.5f * float(height);
    const std::size_t size = std::size_t(width) * std::size_t(height);
    canvas.reset(new std::uint8_t[size]);
    std::memset(canvas.get(), 255, size);
}

void SoLineOutputTgaVz::fillContour()
{
    if (!contourHead)
        return;
    if (!canvas) {
        discardContour();
        return;
    }
    std::vector<ArtVpath> path;
    for (ContourElementVz* e = contourHead; e;)
        e = e->emitVpath(path);
    contourHead = contourTail = nullptr;
    if (path.empty())
        return;
    path[0].code = ART_MOVETO;
    for (ArtVpath& p : path) {
        p.x = double(centreX) + p.x;
        p.y = double(centreY) - p.y;
    }
    path.push_back({ART_LINETO, path[0].x, path[0].y});
    path.push_back({ART_END, 0.0, 0.0});
    renderVpath(path);
}

void SoLineOutputTgaVz::fillCircle(const SbVec2f& c, float r)
{
    if (!canvas)
        return;
    int n = ArcSubdivision::discCorners(r, dotEdge);
    if (n % 2 == 0)
        ++n;
    std::vector<ArtVpath> path(std::size_t(n) + 2);
    for (int i = 0; i <= n; ++i) {
        const double a = double(i) * twoPi / double(n);
        path[std::size_t(i)] = {i == 0 ? ART_MOVETO : ART_LINETO,
                                double(centreX) + double(c[0]) + double(r) * std::cos(a),
                                double(centreY) - (double(c[1]) + double(r) * std::sin(a))};
    }
    path[std::size_t(n) + 1] = {ART_END, 0.0, 0.0};
    renderVpath(path);
}

void SoLineOutputTgaVz::renderVpath(const std::vector<ArtVpath>& path)
{
    if (!canvas || path.size() < 2)
        return;
    // Only the path's bounding box needs rasterising: the coverage elsewhere is 0.
    double minX = path[0].x, maxX = path[0].x, minY = path[0].y, maxY = path[0].y;
    for (const ArtVpath& p : path) {
        if (p.code == ART_END)
            break;
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int x0 = int(std::max(0.0, std::floor(minX)));
    const int y0 = int(std::max(0.0, std::floor(minY)));
    const int x1 = int(std::min(double(width), std::ceil(maxX) + 1.0));
    const int y1 = int(std::min(double(height), std::ceil(maxY) + 1.0));
    if (x0 >= x1 || y0 >= y1)
        return;

    ArtSVP* sorted = art_svp_from_vpath(const_cast<ArtVpath*>(path.data()));
    // Self-crossings resolved and the nonzero area kept in one sweep.
    ArtSvpWriter* writer = art_svp_writer_rewind_new(ART_WIND_RULE_NONZERO);
    art_svp_intersector(sorted, writer);
    ArtSVP* filled = art_svp_writer_rewind_reap(writer);
    art_svp_free(sorted);

    SpanState span{canvas.get() + std::size_t(y0) * std::size_t(width) + std::size_t(x0), width,
                   x0, x1};
    art_svp_render_aa(filled, x0, y0, x1, y1, &SoLineOutputTgaVz::spanCallback, &span);
    art_svp_free(filled);
}

void SoLineOutputTgaVz::spanCallback(void* data, int, int start, ArtSVPRenderAAStep* steps,
                                     int n)
{
    SpanState& s = *static_cast<SpanState*>(data);
    std::uint8_t* row = s.row - s.x0; // addressed by canvas column
    int coverage = start;
    int from = s.x0;
    for (int k = 0; k < n; ++k) {
        const int to = std::clamp(steps[k].x, s.x0, s.x1);
        blendRun(row, from, to, coverage >> 16);
        coverage += steps[k].delta;
        from = std::max(from, to);
    }
    blendRun(row, from, s.x1, coverage >> 16);
    s.row += s.stride;
}

void SoLineOutputTgaVz::header(int w, int h, std::uint8_t bytes[18])
{
    std::memset(bytes, 0, 18);
    bytes[2] = 3; // uncompressed grey
    bytes[12] = std::uint8_t(w & 0xff);
    bytes[13] = std::uint8_t((w >> 8) & 0xff);
    bytes[14] = std::uint8_t(h & 0xff);
    bytes[15] = std::uint8_t((h >> 8) & 0xff);
    bytes[16] = 8;    // bits per pixel
    bytes[17] = 0x20; // first row is the top row
}

void SoLineOutputTgaVz::end()
{
    const std::string name = fileName.getValue().getString();
    written = false;
    if (FILE* out = std::fopen(name.c_str(), "wb")) {
        std::uint8_t head[18];
        header(width, height, head);
        const std::size_t size = std::size_t(width) * std::size_t(height);
        written = std::fwrite(head, 1, 18, out) == 18;
        if (written && size > 0 && canvas)
            written = std::fwrite(canvas.get(), 1, size, out) == size;
        written = std::fclose(out) == 0 && written;
    }
    if (!written)
        warn(nullptr, "couldn't write TGA!");
    canvas.reset();
}
