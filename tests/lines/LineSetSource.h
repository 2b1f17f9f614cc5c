#pragma once
// Test-only producer of a line set: a callback node that publishes the coordinates, indices and
// (when not empty) parameterization, thickness, texture coordinates, orientation, taper, stroke
// triangles and density of a LineSetSnapshot in render and callback traversals, as a line node
// (or the streamliner) before the one under test would.  It keeps render caches from forming around it unless the snapshot's
// invalidateCaches is FALSE.
#include "LineSetProbe.h"

class SoCallback;

// The snapshot stays owned by the caller and must outlive the node (reference count zero).  Its
// coordinates are published only when it has some, so a source may also carry indices alone.
SoCallback* newLineSetSource(const LineSetSnapshot* from);
