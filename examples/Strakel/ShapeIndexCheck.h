#pragma once
// Finds the vertex shapes of a scene whose indices or vertex counts reach past the points or
// normals they are drawn with.  Coin's own shapes read such entries without a bounds check (in
// their normal cache, their primitive generation and their strip rendering), so a model holding
// one must be refused before Coin draws, picks or computes normals for it.
#include <string>

class SoNode;

// What a traversal of the scene finds in its shapes.
struct ShapeIndexReport {
    // The first index or vertex count that reaches past the points or normals in force, as
    // "<shape type> <field> <value> (<count> points)" (or "normals"); empty when there is none.
    std::string firstBadIndex;
    // The shapes that give faces: every shape but point and line sets, a vertex shape only when
    // it asks for at least one vertex.
    int faceShapes = 0;
};

// Checks every vertex shape that a traversal of the scene reaches: coordIndex entries are -1 or
// index an existing point, given normalIndex entries are -1 or index an existing normal (when the
// shape has normals), and the vertices that startIndex and the vertex counts ask for exist.
ShapeIndexReport checkShapeIndices(SoNode* scene);

// True when checkShapeIndices finds no bad index.
bool shapeIndicesInRange(SoNode* scene);
