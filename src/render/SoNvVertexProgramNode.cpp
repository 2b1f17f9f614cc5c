/*
  SoNvVertexProgramNode: separator that enables the NV vertex-program element.

  FILE FORMAT/DEFAULTS:
    SoNvVertexProgramNode {
        renderCaching AUTO
        boundingBoxCaching AUTO
        renderCulling AUTO
        pickCulling AUTO
    }

  The fields and the behaviour are the separator's.
*/
#include "render/SoNvVertexProgramNode.h"

#include "render/SoNvGLVertexProgramElement.h"

#include <Inventor/actions/SoGLRenderAction.h>

SO_NODE_SOURCE(SoNvVertexProgramNode);

void SoNvVertexProgramNode::initClass()
{
    if (SoNvGLVertexProgramElement::getClassTypeId() == SoType::badType())
        SoNvGLVertexProgramElement::initClass();
    SO_NODE_INIT_CLASS(SoNvVertexProgramNode, SoSeparator, "Separator");
    SO_ENABLE(SoGLRenderAction, SoNvGLVertexProgramElement);
}

SoNvVertexProgramNode::SoNvVertexProgramNode()
{
    SO_NODE_CONSTRUCTOR(SoNvVertexProgramNode);
}

SoNvVertexProgramNode::~SoNvVertexProgramNode() = default;
