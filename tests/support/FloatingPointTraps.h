#pragma once
// Floating-point faults (divide by zero, invalid operation, overflow) stop the test binary with
// SIGFPE, so a NaN or an infinity fails a test instead of passing unseen.
//
// Code we cannot change (GL drivers, Qt, Coin internals) may compute such values on purpose;
// a FloatingPointTrapsMasked around the call turns the traps off for its lifetime only.

// Turns the traps on for the calling thread (every test main calls it first).
void trapFloatingPointFaults();

class FloatingPointTrapsMasked {
public:
    FloatingPointTrapsMasked();  // masks the traps
    ~FloatingPointTrapsMasked(); // clears the flags raised meanwhile and restores the traps
    FloatingPointTrapsMasked(const FloatingPointTrapsMasked&) = delete;
    FloatingPointTrapsMasked& operator=(const FloatingPointTrapsMasked&) = delete;

private:
    int saved;
};
