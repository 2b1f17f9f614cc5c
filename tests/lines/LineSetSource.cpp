#include "LineSetSource.h"

#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineParameterizationElement.h"
#include "lines/SoLineTextureCoordinateElement.h"
#include "lines/SoLineThicknessElement.h"
#include "lines/SoOrientedCoordinateElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoCallback.h>

namespace {

template <class Element, class T>
void publishArray(SoState* state, SoNode* node, const std::vector<T>& values)
{
    if (!values.empty())
        Element::set(state, node, int32_t(values.size()), values.data());
}

void publish(void* data, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()) &&
        !action->isOfType(SoCallbackAction::getClassTypeId()))
        return;
    const LineSetSource* source = static_cast<const LineSetSource*>(data);
    SoState* state = action->getState();
    SoNode* node = action->getCurPathTail();
    if (!source->coords.empty())
        SoCoordinateElement::set3(state, node, int32_t(source->coords.size()),
                                  source->coords.data());
    publishArray<SoLineCoordinateIndexElement>(state, node, source->indices);
    publishArray<SoLineParameterizationElement>(state, node, source->parameterization);
    publishArray<SoLineTextureCoordinateElement>(state, node, source->textureCoords);
    publishArray<SoLineThicknessElement>(state, node, source->thickness);
    publishArray<SoOrientedCoordinateElement>(state, node, source->orientation);
}

} // namespace

SoCallback* newLineSetSource(const LineSetSource* source)
{
    SoCallback* node = new SoCallback;
    node->setCallback(publish, const_cast<LineSetSource*>(source));
    return node;
}
