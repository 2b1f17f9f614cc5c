#include "MeshProbe.h"

#include "base/wingededge/SbWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/errors/SoDebugError.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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

void warningHandler(const SoError* error, void* data)
{
    static_cast<CaptureWarnings*>(data)->messages.push_back(error->getDebugString().getString());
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

CaptureWarnings::CaptureWarnings()
    : previous(SoDebugError::getHandlerCallback()), previousData(SoDebugError::getHandlerData())
{
    SoDebugError::setHandlerCallback(warningHandler, this);
}

CaptureWarnings::~CaptureWarnings()
{
    SoDebugError::setHandlerCallback(previous, previousData);
}

std::string CaptureWarnings::all() const
{
    std::string text;
    for (const std::string& m : messages)
        text += m + "\n";
    return text;
}

