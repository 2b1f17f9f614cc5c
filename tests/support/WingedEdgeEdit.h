#pragma once
// Edits of winged-edge objects for tests that need faces the construction does not make.
//
//   // A quad grid: every diagonal of a triangulated height field removed.
//   mergeFacesAcross(object, [](const SbWEEdge& e) { return isDiagonal(e); });
#include <functional>

class SbWEEdge;
class SbWEFace;
class SbWEObject;

// Removes the edge and joins its face2 into its face1 (the faces' cycles become one, which keeps
// its orientation); returns the joined face, or null when the edge does not have two different
// faces.  The edge and face2 are deleted; ids are not renumbered.
SbWEFace* mergeFacesAcross(SbWEObject& object, SbWEEdge* edge);

// Merges across every edge the predicate selects (each face at most once, so a triangle grid
// becomes quads), then renumbers the object.  Returns the number of merges.
int mergeFacesAcross(SbWEObject& object, const std::function<bool(const SbWEEdge&)>& select);
