#pragma once
// Greedy triangle strips over a finalized HeModel.  Every triangle lands in exactly one strip; the
// strips follow the order of their start triangles' ids, each followed by -1.  In a strip the
// triangle at position j is counter-clockwise as written for even j and with its first two ids
// exchanged for odd j, so every triangle keeps the orientation it had in the input.
#include <cstdint>
#include <vector>

class HeModel;
struct HalfEdge;

// Extends the strip from the triangle of h across the edge joining the strip's last two ids, as long
// as there is an unvisited triangle there, marking every triangle it covers.  With emitFirst the
// origin and target of h are appended first.
void walkStrip(const HalfEdge* h, std::vector<int32_t>& strip, std::vector<bool>& visited, bool emitFirst);

// The index list of all strips of the model.
std::vector<int32_t> buildStrips(const HeModel& model);
