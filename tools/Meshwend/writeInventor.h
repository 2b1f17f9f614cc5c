#pragma once
// Writes the model's vertices and the strip index list as an Inventor 2.1 ASCII file with one
// Coordinate3 and one IndexedTriangleStripSet.  Writing goes on to the end after a failed write;
// the result is false when any write failed.  The stream is left open.
#include <cstdint>
#include <cstdio>
#include <vector>

class HeModel;

bool writeInventor(std::FILE* out, const HeModel& model, const std::vector<int32_t>& indices);
