/*
 * Turns an arc's span and radius, or a disc's radius, into a bounded count of straight pieces;
 * non-finite spans and radii count as zero.
 */
#include "base/outline/ArcSubdivision.h"

#include <algorithm>
#include <cmath>

namespace {

const double pi = 3.14159265358979323846;

double usableLength(float maxLength)
{
    return std::isfinite(maxLength) && maxLength > ArcSubdivision::minLength
               ? double(maxLength)
               : double(ArcSubdivision::minLength);
}

int bounded(double count)
{
    // This also turns a NaN count into 0, and the min keeps the int conversion in range.
    if (!(count > 0.0))
        return 0;
    return int(std::min(count, double(ArcSubdivision::maxSegments)));
}

} // namespace

int ArcSubdivision::arcSegments(float span, float radius, float maxLength)
{
    const double a = std::isfinite(span) ? std::fabs(double(span)) : 0.0;
    const double r = std::isfinite(radius) ? std::fabs(double(radius)) : 0.0;
    // The 1e-6 slack keeps a quarter turn that float rounding pushes just above pi/2 at one piece,
    // not two.
    const double byTurn = std::ceil(a * 2.0 / pi - 1e-6);
    const double byLength = std::ceil(a * r / usableLength(maxLength));
    return bounded(std::max(byTurn, byLength));
}

int ArcSubdivision::discCorners(float radius, float maxLength)
{
    const double r = std::isfinite(radius) ? std::fabs(double(radius)) : 0.0;
    return std::max(5, bounded(std::ceil(2.0 * pi * r / usableLength(maxLength))));
}
