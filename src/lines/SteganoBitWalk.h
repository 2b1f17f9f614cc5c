#pragma once
// The walk over a code string that the point-based steganographic encoders share.  The code is
// read byte by byte; each slot carries the number of the next set bit of the current byte
// (lowest first), and when the byte has no set bit left, a byte boundary.  Zero bits are not
// written.  At the string's end the walk starts again at its first byte, so the code repeats
// without end.
//
// Bytes are read as signed 8-bit values widened to int; only bits 0 to 7 are looked at, so a byte
// with the top bit set yields bit 7 and then its boundary like any other.  An empty code yields
// boundaries only and never moves past its terminating byte.
#include <string>

class SteganoBitWalk {
public:
    // The slot value of a byte boundary.
    static const int boundary = -1;

    // Copies the code up to its terminating NUL (a null pointer is an empty code).
    explicit SteganoBitWalk(const char* code);

    // The next slot, taken: a bit number from 0 to 7, or boundary.
    int slot();
    // The next slot without taking it; asking again gives the same slot until take().
    int peek();
    // Takes the slot that peek() found.
    void take();

    bool empty() const { return code.empty(); }
    // Position in the code: the byte index (0 to the code's length) and the bit index (0 to 8).
    int byteIndex() const { return byte; }
    int bitIndex() const { return bit; }

private:
    std::string code;
    int byte = 0; // the byte being walked; code.size() is the terminator
    int bit = 0;  // the lowest bit of that byte not yet looked at; 8 when it is finished
};
