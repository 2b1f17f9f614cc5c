#pragma once
// Change stamps: data objects take a new stamp whenever they change; consumers keep a copy of the
// stamp they last used and recompute when the data's stamp differs from it.
#include <cstdint>

using ChangeStamp = std::uint32_t;

// The one global counter; 0 at program start, wraps at 2^32.
extern ChangeStamp changeStampCounter;

// Stores the counter's current value in stamp, advances the counter and returns the stamp.
ChangeStamp nextChangeStamp(ChangeStamp& stamp);
