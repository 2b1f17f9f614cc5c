/*
 * Each pass compares against the stored bytes until the first difference and then overwrites them,
 * so one buffer always holds the latest pass.
 */
#include "base/support/InputSignature.h"

#include <cstring>

void InputSignature::begin()
{
    cursor = 0;
    differs = !stored;
}

void InputSignature::add(const void* data, std::size_t n)
{
    if (n == 0)
        return;
    if (!differs && cursor + n <= bytes.size() && std::memcmp(&bytes[cursor], data, n) == 0) {
        cursor += n;
        return;
    }
    // From the first difference on, the pass overwrites the stored bytes.
    differs = true;
    if (bytes.size() < cursor + n)
        bytes.resize(cursor + n);
    std::memcpy(&bytes[cursor], data, n);
    cursor += n;
}

bool InputSignature::end()
{
    // A pass shorter than the stored one differs even when it matches a prefix, and trimming makes
    // it the stored pass.
    if (cursor != bytes.size()) {
        differs = true;
        bytes.resize(cursor);
    }
    stored = true;
    return differs;
}

void InputSignature::clear()
{
    bytes.clear();
    cursor = 0;
    stored = false;
    differs = true;
}
