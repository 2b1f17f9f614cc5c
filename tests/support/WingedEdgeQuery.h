#pragma once
// Small read-only queries on a winged-edge mesh for tests: record counts, vertices by position,
// the vertex ids and positions of a face's ring walk.
#include <Inventor/SbVec3f.h>

#include <ostream>
#include <vector>

class SbWingedEdge;
class SbWEObject;
class SbWEFace;
class SbWEVertex;

// Summed list lengths of a mesh (vertices, edges, faces), comparable in one expectation.
struct MeshCounts {
    int vertices = 0;
    int edges = 0;
    int faces = 0;
    bool operator==(const MeshCounts& o) const
    {
        return vertices == o.vertices && edges == o.edges && faces == o.faces;
    }
    bool operator!=(const MeshCounts& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& out, const MeshCounts& c);

MeshCounts counts(const SbWingedEdge& mesh);
MeshCounts counts(const SbWEObject& object);

// The first vertex within eps of p (each coordinate), or null.
const SbWEVertex* vertexAt(const SbWEObject& object, const SbVec3f& p, float eps = 1e-5f);

// Ids and positions of a face's ring walk.
std::vector<int> ringIds(const SbWEFace& face);
std::vector<SbVec3f> ringPositions(const SbWEFace& face);

// Whether b is a rotation of a (the same cycle started elsewhere).
bool sameCycle(const std::vector<int>& a, const std::vector<int>& b);

// A structural fingerprint of an object: per edge its id, vertex ids, face ids, wing ids and
// flags; per vertex and face its id, flags and listed edge ids; then the counters and objectId.
std::vector<std::vector<int>> fingerprint(const SbWEObject& object);

// Whether two vectors agree within eps in every coordinate.
bool near(const SbVec3f& a, const SbVec3f& b, float eps = 1e-5f);
