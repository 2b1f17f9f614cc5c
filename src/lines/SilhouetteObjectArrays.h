#pragma once
// Flat arrays of one winged-edge object for the silhouette searches, read from the records once
// per preparation: faces by slot (their list position), edges by number (theirs), each interior
// edge's face slots, the border and sharp edges, and what the two searches are built from (face
// planes for the perspective search, normals and edge directions for the Gauss map).
//
// Only the edges and the border and sharp lists are kept for the extractions; the faces and the
// pairs are build data, handed to a search's build or given up once it is made.
#include "lines/FacePair.h"
#include "lines/FrontFaceClusters.h"

#include "base/support/HugePageAllocator.h"

#include <Inventor/SbVec3f.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class SbWEEdge;
class SbWEFace;
class SbWEObject;

class SilhouetteObjectArrays {
public:
    HugeVector<SbWEFace*> faces;                 // by slot
    HugeVector<SbWEEdge*> edges;                 // by edge number
    HugeVector<FacePair> pairs;                  // by edge number; -1 at border edges
    HugeVector<std::int32_t> border, sharp;      // edge numbers, in list order

    // Reads the object.  An edge is a border edge when a face is missing, sharp when the dot
    // product of its face normals is below cosSharp.  The faces' flags words hold their slots
    // while the edges are read and are given back afterwards.
    void build(SbWEObject& object, double cosSharp);

    // The plane of each face through the first vertex of its first listed edge (a face without
    // one faces no eye), and that vertex.
    void planes(HugeVector<FrontFaceClusters::Plane>& planes, HugeVector<SbVec3f>& corners) const;
    HugeVector<SbVec3f> normals() const;
    // The second vertex's position minus the first's, by edge number (0 without both vertices).
    HugeVector<SbVec3f> directions() const;

    // Gives up what only the searches' builds need.
    void releaseBuildData();
    // Bytes held by the arrays.
    std::size_t bytes() const;
};
