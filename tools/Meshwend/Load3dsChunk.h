#pragma once
// The 3DS reader's cursor for one chunk: a 6-byte header (ushort id, uint32 length with the header
// included), then the chunk's data and its sub-chunks.
#include <cstdint>

struct Load3dsChunk {
    uint16_t id = 0;
    uint32_t length = 0;
    uint32_t consumed = 0; // bytes read or skipped so far, header and finished sub-chunks included

    uint32_t bytesLeft() const { return length - consumed; } // never wraps: consumed <= length
};
