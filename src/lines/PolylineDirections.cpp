#include "lines/PolylineDirections.h"

#include <cmath>

namespace {

// A sum of two unit vectors this short is a hairpin: what is left is rounding, not a direction.
const float vanishingSum = 1e-6f;

bool isZero(const SbVec2f& v)
{
    return v[0] == 0.0f && v[1] == 0.0f;
}

} // namespace

SbVec2f unitDirection(const SbVec2f& v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    return length > 0.0f ? SbVec2f(v[0] / length, v[1] / length) : SbVec2f(0.0f, 0.0f);
}

void polylineDirections(const SbVec2f* points, int32_t count, SbVec2f* out)
{
    const SbVec2f none(0.0f, 1.0f);
    if (count <= 0)
        return;
    if (count == 1) {
        out[0] = none;
        return;
    }

    // Forward: the nearest non-zero difference before each vertex (its incoming side), held in
    // out until the backward pass replaces it.
    SbVec2f incoming(0.0f, 0.0f);
    out[0] = incoming;
    for (int32_t j = 1; j < count; ++j) {
        const SbVec2f d = points[j] - points[j - 1];
        if (!isZero(d))
            incoming = d;
        out[j] = incoming;
    }

    // Backward: the nearest non-zero difference from each vertex on (its outgoing side), and the
    // direction from both sides.
    out[count - 1] = isZero(out[count - 1]) ? none : out[count - 1];
    SbVec2f outgoing(0.0f, 0.0f);
    for (int32_t j = count - 2; j >= 0; --j) {
        const SbVec2f d = points[j + 1] - points[j];
        if (!isZero(d))
            outgoing = d;
        if (j == 0) {
            out[0] = isZero(outgoing) ? none : outgoing;
            break;
        }
        const SbVec2f in = unitDirection(out[j]);
        const SbVec2f sum = in + unitDirection(outgoing);
        if (sum.length() > vanishingSum)
            out[j] = sum;
        else if (!isZero(in))
            out[j] = in; // a hairpin: the incoming side's direction
        else
            out[j] = none;
    }
}
