#pragma once
// Test helpers for the mesh nodes: a probe that records the published winged-edge mesh during a
// traversal, and triangle sets of meshes and exported files (file helpers: TestFiles.h).
#include <Inventor/nodes/SoCallback.h>

#include "TestFiles.h"

#include <Inventor/SbVec3f.h>

#include <array>
#include <string>
#include <vector>

class SbWingedEdge;
class SoNode;

// An SoCallback node that records what SoWingedEdgeElement holds whenever a render or callback
// traversal reaches it.
struct MeshProbe {
    MeshProbe();
    ~MeshProbe();
    SoCallback* node;
    SbWingedEdge* mesh = nullptr;
    int faces = -1;
    int visits = 0;
};

// Triangles compared as sets: corners rounded to the six decimals the exported files carry, each
// triangle turned so that its smallest corner comes first (winding kept), the list sorted.
using Triangle = std::array<SbVec3f, 3>;
std::vector<Triangle> sorted(std::vector<Triangle> list);
// The mesh's faces as triangles, each face fanned from the first vertex of its ring walk.
std::vector<Triangle> meshTriangles(const SbWingedEdge& mesh);
// The triangles Coin's reader and callback action find in a file (*readOk false: not read).
std::vector<Triangle> fileTriangles(const std::string& path, bool* readOk);
