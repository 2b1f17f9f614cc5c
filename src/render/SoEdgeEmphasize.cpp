/*
  SoEdgeEmphasize: a separator that draws lines along the silhouettes and creases of its
  children.

  FILE FORMAT/DEFAULTS:
    SoEdgeEmphasize {
        renderCaching AUTO
        boundingBoxCaching AUTO
        renderCulling AUTO
        pickCulling AUTO
        outlineColor 0 0 0
        outlineWidth 1.5
        polygonOffsetFactor 1
        polygonOffsetUnits -1
    }

  outlineColor: the colour of the lines, unlit; ignored (or an overriding diffuse colour above
  the node) keeps the children's colours.
  outlineWidth: their width in pixels; 0 (or less) draws only the children; ignored (or an
  overriding line width above the node) keeps the width in the state.
  polygonOffsetFactor, polygonOffsetUnits: the polygon offset of the lines.

  A node without children draws nothing.  Works in GL render traversals; other actions treat it
  as a separator.  The children are traversed twice at every frame.
*/
#include "render/SoEdgeEmphasize.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLLazyElement.h>
#include <Inventor/elements/SoGLLineWidthElement.h>
#include <Inventor/elements/SoGLMultiTextureEnabledElement.h>
#include <Inventor/elements/SoOverrideElement.h>
#include <Inventor/elements/SoTextureOverrideElement.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/misc/SoState.h>

#include <GL/gl.h>

SO_NODE_SOURCE(SoEdgeEmphasize);

void SoEdgeEmphasize::initClass()
{
    SO_NODE_INIT_CLASS(SoEdgeEmphasize, SoSeparator, "Separator");
    SO_ENABLE(SoGLRenderAction, SoGLLazyElement);
    SO_ENABLE(SoGLRenderAction, SoGLLineWidthElement);
    SO_ENABLE(SoGLRenderAction, SoOverrideElement);
    SO_ENABLE(SoGLRenderAction, SoGLMultiTextureEnabledElement);
    SO_ENABLE(SoGLRenderAction, SoTextureOverrideElement);
}

SoEdgeEmphasize::SoEdgeEmphasize() : colorPacker(new SoColorPacker)
{
    SO_NODE_CONSTRUCTOR(SoEdgeEmphasize);
    SO_NODE_ADD_FIELD(outlineColor, (0.0f, 0.0f, 0.0f));
    SO_NODE_ADD_FIELD(outlineWidth, (1.5f));
    SO_NODE_ADD_FIELD(polygonOffsetFactor, (1.0f));
    SO_NODE_ADD_FIELD(polygonOffsetUnits, (-1.0f));
}

SoEdgeEmphasize::~SoEdgeEmphasize() = default;

void SoEdgeEmphasize::GLRenderBelowPath(SoGLRenderAction* action)
{
    if (getNumChildren() == 0)
        return;
    inherited::GLRenderBelowPath(action);
    if (!(outlineWidth.getValue() > 0.0f))
        return;
    SoState* state = action->getState();
    state->push();
    drawBackFaceLines(action);
    state->pop();
    // The lines' attribute pop undid colour, lighting and culling that Coin's lazy element sent
    // while drawing them, behind its back: let it send everything anew.
    SoGLLazyElement::getInstance(state)->reset(state, SoLazyElement::ALL_MASK);
}

void SoEdgeEmphasize::drawBackFaceLines(SoGLRenderAction* action)
{
    SoState* state = action->getState();

    // Save the GL state the lines change; no depth writes.
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
    glDepthMask(GL_FALSE);

    // Unlit and untextured, whatever the children say.
    SoLazyElement::setLightModel(state, SoLazyElement::BASE_COLOR);
    SoOverrideElement::setLightModelOverride(state, this, TRUE);
    SoMultiTextureEnabledElement::disableAll(state);
    SoTextureOverrideElement::setImageOverride(state, TRUE);

    // Back faces only, as lines, pulled towards the viewer.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(polygonOffsetFactor.getValue(), polygonOffsetUnits.getValue());

    // Line width and colour, unless the state overrides them already.
    if (!outlineWidth.isIgnored() && !SoOverrideElement::getLineWidthOverride(state)) {
        SoLineWidthElement::set(state, this, outlineWidth.getValue());
        SoOverrideElement::setLineWidthOverride(state, this, TRUE);
    }
    if (!outlineColor.isIgnored() && !SoOverrideElement::getDiffuseColorOverride(state)) {
        SoLazyElement::setDiffuse(state, this, 1, &outlineColor.getValue(), colorPacker.get());
        SoOverrideElement::setDiffuseColorOverride(state, this, TRUE);
    }

    // The children once more.
    getChildren()->traverse(action);

    glPopAttrib();
}
