#pragma once
// Test helpers for the mesh nodes: a probe that records the published winged-edge mesh during a
// traversal (file helpers: TestFiles.h).
#include <Inventor/nodes/SoCallback.h>

#include "TestFiles.h"

#include <string>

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
