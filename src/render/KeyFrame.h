#pragma once
// Key-frame timing shared by the animated coordinates and the interpolator engines: where a time
// falls in a repeating cycle, and which pair of ascending key times brackets that fraction.
//
// Times stay in double precision (a real-time field holds about 1.8e9 s, which single precision
// rounds to a multiple of 128 s); only the blend weight is single precision.

// The fraction of the current cycle: x = elapsed / interval, x - trunc(x), so it repeats every
// interval seconds and is negative for a negative elapsed time.  An interval <= 0 gives 0.
double cycleFraction(double elapsed, double interval);

// The key pair for fraction u among n ascending key times: blend key `index` towards key
// index + 1 by `weight` (0 means key `index` alone).
struct KeyFrame {
    int index = 0;
    float weight = 0.0f;
};

// Below or at the first key, and with one key, gives key 0; at or after the last key gives the
// last key; otherwise the key before the first key time greater than u, weighted linearly.
// n must be at least 1.
KeyFrame findKeyFrame(const float* keys, int n, double u);
