/*
  SoModifyWingedEdge: applies the mesh operations to the current winged-edge mesh once.

  FILE FORMAT/DEFAULTS:
    SoModifyWingedEdge {
        connectObjects FALSE
        dividingMode 3
        dividingSteps 0
        polygonationMode FALSE
        sharpAngle 115
        smoothingSpeed 1
        smoothingSteps 0
        subdivisionMode 3
        subdivisionSteps 0
        adaptiveSubdivisionSteps 0
        adaptiveSubdivisionMode 3
        useSharpAngles FALSE
    }

  connectObjects: merge all objects into one and weld coinciding vertices.
  dividingMode, dividingSteps: the topological dividing step (2 Catmull-Clark, 3 Loop, 4
    modified Butterfly; new points at centroids and midpoints).
  polygonationMode: merge faces whose normals lie within 0.2 degrees into polygons.
  sharpAngle: angle in degrees for marking sharp edges, used when useSharpAngles is TRUE.
  smoothingSpeed, smoothingSteps: the relaxation of the vertex positions; a speed that is not
    finite, or that would drive points out of range, smooths nothing (with a message).
  subdivisionMode, subdivisionSteps: 1 Doo-Sabin, 2 Catmull-Clark, 3 Loop, 4 modified Butterfly.
    Dividing and subdivision steps stop, with a message, before a step whose faces would not
    fit in memory (a kilobyte per face of the physical memory).
  adaptiveSubdivisionSteps, adaptiveSubdivisionMode: 3 Loop or 4 modified Butterfly, refining
    beside edges whose face normals differ by more than 45 degrees.
  useSharpAngles: mark sharp edges with sharpAngle; the marks serve the operations after it.

  The operations run in render, callback, pick and bounding-box traversals, once per mesh, in
  this order: connecting, polygonation, sharp edges, dividing, adaptive subdivision, subdivision,
  smoothing; afterwards every flag of the mesh is cleared and the mesh counts as modified.
*/
#include "mesh/SoModifyWingedEdge.h"

#include "base/support/Warning.h"
#include "base/wingededge/SbWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoPickAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoViewVolumeElement.h>

#include <new>

SO_NODE_SOURCE(SoModifyWingedEdge);

void SoModifyWingedEdge::initClass()
{
    if (SoWingedEdgeElement::getClassTypeId() == SoType::badType())
        SoWingedEdgeElement::initClass();
    SO_NODE_INIT_CLASS(SoModifyWingedEdge, SoNode, "Node");
    SO_ENABLE(SoGLRenderAction, SoWingedEdgeElement);
    SO_ENABLE(SoCallbackAction, SoWingedEdgeElement);
    SO_ENABLE(SoGLRenderAction, SoViewVolumeElement);
    SO_ENABLE(SoCallbackAction, SoViewVolumeElement);
}

SoModifyWingedEdge::SoModifyWingedEdge()
{
    SO_NODE_CONSTRUCTOR(SoModifyWingedEdge);
    SO_NODE_ADD_FIELD(connectObjects, (FALSE));
    SO_NODE_ADD_FIELD(dividingMode, (3));
    SO_NODE_ADD_FIELD(dividingSteps, (0));
    SO_NODE_ADD_FIELD(polygonationMode, (FALSE));
    SO_NODE_ADD_FIELD(sharpAngle, (115.0f));
    SO_NODE_ADD_FIELD(smoothingSpeed, (1.0f));
    SO_NODE_ADD_FIELD(smoothingSteps, (0));
    SO_NODE_ADD_FIELD(subdivisionMode, (3));
    SO_NODE_ADD_FIELD(subdivisionSteps, (0));
    SO_NODE_ADD_FIELD(adaptiveSubdivisionSteps, (0));
    SO_NODE_ADD_FIELD(adaptiveSubdivisionMode, (3));
    SO_NODE_ADD_FIELD(useSharpAngles, (FALSE));
}

SoModifyWingedEdge::~SoModifyWingedEdge() = default;

void SoModifyWingedEdge::GLRender(SoGLRenderAction* action)
{
    doAction(action);
    inherited::GLRender(action);
}

void SoModifyWingedEdge::callback(SoCallbackAction* action)
{
    doAction(action);
    inherited::callback(action);
}

void SoModifyWingedEdge::pick(SoPickAction* action)
{
    doAction(action);
    inherited::pick(action);
}

void SoModifyWingedEdge::getBoundingBox(SoGetBoundingBoxAction* action)
{
    doAction(action);
    inherited::getBoundingBox(action);
}

void SoModifyWingedEdge::doAction(SoAction* action)
{
    SoState* state = action->getState();
    // Whether the mesh is changed depends on its modified flag, not on the fields alone, so no
    // cache may stand in for this traversal.
    SoCacheElement::invalidate(state);

    mesh = SoWingedEdgeElement::get(state);
    if (!mesh || mesh->modified || mesh->objects.empty())
        return;

    // The refinements stop by themselves short of what memory holds and report it; an
    // operation that still runs out of memory leaves a mesh that cannot be trusted, so it goes.
    try {
        if (connectObjects.getValue())
            mesh->connect();
        if (polygonationMode.getValue())
            mesh->polygonate(0.2);
        if (useSharpAngles.getValue())
            mesh->markSharpEdges(double(sharpAngle.getValue()));
        mesh->divide(dividingMode.getValue(), dividingSteps.getValue());
        mesh->subdivideAdaptive(adaptiveSubdivisionMode.getValue(), adaptiveSubdivisionSteps.getValue(), true);
        mesh->subdivide(subdivisionMode.getValue(), subdivisionSteps.getValue());
        mesh->smooth(smoothingSteps.getValue(), double(smoothingSpeed.getValue()));
    } catch (const std::bad_alloc&) {
        mesh->clear();
        warn("SoModifyWingedEdge::doAction", "out of memory: the mesh is dropped");
    }
    mesh->clearFlags();
    mesh->modified = 1;
    // The operations may have replaced every record (compaction, Doo-Sabin): no silhouette
    // preparation or display list made before may keep pointing at the old ones.
    mesh->silhouettesPrepared = 0;
    mesh->listsValid = 0;
}

void SoModifyWingedEdge::touchMesh()
{
    if (!mesh)
        return;
    mesh->modified = 0;
    mesh->copyCurrent = 0;
}

int SoModifyWingedEdge::getNumObjects() const
{
    return mesh ? int(mesh->objects.size()) : 0;
}

int SoModifyWingedEdge::getNumFaces() const
{
    return mesh ? mesh->getNumFaces() : 0;
}

int SoModifyWingedEdge::getNumEdges() const
{
    return mesh ? mesh->getNumEdges() : 0;
}

int SoModifyWingedEdge::getNumVertices() const
{
    return mesh ? mesh->getNumVertices() : 0;
}
