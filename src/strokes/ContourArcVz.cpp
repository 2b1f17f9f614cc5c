/*
 * Emits a pooled arc element, either as line-to points for the rasteriser or as the PDF kit's arc
 * in degrees, then returns it to its pool and hands back the next element.
 */
#include "strokes/ContourArcVz.h"

#include "base/outline/ArcSubdivision.h"
#include "kits/cpdflib.h"

#include <cmath>

MemoryPool<ContourArcVz> ContourArcVz::pool("ContourArcVz::pool");

namespace {

const double radiansToDegrees = 180.0 / 3.14159265358979323846;

// The longest piece of an arc polygon in pixels.
const float pieceLength = 3.0f;

} // namespace

ContourElementVz* ContourArcVz::emitVpath(std::vector<ArtVpath>& path)
{
    const int n = ArcSubdivision::arcSegments(std::fabs(angle1 - angle0), radius, pieceLength);
    for (int i = 0; i <= n; ++i) {
        // n pieces need n + 1 points, both ends included; with n of 0 only the start point at
        // angle0 is emitted.
        const float t = n > 0 ? float(i) / float(n) : 0.0f;
        const float a = (1.0f - t) * angle0 + t * angle1;
        path.push_back({ART_LINETO, double(cx + radius * std::cos(a)),
                        double(cy + radius * std::sin(a))});
    }
    return discard();
}

ContourElementVz* ContourArcVz::emitPdf(CPDFdoc* pdf, bool first)
{
    cpdf_rawArc(pdf, cx, cy, radius, float(angle0 * radiansToDegrees),
                float(angle1 * radiansToDegrees), first ? 1 : 0);
    return discard();
}

ContourElementVz* ContourArcVz::discard()
{
    // Read before release, as the element no longer belongs to this contour afterwards.
    ContourElementVz* following = next;
    pool.release(this);
    return following;
}
