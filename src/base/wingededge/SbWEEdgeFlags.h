#pragma once
// Bits of the winged-edge edge record's `flags` word, by the phase that owns them.  Phases use
// the word one after another: every phase leaves the bits it does not own as it found them,
// and the mesh modifier clears the whole word after its operations.
#include <cstdint>

namespace SbWEEdgeFlags {

// Construction from triangle strips (cleared at its end).
constexpr std::uint32_t SHARED_IN_PATCH = 1;   // both faces known (strip pass; connecting)
constexpr std::uint32_t SETTLED = 2;           // direction fixed by the orientation pass
constexpr std::uint32_t TWINNED = 4;           // two strips' halves, paired as the strips came
constexpr std::uint32_t REPLACED = 0x80000000u; // a linked half about to be freed

// Winged-edge shape: an edge whose word carries this value is drawn dark green.
constexpr std::uint32_t HIGHLIGHTED = 2;

// Sharp-edge marking (kept by Catmull-Clark steps, cleared by a Loop or Butterfly step and by
// the modifier).
constexpr std::uint32_t SHARP = 8;

// Subdivision step scratch (cleared at the end of every step).
constexpr std::uint32_t SUBDIVISION_BORDER = 4; // the edge lacks a face
constexpr std::uint32_t NOT_SPLIT = 64;         // adaptive step: no marked face on either side
constexpr std::uint32_t IN_REGION = 128;        // adaptive step: listed among the edges to split

// Silhouette extraction scratch (0 on entry, 0 again afterwards).
constexpr std::uint32_t SILHOUETTE_BORDER = 1;
constexpr std::uint32_t SILHOUETTE_EDGE = 2;
constexpr std::uint32_t SILHOUETTE_SHARP = 4;
constexpr std::uint32_t CHUNK = 8;   // an edge of a chunk triangle (chunk repair)
constexpr std::uint32_t KEEP = 16;   // a chunk edge that a walk kept (chunk repair)
constexpr std::uint32_t WALKED = 32; // crossed by the current chunk walk (chunk repair)
constexpr std::uint32_t LISTED = 64; // already in the member list being made (repairs)
// A result edge of the extraction carries one of these.
constexpr std::uint32_t SILHOUETTE_RESULT = SILHOUETTE_BORDER | SILHOUETTE_EDGE | SILHOUETTE_SHARP;

} // namespace SbWEEdgeFlags
