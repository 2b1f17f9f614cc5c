#pragma once
// Lazily read copy of the depth buffer around a set of projected points, and the visibility tests
// of the silhouette node's self-drawing mode: a 3 x 3 neighbourhood depth test per point, and a
// sampled test with bisection along an edge.  The hidden-line remover reads its depths through
// the 3 x 3 block maximum, with tiles of its own size, and applies its own rules.
//
// Depth values are read from OpenGL in square tiles (16 x 16 unless the constructor is given
// another size), only where a test needs them and only inside the region set by setRegion; a tile
// is read at most once per region.  Positions are GL window pixels.  The caller makes a GL
// context current, selects the read buffer and sets the pack state (alignment 4, no row length or
// skips) before testing.
#include <vector>

class DepthTileCache {
public:
    // A projected edge end: whole-pixel window position (taken by floor, so a point left of or
    // below the viewport stays outside it), window depth and its own visibility.
    struct End {
        double x, y;
        float z;
        bool visible;
    };

    explicit DepthTileCache(int tileSize = 16);

    int tileSize() const { return tile; }

    // The current GL viewport; the cache array is sized from it.
    void setViewport(int x0, int y0, int width, int height);
    // The bounds of the projected points.  Adds one pixel on every side, limits the region to the
    // viewport, and marks every cached depth unread.
    void setRegion(int minX, int maxX, int minY, int maxY);

    // Visible when the point lies in the viewport and some depth of its 3 x 3 neighbourhood
    // (pixels outside the viewport do not count) is at or behind z.
    bool pointVisible(double x, double y, float z);

    // The largest depth of the 3 x 3 block of pixels around (x, y), tiles read as needed; pixels
    // outside the region (and those that glReadPixels cannot read) count as 0.
    float blockMaxDepth(int x, int y);

    // Samples the segment a -> b every maximalError pixels (len is its length in pixels) and
    // refines each change of visibility by bisection.  A step below a quarter pixel (or not a
    // number) is raised to a quarter pixel; samples outside the viewport are hidden untested.
    // Appends the visible pieces to intervals as increasing (start, end) parameter pairs in [0, 1];
    // returns whether some part is visible.
    bool segmentTest(const End& a, const End& b, double len, double maximalError,
                     std::vector<float>& intervals);

    int regionMinX() const { return minX; }
    int regionMaxX() const { return maxX; }
    int regionMinY() const { return minY; }
    int regionMaxY() const { return maxY; }
    // Number of tiles read from OpenGL since the last setRegion.
    int tileReads() const { return reads; }

private:
    double bisect(const End& a, const End& b, double t0, double t1, bool startVisible);
    bool sampleVisible(const End& a, const End& b, double t);
    void readTile(int x, int y);
    bool insideViewport(int x, int y) const { return x >= vx0 && x < vx1 && y >= vy0 && y < vy1; }

    // Depth at cache position (cx, cy), which holds pixel (x, y); noDepth outside the cache.
    float cellDepth(int cx, int cy, int x, int y);

    // Side of a square tile, in pixels.
    int tile;
    // Viewport bounds: x0, x0 + width, y0, y0 + height.
    int vx0 = 0, vx1 = 0, vy0 = 0, vy1 = 0;
    // Region and its cache size; cache position (cx, cy) holds pixel (minX + cx - 1, minY + cy - 1).
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    int tilesWidth = 0, tilesHeight = 0;
    // Row stride and row count of the cache: one tile wider and higher than the region rounded up
    // to whole tiles (tilesWidth x tilesHeight), so a tile read at the region's right or top
    // border stays on its own positions.
    int stride = 0, rows = 0;
    std::vector<float> cache;
    std::vector<float> tileBuffer;
    int reads = 0;
};
