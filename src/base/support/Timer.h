#pragma once
// Millisecond clock from the performance counter; only differences of its values are meaningful.

// Counter ticks per millisecond, read once before main.
extern double ticksPerMs;

// Milliseconds since an arbitrary origin.
double currentTimeMs();
