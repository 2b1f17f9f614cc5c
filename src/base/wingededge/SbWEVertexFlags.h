#pragma once
// Bits of the winged-edge vertex record's `flags` word, by the phase that owns them.
#include <cstdint>

namespace SbWEVertexFlags {

// Sharp-edge marking and Catmull-Clark edge points: the vertex lies on a sharp edge.
constexpr std::uint32_t ON_SHARP_EDGE = 2;

// Subdivision step scratch (cleared at the end of every step, together with ON_SHARP_EDGE).
constexpr std::uint32_t SUBDIVISION_MARK = 1;
constexpr std::uint32_t UNREFINED = 16; // adaptive step: no marked face around the vertex

} // namespace SbWEVertexFlags
