#pragma once
// Pixel checks of the line tests, which draw their lines in pure green.
#include "RenderHarness.h"

#include <Inventor/SbColor.h>
#include <Inventor/SbVec2f.h>

#include <algorithm>
#include <cmath>

// Whether the colour is the tests' line green.
inline bool isLine(const SbColor& c)
{
    return c[1] > 0.75f && c[0] < 0.25f && c[2] < 0.25f;
}

// Whether any pixel within `radius` of p shows the line colour.
inline bool lineNear(const RenderResult& r, const SbVec2f& p, int radius)
{
    const int cx = int(std::floor(p[0])), cy = int(std::floor(p[1]));
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (x >= 0 && y >= 0 && x < r.width && y < r.height && isLine(r.color(x, y)))
                return true;
    return false;
}

// Distance of p from the segment a b on screen.
inline float distanceToSegment(const SbVec2f& p, const SbVec2f& a, const SbVec2f& b)
{
    const SbVec2f d = b - a;
    float t = d.dot(p - a) / d.dot(d);
    t = std::max(0.0f, std::min(1.0f, t));
    return (a + d * t - p).length();
}
