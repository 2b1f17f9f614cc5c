#pragma once
// Inline forms of the SbVec3f operations that Coin keeps out of line (cross product, length), for
// the inner loops of the stroke tracing.
#include <Inventor/SbVec3f.h>

#include <cmath>

namespace vec3 {

inline SbVec3f cross(const SbVec3f& a, const SbVec3f& b)
{
    return SbVec3f(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}

inline float length(const SbVec3f& v)
{
    return std::sqrt(v.dot(v));
}

// v of unit length, or the zero vector for a zero v.
inline SbVec3f normalized(const SbVec3f& v)
{
    const float l = length(v);
    return l > 0.0f ? v / l : SbVec3f(0.0f, 0.0f, 0.0f);
}

} // namespace vec3
