#pragma once
// Scales v to unit length in place and returns it.  A zero vector and one whose squared length is
// already within 1e-6 of 1 are left as they are.
float* normalizeVector(float v[3]);
