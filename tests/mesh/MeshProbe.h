#pragma once
// Test helpers for the mesh nodes: a probe that records the published winged-edge mesh during a
// traversal, and file reading.
#include <Inventor/nodes/SoCallback.h>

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

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// A fresh path in the test output folder for this test and process (the file does not exist);
// the cached and uncached runs of a test may run side by side.
std::string outputPath(const std::string& leaf);
