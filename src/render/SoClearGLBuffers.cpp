/*
  SoClearGLBuffers: clears OpenGL buffers during GL rendering.

  FILE FORMAT/DEFAULTS:
    SoClearGLBuffers {
        whichGLbuffers 1
    }

  whichGLbuffers: the glClear mask; only the colour (16384), depth (256), stencil (1024) and
  accumulation (512) bits are used.  The default 1 names no buffer and clears nothing.

  The buffers are cleared to the GL context's current clear values.  doAction and callback do
  nothing.
*/
#include "render/SoClearGLBuffers.h"

#include <Inventor/actions/SoGLRenderAction.h>

#include <GL/gl.h>

namespace {

// glClear raises GL_INVALID_VALUE for any other bit and then clears nothing at all.
const GLbitfield clearableBuffers =
    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT;

} // namespace

SO_NODE_SOURCE(SoClearGLBuffers);

void SoClearGLBuffers::initClass()
{
    SO_NODE_INIT_CLASS(SoClearGLBuffers, SoNode, "SoNode");
}

SoClearGLBuffers::SoClearGLBuffers()
{
    SO_NODE_CONSTRUCTOR(SoClearGLBuffers);
    SO_NODE_ADD_FIELD(whichGLbuffers, (1));
}

SoClearGLBuffers::~SoClearGLBuffers() {}

void SoClearGLBuffers::GLRender(SoGLRenderAction*)
{
    const GLbitfield mask = GLbitfield(whichGLbuffers.getValue()) & clearableBuffers;
    if (mask != 0)
        glClear(mask);
}

void SoClearGLBuffers::doAction(SoAction*) {}

void SoClearGLBuffers::callback(SoCallbackAction*) {}
