#pragma once
// Bits of the winged-edge face record's `flags` word, by the phase that owns them.
#include <cstdint>

namespace SbWEFaceFlags {

// Construction from triangle strips (cleared at its end).
constexpr std::uint32_t VISITED = 1; // reached by the orientation pass
constexpr std::uint32_t FLIPPED = 4; // turned around by the orientation pass

// Adaptive subdivision: the face is marked for refinement by a criterion.
constexpr std::uint32_t MARKED = 2;
// Adaptive subdivision step scratch (cleared within the step): listed in the step's region.
constexpr std::uint32_t IN_REGION = 8;
// Adaptive silhouette criterion: the whole word becomes this (the face faces the viewer) or 0.
constexpr std::uint32_t FACES_VIEWER = 1;

// Silhouette extraction: the front-facing mark and the chunk-triangle mark stay afterwards.
constexpr std::uint32_t FRONT = 1;
constexpr std::uint32_t CHUNK_TRIANGLE = 4;

} // namespace SbWEFaceFlags
