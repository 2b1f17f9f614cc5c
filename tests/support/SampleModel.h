#pragma once
// The sample models in data/models, converted from 3DS by the Meshwend program as a user would
// convert them, and read back with Coin's reader.
#include "StripModel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class SampleModel {
public:
    // Converts data/models/<name>.3ds into a temporary Inventor file and reads its points and
    // strips into model.  False, with the reason in error, when any step fails.
    static bool load(const std::string& name, StripModel& model, std::string& error);
    // The same for any 3DS file: converts it with the Meshwend program and reads the result.
    static bool convert(const std::string& input, StripModel& model, std::string& error);

    // The triangles of the strips, with the winding the renderer gives them (odd positions turned
    // around), triangles with a repeated corner dropped, in strip order.
    static std::vector<std::array<std::int32_t, 3>> triangles(const StripModel& model);
};
