#include "render/KeyFrame.h"

#include <cmath>

double cycleFraction(double elapsed, double interval)
{
    if (!(interval > 0.0))
        return 0.0;
    const double x = elapsed / interval;
    return x - std::trunc(x);
}

KeyFrame findKeyFrame(const float* keys, int n, double u)
{
    KeyFrame frame;
    if (n <= 1 || double(keys[0]) >= u)
        return frame;
    // The key before the first key time greater than u (n when there is none).
    int first = 0;
    while (first < n && !(double(keys[first]) > u))
        ++first;
    frame.index = first - 1;
    if (frame.index >= n - 1) {
        frame.index = n - 1;
        return frame;
    }
    // keys[index] <= u < keys[index + 1], so the span is positive.
    const double k0 = keys[frame.index], k1 = keys[frame.index + 1];
    frame.weight = float((u - k0) / (k1 - k0));
    return frame;
}
