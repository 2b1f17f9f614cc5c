#include "lines/DepthTileCache.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Marks a cached depth that has not been read yet.
const float unread = -1.0f;
// Stands for pixels that glReadPixels leaves untouched (outside the window): never at or behind a
// point in front of the near plane.
const float noDepth = 0.0f;
// Bisection halves the pixel error at each step; this bounds it for any input.
const int maxBisectionSteps = 64;
const double minStep = 1.0 / double(1 << 26);
// Samples land on whole pixels; a finer step than this adds nothing.
const double minPixelStep = 0.25;

} // namespace

DepthTileCache::DepthTileCache(int tileSize) : tile(std::max(tileSize, 1)) {}

void DepthTileCache::setViewport(int x0, int y0, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    vx0 = x0;
    vx1 = x0 + width;
    vy0 = y0;
    vy1 = y0 + height;
    // The largest region with its border cells, rounded up to whole tiles plus one tile.
    const size_t capacity = size_t(width + 2 * tile + 2) * size_t(height + 2 * tile + 2);
    if (cache.size() != capacity)
        cache.assign(capacity, unread);
}

void DepthTileCache::setRegion(int loX, int hiX, int loY, int hiY)
{
    minX = std::max(loX - 1, vx0);
    maxX = std::min(hiX + 1, vx1);
    minY = std::max(loY - 1, vy0);
    maxY = std::min(hiY + 1, vy1);
    if (maxX < minX)
        maxX = minX;
    if (maxY < minY)
        maxY = minY;
    tilesWidth = ((maxX - minX) / tile + 1) * tile;
    tilesHeight = ((maxY - minY) / tile + 1) * tile;
    stride = tilesWidth + tile;
    rows = tilesHeight + tile;
    const size_t used = size_t(stride) * size_t(rows);
    if (cache.size() < used) // cannot happen while the region lies in the viewport
        cache.resize(used);
    std::fill(cache.begin(), cache.begin() + used, unread);
    reads = 0;
}

void DepthTileCache::readTile(int x, int y)
{
    const int cx = x - minX + 1, cy = y - minY + 1;
    if (cx < 0 || cy < 0 || cx >= stride || cy >= rows)
        return;
    const int tx = cx / tile * tile, ty = cy / tile * tile;
    if (tileBuffer.empty())
        tileBuffer.resize(size_t(tile) * tile);
    // Pixels outside the window are left untouched by the read: they keep noDepth.
    std::fill(tileBuffer.begin(), tileBuffer.end(), noDepth);
    glReadPixels(minX + tx - 1, minY + ty - 1, tile, tile, GL_DEPTH_COMPONENT, GL_FLOAT,
                 tileBuffer.data());
    ++reads;
    const int columns = std::min(tile, stride - tx);
    for (int row = 0; row < tile && ty + row < rows; ++row)
        std::copy(tileBuffer.begin() + size_t(row) * tile,
                  tileBuffer.begin() + size_t(row) * tile + columns,
                  cache.begin() + size_t(ty + row) * stride + tx);
}

bool DepthTileCache::pointVisible(double xd, double yd, float z)
{
    if (!(xd >= vx0 && xd < vx1 && yd >= vy0 && yd < vy1)) // also false for NaN
        return false;
    const int x = static_cast<int>(xd), y = static_cast<int>(yd);
    bool visible = false;
    for (int py = y - 1; py <= y + 1; ++py)
        for (int px = x - 1; px <= x + 1; ++px) {
            if (!insideViewport(px, py))
                continue;
            const int cx = px - minX + 1, cy = py - minY + 1;
            if (cx < 0 || cy < 0 || cx >= stride || cy >= rows)
                continue; // outside the region: not part of this test
            float* depth = &cache[size_t(cy) * stride + cx];
            if (*depth < 0.0f)
                readTile(px, py);
            if (*depth >= z)
                visible = true;
        }
    return visible;
}

float DepthTileCache::cellDepth(int cx, int cy, int x, int y)
{
    if (cx < 0 || cy < 0 || cx >= stride || cy >= rows)
        return noDepth;
    float* depth = &cache[size_t(cy) * stride + cx];
    if (*depth < 0.0f)
        readTile(x, y);
    return *depth;
}

