#pragma once
// A separator that darkens the silhouettes and creases of its children.  After rendering them it
// renders them a second time as a wireframe of their back faces, unlit and untextured, in one
// colour and line width, pulled towards the viewer by a polygon offset and without depth writes:
// the back-face lines show only where they reach past the front faces, along the silhouettes
// and creases.  A line width or diffuse colour that the state already overrides is kept.
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSubNode.h>

#include <memory>

class SoColorPacker;

class SoEdgeEmphasize : public SoSeparator {
    typedef SoSeparator inherited;
    SO_NODE_HEADER(SoEdgeEmphasize);

public:
    static void initClass();
    SoEdgeEmphasize();

    SoSFColor outlineColor;
    SoSFFloat outlineWidth; // pixels; 0 or less draws only the children
    SoSFFloat polygonOffsetFactor;
    SoSFFloat polygonOffsetUnits;

    void GLRenderBelowPath(SoGLRenderAction* action) override;

protected:
    ~SoEdgeEmphasize() override;

    // The second traversal of the children: back faces as lines.
    void drawBackFaceLines(SoGLRenderAction* action);

private:
    std::unique_ptr<SoColorPacker> colorPacker; // for the diffuse colour of the lines
};
