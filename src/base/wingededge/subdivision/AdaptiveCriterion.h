#pragma once
// The criterion codes of an adaptive Loop or Butterfly pass (signed 32-bit): what marks the faces
// before every step.  Any other code marks nothing and leaves the marks as they are.
#include <cstdint>

namespace AdaptiveCriterion {

constexpr std::int32_t DIHEDRAL_ANGLE = 0;    // beside an edge whose face normals differ by > t degrees
constexpr std::int32_t RANDOM_FACES = 14;     // each face with probability one half
constexpr std::int32_t VIEW_ANGLE = 15;       // seen at more than 90 - t degrees from head-on (view)
constexpr std::int32_t SILHOUETTE_EDGES = 16; // on both sides of every silhouette edge (view)
constexpr std::int32_t NORMAL_ANGLE = 17;     // the same marks as DIHEDRAL_ANGLE
constexpr std::int32_t PATCH_DEVIATION = 18;  // beside an edge whose bending exceeds t
constexpr std::int32_t NO_VALUES = 19;        // accepted, marks nothing
constexpr std::int32_t OBJECT_PROXIMITY = 20; // near other objects, the zone shrinking per step
constexpr std::int32_t MEAN_EDGE_LENGTH = 21; // faces whose mean edge length exceeds a length

} // namespace AdaptiveCriterion