float DepthTileCache::blockMaxDepth(int x, int y)
{
    const int cx = x - minX + 1, cy = y - minY + 1;
    if (cx >= 1 && cy >= 1 && cx + 1 < stride && cy + 1 < rows) {
        // The block spans at most four tiles, each holding one of its corners: read the corners'
        // tiles first, then the nine cells are all there.
        const float* r0 = &cache[size_t(cy - 1) * stride + cx - 1];
        const float* r1 = r0 + stride;
        const float* r2 = r1 + stride;
        if (r0[0] < 0.0f)
            readTile(x - 1, y - 1);
        if (r0[2] < 0.0f)
            readTile(x + 1, y - 1);
        if (r2[0] < 0.0f)
            readTile(x - 1, y + 1);
        if (r2[2] < 0.0f)
            readTile(x + 1, y + 1);
        return std::max({r0[0], r0[1], r0[2], r1[0], r1[1], r1[2], r2[0], r2[1], r2[2]});
    }
    float m = noDepth;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            m = std::max(m, cellDepth(cx + dx, cy + dy, x + dx, y + dy));
    return m;
}

bool DepthTileCache::sampleVisible(const End& a, const End& b, double t)
{
    const double x = std::floor(a.x + (b.x - a.x) * t);
    const double y = std::floor(a.y + (b.y - a.y) * t);
    const float z = static_cast<float>(a.z + (double(b.z) - a.z) * t);
    return pointVisible(x, y, z);
}

double DepthTileCache::bisect(const End& a, const End& b, double t0, double t1, bool startVisible)
{
    double tm = (t0 + t1) / 2;
    double ex = std::fabs(b.x - a.x) * std::fabs(t1 - t0) / 2;
    double ey = std::fabs(b.y - a.y) * std::fabs(t1 - t0) / 2;
    for (int i = 0; i < maxBisectionSteps; ++i) {
        if (sampleVisible(a, b, tm) == startVisible)
            t0 = tm;
        else
            t1 = tm;
        tm = (t0 + t1) / 2;
        ex /= 2;
        ey /= 2;
        if (ex <= 1 && ey <= 1)
            break;
    }
    return tm;
}

bool DepthTileCache::segmentTest(const End& a, const End& b, double len, double maximalError,
                                 std::vector<float>& intervals)
{
    // Every loop below is bounded: at most 2^26 sample steps, whatever len and maximalError say.
    if (std::isnan(maximalError) || maximalError < minPixelStep)
        maximalError = minPixelStep;
    // The step along the segment, computed without dividing by zero or overflowing.  A step of 1
    // takes no samples: only the ends and one bisection decide (no length, or one not longer than
    // a step).  An infinite or negative length gets the finest step.
    double step = minStep;
    if (std::isnan(len) || len == 0.0 || (len > 0.0 && maximalError >= len))
        step = 1.0;
    else if (len > 0.0 && std::isfinite(len))
        step = std::max(maximalError / len, minStep);
    bool state = a.visible;
    bool found = a.visible;
    if (a.visible)
        intervals.push_back(0.0f);

    // Samples outside the viewport are hidden without a test; [tIn, tOut] bounds the parameters
    // whose sample can lie inside it, so a hidden run outside is skipped in one jump.
    double tIn = 0.0, tOut = 1.0;
    auto clipAxis = [&](double p, double d, double lo, double hi) {
        if (d == 0.0) {
            if (p < lo || p > hi)
                tIn = 2.0;
            return;
        }
        double t0 = (lo - p) / d, t1 = (hi - p) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        tIn = std::max(tIn, t0);
        tOut = std::min(tOut, t1);
    };
    clipAxis(a.x, b.x - a.x, vx0 - 2.0, vx1 + 2.0);
    clipAxis(a.y, b.y - a.y, vy0 - 2.0, vy1 + 2.0);

    // The samples are t = k * step for k = 1, 2, ... while t < 1.
    const double kEnd = std::ceil(1.0 / step); // first k with k * step >= 1 (up to rounding)
    double k = 1.0;
    for (;; k += 1.0) {
        double t = k * step;
        if (!(t < 1.0))
            break;
        if (!state) {
            if (tIn > tOut || t > tOut) { // nothing visible can follow
                k = std::max(k, kEnd);
                while (k * step < 1.0)
                    k += 1.0;
                break;
            }
            if (t < tIn) {
                const double kIn = std::ceil(tIn / step);
                if (kIn > k) {
                    k = kIn - 1.0; // the loop's increment lands on kIn
                    continue;
                }
            }
        }
        const bool visible = sampleVisible(a, b, t);
        if (!visible && state) {
            intervals.push_back(static_cast<float>(bisect(a, b, t - step, t, true)));
            state = false;
        } else if (visible && !state) {
            intervals.push_back(static_cast<float>(bisect(a, b, t - step, t, false)));
            state = true;
        }
        if (visible)
            found = true;
    }
    const double t = k * step;
    if (state != b.visible)
        intervals.push_back(static_cast<float>(bisect(a, b, t - step, 1.0, state)));
    if (b.visible) {
        intervals.push_back(1.0f);
        return true;
    }
    return found;
}
