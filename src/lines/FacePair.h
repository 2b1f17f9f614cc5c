#pragma once
// The two faces of an interior mesh edge as slots (indices) into a search's face arrays; -1 for
// an edge that lacks one of them.
#include <cstdint>

struct FacePair {
    std::int32_t a = -1, b = -1;
};
