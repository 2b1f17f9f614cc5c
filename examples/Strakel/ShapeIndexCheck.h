#pragma once
// Finds the vertex shapes of a scene whose indices or vertex counts reach past the points or
// normals they are drawn with.  Coin's own shapes read such entries without a bounds check (in
// their normal cache, their primitive generation and their strip rendering), so a model holding
// one must be refused before Coin draws, picks or computes normals for it.
class SoNode;

// True when every vertex shape that a traversal of the scene reaches stays within its points:
// coordIndex entries are -1 or index an existing point, given normalIndex entries are -1 or index
// an existing normal (when the shape has normals), and the vertices that startIndex and the
// vertex counts ask for exist.
bool shapeIndicesInRange(SoNode* scene);
