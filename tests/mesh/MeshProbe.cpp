#include "MeshProbe.h"

#include "base/wingededge/SbWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>

namespace {

void probeCallback(void* data, SoAction* action)
{
    auto* probe = static_cast<MeshProbe*>(data);
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()) &&
        !action->isOfType(SoCallbackAction::getClassTypeId()))
        return;
    ++probe->visits;
    probe->mesh = SoWingedEdgeElement::get(action->getState());
    probe->faces = probe->mesh ? probe->mesh->getNumFaces() : -1;
}

} // namespace

MeshProbe::MeshProbe() : node(new SoCallback)
{
    node->ref();
    node->setCallback(probeCallback, this);
}

MeshProbe::~MeshProbe()
{
    node->unref();
}

