/*
  SoKvCube: a cube that is not drawn.

  FILE FORMAT/DEFAULTS:
    SoKvCube {
        width 2
        height 2
        depth 2
    }

  The fields are the cube's.  GL rendering does nothing; picking, bounding boxes and callback
  traversals see the cube.
*/
#include "render/SoKvCube.h"

SO_NODE_SOURCE(SoKvCube);

void SoKvCube::initClass()
{
    SO_NODE_INIT_CLASS(SoKvCube, SoCube, "Cube");
}

SoKvCube::SoKvCube()
{
    SO_NODE_CONSTRUCTOR(SoKvCube);
}

SoKvCube::~SoKvCube() {}

void SoKvCube::GLRender(SoGLRenderAction*) {}
