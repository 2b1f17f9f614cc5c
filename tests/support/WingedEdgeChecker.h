#pragma once
// Checks the topology of a winged-edge mesh: every face cycle closes and runs as the orientation
// table says (in face1's cycle an edge runs vertex2 -> vertex1, in face2's vertex1 -> vertex2,
// next/prev wings naming the neighbours in that cycle), wings agree with vertices and faces,
// incident lists agree with the edges, border loops close, ids are unique per object, every
// reference stays inside its object, and the counters equal the list lengths.
//
//   EXPECT_TRUE(WingedEdgeChecker::check(mesh));
//   EXPECT_TRUE(WingedEdgeChecker::check(mesh, WingedEdgeChecker::nonManifold()));
#include <gtest/gtest.h>

#include <string>
#include <vector>

class SbWingedEdge;
class SbWEObject;

struct WingedEdgeCheckOptions {
    // Counters numVertices / numEdges / numFaces equal the list lengths (true right after a
    // build or a renumber; false between the steps of a mesh operation).
    bool countersEqualLengths = true;
    // Ids are the list positions 0, 1, 2, ...
    bool idsArePositions = false;
    // Border edges link into closed loops through their free wings.  Non-manifold input
    // leaves edges unpaired in fans of three or more, where loops are not defined.
    bool borderLoops = true;
    // No two edges join the same two vertices (false for non-manifold input).
    bool singleEdgePerVertexPair = true;
    // Every face normal is unit length and agrees with its cycle's right-hand normal.
    bool faceNormals = true;
    // Every vertex has at least one incident edge.
    bool noIsolatedVertices = true;
    // Every face has at least three edges.
    bool atLeastThreeEdges = true;
};

class WingedEdgeChecker {
public:
    using Options = WingedEdgeCheckOptions;
    static Options nonManifold()
    {
        Options o;
        o.borderLoops = false;
        o.singleEdgePerVertexPair = false;
        return o;
    }

    // The problems found, empty for a sound mesh.  At most `limit` are listed.
    static std::vector<std::string> problems(const SbWingedEdge& mesh, const Options& options = Options(),
                                             std::size_t limit = 20);
    static std::vector<std::string> problems(const SbWEObject& object, const Options& options = Options(),
                                             std::size_t limit = 20);

    static ::testing::AssertionResult check(const SbWingedEdge& mesh, const Options& options = Options());
    static ::testing::AssertionResult check(const SbWEObject& object, const Options& options = Options());
};
