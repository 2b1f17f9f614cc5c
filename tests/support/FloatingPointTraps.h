#pragma once
// Floating-point faults (divide by zero, invalid operation, overflow) stop the test binary with
// SIGFPE, so a NaN or an infinity fails a test instead of passing unseen.
//
// Code we cannot change may compute such values on purpose: Mesa's software rasteriser raises
// them while it compiles and runs its shaders, at unpredictable draws, and the L-BFGS-B solver's
// timing code on a busy machine.  A fault whose instruction lies in the GL driver or the solver
// (or in code generated at run time, which belongs to no loaded module) is let through: the traps stay masked until they are armed again, which every
// test start and every render of the test harness does.  A fault anywhere else, our code, Coin
// or Qt included, stops the binary.  A FloatingPointTrapsMasked around a call turns the traps off
// for its lifetime only.

// Turns the traps on for the calling thread and installs the driver filter (every test main
// calls it first); calling it again re-arms traps that a driver fault masked.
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
