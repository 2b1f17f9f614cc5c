#pragma once
// Test helpers for the mesh nodes: a probe that records the published winged-edge mesh during a
// traversal, a capture of Coin's warnings, and file reading.
#include <Inventor/errors/SoDebugError.h>
#include <Inventor/nodes/SoCallback.h>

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

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// A fresh path in the test output folder for this test and process (the file does not exist);
// the cached and uncached runs of a test may run side by side.
std::string outputPath(const std::string& leaf);
