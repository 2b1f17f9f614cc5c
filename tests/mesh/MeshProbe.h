#pragma once
// Test helpers for the mesh nodes: a probe that records the published winged-edge mesh during a
// traversal and a capture of Coin's warnings (file helpers: TestFiles.h).
#include <Inventor/errors/SoDebugError.h>
#include <Inventor/nodes/SoCallback.h>

#include "TestFiles.h"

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

// Collects the messages of SoDebugError warnings while it lives.
class CaptureWarnings {
public:
    CaptureWarnings();
    ~CaptureWarnings();
    std::vector<std::string> messages;
    std::string all() const;

private:
    SoErrorCB* previous;
    void* previousData;
};

