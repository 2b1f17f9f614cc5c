/*
  SoLineManager: a line set from the scene file.

  FILE FORMAT/DEFAULTS:
    SoLineManager {
        coordinates [ ]
        coordinateIndices [ ]
        normals [ ]
    }

  coordinates: the vertices, in the object space where the node stands.
  coordinateIndices: the polylines, each ended by -1.
  normals: one per line vertex (index entry that is not -1), or none.

  When coordinates and coordinateIndices both hold at least 2 values, the node replaces the
  current line set with them and sets the parameterization, texture coordinates, thickness and
  orientation to count 0, since those described the replaced lines; otherwise the state is left
  as it was.  The index list is checked first: an entry outside the coordinates (or below -1) is
  dropped with its segments, and an unended list is ended with -1 ("[adding temp end marker]" is
  printed, without an end of line).  The field itself is never written: the end marker goes into
  the node's own copy, so a scene written back reads as it was read and traversals do not notify
  the scene.  Normals are published only when there is one for every line vertex; otherwise a
  message says so and the normals stay as they were.  Each message is printed once per field
  value, again only after a field changes.  Runs in render and callback traversals.
*/
#include "lines/SoLineManager.h"

#include "base/support/Warning.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineParameterizationElement.h"
#include "lines/SoLineTextureCoordinateElement.h"
#include "lines/SoLineThicknessElement.h"
#include "lines/SoOrientedCoordinateElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoNormalElement.h>

#include <algorithm>
#include <cstdio>
#include <memory>

SO_NODE_SOURCE(SoLineManager);

void SoLineManager::initClass()
{
    SO_NODE_INIT_CLASS(SoLineManager, SoNode, "Node");
    if (SoLineCoordinateIndexElement::getClassTypeId() == SoType::badType())
        SoLineCoordinateIndexElement::initClass();
    if (SoLineThicknessElement::getClassTypeId() == SoType::badType())
        SoLineThicknessElement::initClass();
    if (SoLineParameterizationElement::getClassTypeId() == SoType::badType())
        SoLineParameterizationElement::initClass();
    if (SoLineTextureCoordinateElement::getClassTypeId() == SoType::badType())
        SoLineTextureCoordinateElement::initClass();
    if (SoOrientedCoordinateElement::getClassTypeId() == SoType::badType())
        SoOrientedCoordinateElement::initClass();
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoNormalElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoLineThicknessElement);
    SO_ENABLE(SoCallbackAction, SoCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoNormalElement);
    SO_ENABLE(SoCallbackAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoCallbackAction, SoLineThicknessElement);
}

SoLineManager::SoLineManager()
{
    SO_NODE_CONSTRUCTOR(SoLineManager);
    SO_NODE_ADD_FIELD(coordinates, (0.0f, 0.0f, 0.0f));
    SO_NODE_ADD_FIELD(coordinateIndices, (0));
    SO_NODE_ADD_FIELD(normals, (0.0f, 0.0f, 0.0f));
    // All three start empty.
    coordinates.setNum(0);
    coordinateIndices.setNum(0);
    normals.setNum(0);
    coordinates.setDefault(TRUE);
    coordinateIndices.setDefault(TRUE);
    normals.setDefault(TRUE);
}

SoLineManager::~SoLineManager() {}

void SoLineManager::GLRender(SoGLRenderAction* action)
{
    SoLineManager::doAction(action);
}

void SoLineManager::callback(SoCallbackAction* action)
{
    SoLineManager::doAction(action);
}

bool SoLineManager::fieldsChanged()
{
    const int32_t num = coordinateIndices.getNum();
    const int32_t* values = coordinateIndices.getValues(0);
    const bool same = seenCoordinates == coordinates.getNum() && seenNormals == normals.getNum() &&
                      int32_t(seenIndices.size()) == num &&
                      std::equal(seenIndices.begin(), seenIndices.end(), values);
    if (same)
        return false;
    seenIndices.assign(values, values + num);
    seenCoordinates = coordinates.getNum();
    seenNormals = normals.getNum();
    return true;
}

void SoLineManager::doAction(SoAction* action)
{
    const int32_t coordCount = coordinates.getNum();
    const int32_t indexCount = coordinateIndices.getNum();
    if (coordCount < 2 || indexCount < 2)
        return;
    SoState* state = action->getState();
    const bool changed = fieldsChanged();

    // Check the index list against the coordinates; an unended one is ended in the copy.
    {
        std::unique_ptr<WarningMute> mute;
        if (!changed)
            mute = std::make_unique<WarningMute>(); // told when the fields got these values
        if (changed && coordinateIndices[indexCount - 1] != -1) {
            std::printf("[adding temp end marker]");
            std::fflush(stdout);
        }
        checked.check("SoLineManager::doAction", coordinateIndices.getValues(0), indexCount,
                      coordCount);
    }

    // Replace the line set; the attributes of the replaced one go.
    SoCoordinateElement::set3(state, this, coordCount, coordinates.getValues(0));
    SoLineCoordinateIndexElement::set(state, this, checked.num, checked.values);
    SoLineParameterizationElement::set(state, this, 0, nullptr);
    SoLineTextureCoordinateElement::set(state, this, 0, nullptr);
    SoLineThicknessElement::set(state, this, 0, nullptr);
    SoOrientedCoordinateElement::set(state, this, 0, nullptr);

    // Normals: one per line vertex, or none.
    const int32_t normalCount = normals.getNum();
    if (normalCount == 0)
        return;
    const int32_t lineVertices =
        int32_t(std::count_if(checked.values, checked.values + checked.num,
                              [](int32_t entry) { return entry != -1; }));
    if (normalCount >= lineVertices)
        SoNormalElement::set(state, this, normalCount, normals.getValues(0));
    else if (changed)
        warn("SoLineManager::doAction", "%d %s for %d line vertices: the normals are not used",
             int(normalCount), normalCount == 1 ? "normal" : "normals", int(lineVertices));
}
