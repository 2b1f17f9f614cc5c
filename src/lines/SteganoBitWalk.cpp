#include "lines/SteganoBitWalk.h"

SteganoBitWalk::SteganoBitWalk(const char* text) : code(text ? text : "") {}

int SteganoBitWalk::peek()
{
    // At the terminator the code starts over.
    if (byte >= int(code.size()))
        byte = 0;
    if (code.empty())
        return boundary;
    // The next set bit from the current one on.
    const int c = int(static_cast<signed char>(code[std::size_t(byte)]));
    while (bit < 8 && (c & (1 << bit)) == 0)
        ++bit;
    return bit < 8 ? bit : boundary;
}

void SteganoBitWalk::take()
{
    if (peek() != boundary) {
        ++bit;
        return;
    }
    // The byte is finished: the next slot looks at the following byte (an empty code stays at
    // its terminator).
    bit = 0;
    if (!code.empty())
        ++byte;
}

int SteganoBitWalk::slot()
{
    const int value = peek();
    take();
    return value;
}
