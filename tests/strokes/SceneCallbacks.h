#pragma once
// Callback nodes of the stroke tests: a stand-in for the half-edge generator, and a callback node
// made in one call.
#include "base/halfedge/SbHeModelVz.h"
#include "strokes/SoHeModelElementVz.h"

#include <Inventor/actions/SoAction.h>
#include <Inventor/nodes/SoCallback.h>

// Publishes a model as a half-edge generator would (null: publishes nothing).
struct ModelSource {
    const SbHeModelVz* model = nullptr;
    static void publish(void* data, SoAction* action)
    {
        auto* self = static_cast<ModelSource*>(data);
        if (self->model)
            SoHeModelElementVz::set(action->getState(), nullptr, self->model);
    }
};

inline SoCallback* callbackNode(SoCallbackCB* cb, void* data)
{
    auto* node = new SoCallback;
    node->setCallback(cb, data);
    return node;
}
