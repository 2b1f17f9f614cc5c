/*
  SoKvIndexedTriangleStripSet: an indexed triangle-strip set that is not drawn.

  FILE FORMAT/DEFAULTS:
    SoKvIndexedTriangleStripSet {
        vertexProperty NULL
        coordIndex 0
        materialIndex -1
        normalIndex -1
        textureCoordIndex -1
    }

  The fields are the indexed triangle-strip set's.  GL rendering does nothing; picking,
  bounding boxes and callback traversals see the strips.
*/
#include "render/SoKvIndexedTriangleStripSet.h"

SO_NODE_SOURCE(SoKvIndexedTriangleStripSet);

void SoKvIndexedTriangleStripSet::initClass()
{
    SO_NODE_INIT_CLASS(SoKvIndexedTriangleStripSet, SoIndexedTriangleStripSet,
                       "IndexedTriangleStripSet");
}

SoKvIndexedTriangleStripSet::SoKvIndexedTriangleStripSet()
{
    SO_NODE_CONSTRUCTOR(SoKvIndexedTriangleStripSet);
}

SoKvIndexedTriangleStripSet::~SoKvIndexedTriangleStripSet() {}

void SoKvIndexedTriangleStripSet::GLRender(SoGLRenderAction*) {}
