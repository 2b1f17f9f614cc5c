/*
  SoTimeManager: a time value for connections.

  FILE FORMAT/DEFAULTS:
    SoTimeManager {
        time 0
    }

  time: seconds; nothing reads it but the fields connected to it.

  Every traversal passes the node by.
*/
#include "render/SoTimeManager.h"

SO_NODE_SOURCE(SoTimeManager);

void SoTimeManager::initClass()
{
    SO_NODE_INIT_CLASS(SoTimeManager, SoNode, "Node");
}

SoTimeManager::SoTimeManager()
{
    SO_NODE_CONSTRUCTOR(SoTimeManager);
    SO_NODE_ADD_FIELD(time, (SbTime::zero()));
}

SoTimeManager::~SoTimeManager() {}

void SoTimeManager::doAction(SoAction*) {}

void SoTimeManager::GLRender(SoGLRenderAction*) {}

void SoTimeManager::callback(SoCallbackAction*) {}

void SoTimeManager::getBoundingBox(SoGetBoundingBoxAction*) {}

void SoTimeManager::pick(SoPickAction*) {}
