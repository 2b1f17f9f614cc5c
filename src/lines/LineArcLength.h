#pragma once
// The normalised screen arc length of every line vertex along its polyline, as the
// parameterization and the line texture coordinates hold it: 0 at a polyline's first vertex, 1 at
// its last, the screen distance walked so far divided by the polyline's screen length.
//
// - An entry outside the coordinates (below -1 or past the last one) has no position: it takes
//   the running value and adds no length, so the values stay aligned with the incoming list.
// - A polyline of zero screen length (all its vertices on one screen point) gets 0 at every
//   vertex, so no polyline's values depend on another's.
// - An unended last polyline is measured as if it were ended.
#include <cstdint>
#include <vector>

class SoCoordinateElement;
class SoState;

// Fills out from indices[0..num) over the coordinates, projected with the state's matrices and
// window size.  With separators TRUE, out holds one value per index position, -1.0 at every -1
// entry; otherwise one value per entry that is not -1.
void lineArcLength(SoState* state, const SoCoordinateElement* coords, const int32_t* indices,
                   int32_t num, bool separators, std::vector<float>& out);
