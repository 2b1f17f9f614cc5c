#pragma once
// Which triangles of a half-edge model lie on a piece of surface that has a border.  The
// triangles joined across their edges form the model's connected pieces; a piece with a border
// edge is an open surface, whose back side may be in view (through its border, or because the
// surface is seen from behind), while a closed piece shows only its front side from outside.
#include <vector>

class SbHeModelVz;

// bordered[t] becomes 1 for every triangle position t whose piece has a border edge, 0 for the
// others.  A model without its flat links (not built, or records out of place) gives an empty
// vector: nothing is known.
void borderedComponents(const SbHeModelVz& model, std::vector<char>& bordered);
