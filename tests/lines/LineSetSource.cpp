/*
 * Plays a test-built LineSetSnapshot into the traversal state, as a line node would.
 * newLineSetSource enables the line elements for the GL render and callback actions, then wraps
 * publish in an SoCallback. At each such traversal, publish sets the coordinate element, the index
 * element and every non-empty attribute element from the snapshot, with the callback node as the
 * setting node. The snapshot is read at traversal time, so a change made between frames shows up
 * in the next one.
 */
#include "LineSetSource.h"

#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineParameterizationElement.h"
#include "lines/SoLineTextureCoordinateElement.h"
#include "lines/SoLineThicknessElement.h"
#include "lines/SoOrientedCoordinateElement.h"
#include "strokes/SoLineDensityElementVz.h"
#include "strokes/SoLineTaperElementVz.h"
#include "strokes/SoLineTriangleElementVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoCallback.h>

namespace {

void publish(void* data, SoAction* action)
{
    const bool render = action->isOfType(SoGLRenderAction::getClassTypeId());
    if (!render && !action->isOfType(SoCallbackAction::getClassTypeId()))
        return;
    const LineSetSnapshot* s = static_cast<const LineSetSnapshot*>(data);
    SoState* state = action->getState();
    SoNode* node = action->getCurPathTail();
    if (render && s->invalidateCaches)
        SoCacheElement::invalidate(state); // the test may change the snapshot between frames
    // Empty coordinates are skipped, which leaves in place whatever coordinates earlier nodes set.
    if (!s->coords.empty())
        SoCoordinateElement::set3(state, node, int32_t(s->coords.size()), s->coords.data());
    // Indices are set even when the vector is empty, so later nodes see this snapshot's index list
    // rather than one left by an earlier node.
    SoLineCoordinateIndexElement::set(state, node, int32_t(s->indices.size()), s->indices.data());
    // Each attribute element is set only when its vector holds values, so an empty vector leaves
    // that element as earlier nodes left it.
    if (!s->parameterization.empty())
        SoLineParameterizationElement::set(state, node, int32_t(s->parameterization.size()),
                                           s->parameterization.data());
    if (!s->thickness.empty())
        SoLineThicknessElement::set(state, node, int32_t(s->thickness.size()),
                                    s->thickness.data());
    if (!s->textureCoords.empty())
        SoLineTextureCoordinateElement::set(state, node, int32_t(s->textureCoords.size()),
                                            s->textureCoords.data());
    if (!s->orientation.empty())
        SoOrientedCoordinateElement::set(state, node, int32_t(s->orientation.size()),
                                         s->orientation.data());
    if (!s->taper.empty())
        SoLineTaperElementVz::set(state, node, int32_t(s->taper.size()), s->taper.data());
    if (!s->triangles.empty())
        SoLineTriangleElementVz::set(state, node, int32_t(s->triangles.size()),
                                     s->triangles.data());
    if (!s->density.empty())
        SoLineDensityElementVz::set(state, node, int32_t(s->density.size()), s->density.data());
}

} // namespace

SoCallback* newLineSetSource(const LineSetSnapshot* from)
{
    // The elements it publishes, whichever line nodes the test uses.
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoLineParameterizationElement);
    SO_ENABLE(SoGLRenderAction, SoLineThicknessElement);
    SO_ENABLE(SoGLRenderAction, SoLineTextureCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoOrientedCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineTaperElementVz);
    SO_ENABLE(SoGLRenderAction, SoLineTriangleElementVz);
    SO_ENABLE(SoGLRenderAction, SoLineDensityElementVz);
    // The same elements are enabled for SoCallbackAction, because publish also runs there and the
    // probe can record callback traversals; the probe's copyElement skips disabled elements.
    SO_ENABLE(SoCallbackAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoCallbackAction, SoLineParameterizationElement);
    SO_ENABLE(SoCallbackAction, SoLineThicknessElement);
    SO_ENABLE(SoCallbackAction, SoLineTextureCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoOrientedCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoLineTaperElementVz);
    SO_ENABLE(SoCallbackAction, SoLineTriangleElementVz);
    SO_ENABLE(SoCallbackAction, SoLineDensityElementVz);
    SoCallback* node = new SoCallback;
    // The const_cast only fits the void* user data; publish reads the snapshot through a const
    // pointer.
    node->setCallback(publish, const_cast<LineSetSnapshot*>(from));
    return node;
}
