#pragma once
// A separator for NV vertex programs: it enables SoNvGLVertexProgramElement for GL render and
// otherwise behaves exactly as SoSeparator.
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSubNode.h>

class SoNvVertexProgramNode : public SoSeparator {
    typedef SoSeparator inherited;
    SO_NODE_HEADER(SoNvVertexProgramNode);

public:
    static void initClass();
    SoNvVertexProgramNode();

protected:
    ~SoNvVertexProgramNode() override;
};
