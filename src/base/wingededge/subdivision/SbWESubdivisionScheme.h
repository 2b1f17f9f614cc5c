#pragma once
// The scheme codes of subdivide and divide (signed 32-bit, as the modifier node's fields hold them).
#include <cstdint>

namespace SbWESubdivisionScheme {

constexpr std::int32_t DOO_SABIN = 1;     // subdivide only; divide does nothing with it
constexpr std::int32_t CATMULL_CLARK = 2;
constexpr std::int32_t LOOP = 3;
constexpr std::int32_t BUTTERFLY = 4;     // the modified Butterfly scheme

} // namespace SbWESubdivisionScheme
