/*
 * Evaluates the four shape measures declared in the header from k1 and k2. Three of them build the
 * ratio x = (k1 + k2) / (k2 - k1), and each first checks for the inputs where that ratio would
 * divide by zero or mean nothing, giving a fixed value there.
 */
#include "base/wingededge/ShapeIndices.h"

#include <cmath>

namespace {

const double twoOverPi = 0.6366197723675814;

} // namespace

// Example: k1 = 0 and k2 = -1 (a cylinder) give x = 1 and atan(1) = pi/4, so the result is 0.5.
double shapeIndex(double k1, double k2)
{
    if (std::fabs(k1) < 0.0001 && std::fabs(k2) < 0.0001)
        return 0.0;
    // At an umbilic the sign of k1 picks the limit: k1 = k2 = -0.5 gives 1.
    if (std::fabs(k2 - k1) < 0.0001)
        return k1 >= 0.0 ? -1.0 : 1.0;
    return twoOverPi * std::atan((k1 + k2) / (k2 - k1));
}

double modifiedShapeIndex(double k1, double k2)
{
    if (std::fabs(k2 - k1) < 1e-07)
        return 0.0;
    const double x = (k1 + k2) / (k2 - k1);
    return 2.0 * x / (1.0 + x * x);
}

double scaledModifiedShapeIndex(double k1, double k2)
{
    if (std::fabs(k2 - k1) < 1e-07)
        return 0.0;
    const double x = (k1 + k2) / (k2 - k1);
    return -2.0 * (k1 + k2) / (1.0 + x * x);
}

double foldIndex(double k1, double k2)
{
    if (std::fabs(k1) < 1e-05 && std::fabs(k2) < 1e-05)
        return 0.0;
    // At an umbilic the ratio is infinite and the factor exp(1 - |x|) vanishes.
    if (k2 == k1)
        return 0.0;
    const double x = (k1 + k2) / (k2 - k1);
    return -(k1 + k2) * std::exp(1.0 - std::fabs(x));
}
