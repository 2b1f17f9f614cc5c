#pragma once
// One point of the line output's collected polylines: page x and y in inches from the lower-left
// corner of the page, and z (always 0); with the few vector operations the steganographic
// encoders need.
#include <cmath>
#include <vector>

struct PagePoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

typedef std::vector<PagePoint> PagePolyline;

inline PagePoint operator+(const PagePoint& a, const PagePoint& b)
{
    return PagePoint{a.x + b.x, a.y + b.y, a.z + b.z};
}

inline PagePoint operator-(const PagePoint& a, const PagePoint& b)
{
    return PagePoint{a.x - b.x, a.y - b.y, a.z - b.z};
}

inline PagePoint operator*(const PagePoint& a, float s)
{
    return PagePoint{a.x * s, a.y * s, a.z * s};
}

// Length of b - a over all three components; 0 when the squared length is not above 0.
inline double pointDistance(const PagePoint& a, const PagePoint& b)
{
    const PagePoint d = b - a;
    const double squared = d.x * d.x + d.y * d.y + d.z * d.z;
    return squared > 0.0 ? std::sqrt(squared) : 0.0;
}

// v scaled to unit length; a zero vector stays zero.
inline PagePoint pointNormalize(const PagePoint& v)
{
    const double length = pointDistance(PagePoint(), v);
    if (length <= 0.0)
        return PagePoint();
    return PagePoint{v.x / length, v.y / length, v.z / length};
}

// The point at distance d from p toward q: p + (q - p) * d / |q - p|.  p itself when the two
// coincide, since there is no direction to go.
inline PagePoint pointToward(const PagePoint& p, const PagePoint& q, double d)
{
    const double length = pointDistance(p, q);
    if (length <= 0.0)
        return p;
    const double t = d / length;
    const PagePoint v = q - p;
    return PagePoint{p.x + v.x * t, p.y + v.y * t, p.z + v.z * t};
}
