/*
 * Normalizes in place, multiplying each component by the reciprocal square root of the squared
 * length.
 */
#include "normalizeVector.h"

#include <cmath>

float* normalizeVector(float v[3])
{
    const float d = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (d <= 0.0f || std::fabs(d - 1.0f) <= 1e-6f)
        return v;
    const float s = 1.0f / std::sqrt(d);
    v[0] *= s;
    v[1] *= s;
    v[2] *= s;
    return v;
}
