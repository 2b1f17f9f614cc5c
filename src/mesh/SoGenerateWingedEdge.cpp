/*
  SoGenerateWingedEdge: group node that builds the winged-edge mesh from the triangle strips
  below it and publishes a working copy for its children.

  FILE FORMAT/DEFAULTS:
    SoGenerateWingedEdge {
        curvatureMode 1
        threshold 1
        doBuildWingedEdge TRUE
        visualizationMode 2
    }

  curvatureMode, threshold and visualizationMode are pushed into the working copy;
  doBuildWingedEdge FALSE publishes an empty mesh instead of the model.
*/
#include "mesh/SoGenerateWingedEdge.h"

#include "base/support/Warning.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/SbLinear.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoPickAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoNormal.h>
#include <Inventor/nodes/SoVertexProperty.h>
#include <Inventor/SoPath.h>

#include <cstdint>
#include <string>
#include <vector>

SO_NODE_SOURCE(SoGenerateWingedEdge);

namespace {

// A mesh as newly constructed: no objects, initial settings, all flags 0.
void resetMesh(SbWingedEdge& mesh)
{
    mesh.clear();
    mesh.curvatureMode = 1;
    mesh.threshold = 0.01;
    mesh.visualizationMode = 2;
    mesh.copyCurrent = 0;
    mesh.modified = 0;
    mesh.silhouettesPrepared = 0;
    mesh.listsValid = 0;
}

// "IndexedTriangleStripSet 2" or, for a named node, "IndexedTriangleStripSet 2 "Box01"".
std::string describe(int index, const SoNode* node)
{
    std::string text = "IndexedTriangleStripSet " + std::to_string(index);
    const SbName name = node->getName();
    if (name.getLength() > 0)
        text += std::string(" \"") + name.getString() + "\"";
    return text;
}

void warn(const std::string& message)
{
    ::warn("SoGenerateWingedEdge::build", "%s", message.c_str());
}

// Searches below root for every node of a type (derived types included), in search order.
void findAll(SoNode* root, SoType type, SoPathList& out)
{
    SoSearchAction search;
    search.setType(type, TRUE);
    search.setInterest(SoSearchAction::ALL);
    search.apply(root);
    out = search.getPaths();
}

} // namespace

void SoGenerateWingedEdge::initClass()
{
    if (SoWingedEdgeElement::getClassTypeId() == SoType::badType())
        SoWingedEdgeElement::initClass();
    SO_NODE_INIT_CLASS(SoGenerateWingedEdge, SoGroup, "Group");
    SO_ENABLE(SoGLRenderAction, SoWingedEdgeElement);
    SO_ENABLE(SoCallbackAction, SoWingedEdgeElement);
    SO_ENABLE(SoPickAction, SoWingedEdgeElement);
    SO_ENABLE(SoGetBoundingBoxAction, SoWingedEdgeElement);
}

SoGenerateWingedEdge::SoGenerateWingedEdge()
{
    SO_NODE_CONSTRUCTOR(SoGenerateWingedEdge);
    SO_NODE_ADD_FIELD(curvatureMode, (1));
    SO_NODE_ADD_FIELD(threshold, (1.0f));
    SO_NODE_ADD_FIELD(doBuildWingedEdge, (TRUE));
    SO_NODE_ADD_FIELD(visualizationMode, (2));
}

SoGenerateWingedEdge::~SoGenerateWingedEdge()
{
    workingMesh.clear();
    builtMesh.clear();
}

void SoGenerateWingedEdge::GLRender(SoGLRenderAction* action)
{
    doAction(action);
    inherited::GLRender(action);
}

void SoGenerateWingedEdge::callback(SoCallbackAction* action)
{
    doAction(action);
    inherited::callback(action);
}

void SoGenerateWingedEdge::pick(SoPickAction* action)
{
    doAction(action);
    inherited::pick(action);
}

void SoGenerateWingedEdge::getBoundingBox(SoGetBoundingBoxAction* action)
{
    doAction(action);
    inherited::getBoundingBox(action);
}

void SoGenerateWingedEdge::doAction(SoAction* action)
{
    SoState* state = action->getState();
    // The published mesh is built, copied and changed in place outside the fields' knowledge, so
    // no cache may stand in for this traversal.
    SoCacheElement::invalidate(state);

    if (!doBuildWingedEdge.getValue()) {
        resetMesh(workingMesh);
        SoWingedEdgeElement::set(state, this, &workingMesh);
        return;
    }
    if (rebuild)
        build();
    if (!workingMesh.copyCurrent) {
        if (!geometryFound) {
            workingMesh.clear();
        } else {
            workingMesh = builtMesh;
            workingMesh.setVisualizationMode(visualizationMode.getValue());
            workingMesh.setCurvatureMode(curvatureMode.getValue());
            workingMesh.setThreshold(double(threshold.getValue()));
            workingMesh.copyCurrent = 1;
            workingMesh.modified = 0;
            workingMesh.silhouettesPrepared = 0;
            workingMesh.listsValid = 0;
        }
    }
    SoWingedEdgeElement::set(state, this, &workingMesh);
}

void SoGenerateWingedEdge::build()
{
    resetMesh(builtMesh);
    workingMesh.copyCurrent = 0;
    builtMesh.copyCurrent = 0;
    builtMesh.modified = 0;

    SoPathList coordinatePaths, normalPaths, stripPaths;
    findAll(this, SoCoordinate3::getClassTypeId(), coordinatePaths);
    findAll(this, SoNormal::getClassTypeId(), normalPaths);
    findAll(this, SoIndexedTriangleStripSet::getClassTypeId(), stripPaths);

    SoGetMatrixAction getMatrix{SbViewportRegion()};
    std::vector<SbVec3f> coordinates, normals;
    std::vector<std::int32_t> coordIndices, normalIndices, stripLengths;

    for (int i = 0; i < stripPaths.getLength(); ++i) {
        SoPath* path = stripPaths[i];
        auto* strips = static_cast<SoIndexedTriangleStripSet*>(path->getTail());

        // Points and normals: the i-th Coordinate3 and Normal, or the strip set's own.
        coordinates.clear();
        normals.clear();
        if (coordinatePaths.getLength() > 0) {
            if (i >= coordinatePaths.getLength()) {
                warn(describe(i, strips) + " has no Coordinate3 of its own (only " +
                     std::to_string(coordinatePaths.getLength()) + " found); it is skipped");
                continue;
            }
            const SoMFVec3f& point = static_cast<SoCoordinate3*>(coordinatePaths[i]->getTail())->point;
            coordinates.assign(point.getValues(0), point.getValues(0) + point.getNum());
            if (i < normalPaths.getLength()) {
                const SoMFVec3f& vector = static_cast<SoNormal*>(normalPaths[i]->getTail())->vector;
                normals.assign(vector.getValues(0), vector.getValues(0) + vector.getNum());
            }
        } else {
            const SoNode* property = strips->vertexProperty.getValue();
            if (!property || !property->isOfType(SoVertexProperty::getClassTypeId())) {
                warn(describe(i, strips) +
                     " has neither a Coordinate3 nor a vertexProperty; it is skipped");
                continue;
            }
            const auto* vp = static_cast<const SoVertexProperty*>(property);
            coordinates.assign(vp->vertex.getValues(0), vp->vertex.getValues(0) + vp->vertex.getNum());
            normals.assign(vp->normal.getValues(0), vp->normal.getValues(0) + vp->normal.getNum());
        }

        // Strips: coordIndex split at -1, with the normal index at the same position beside each.
        const int numCoordIndex = strips->coordIndex.getNum();
        const std::int32_t* coordIndex = strips->coordIndex.getValues(0);
        const int numNormalIndex = strips->normalIndex.getNum();
        const std::int32_t* normalIndex = strips->normalIndex.getValues(0);
        bool useNormals = !normals.empty() && numNormalIndex == numCoordIndex;
        coordIndices.clear();
        normalIndices.clear();
        stripLengths.clear();
        std::int32_t length = 0;
        int outside = 0, firstOutside = 0;
        int normalOutside = 0, firstNormalOutside = 0;
        for (int k = 0; k < numCoordIndex; ++k) {
            const std::int32_t c = coordIndex[k];
            if (c == -1) {
                stripLengths.push_back(length);
                length = 0;
                continue;
            }
            if (c < 0 || std::size_t(c) >= coordinates.size()) {
                if (outside++ == 0)
                    firstOutside = c;
            }
            coordIndices.push_back(c);
            const std::int32_t n = useNormals ? normalIndex[k] : 0;
            if (useNormals && (n < 0 || std::size_t(n) >= normals.size())) {
                if (normalOutside++ == 0)
                    firstNormalOutside = n;
            }
            normalIndices.push_back(n);
            ++length;
        }
        stripLengths.push_back(length);
        if (outside > 0)
            warn(describe(i, strips) + ": " + std::to_string(outside) +
                 " coordIndex entries (the first " + std::to_string(firstOutside) +
                 ") lie outside its " + std::to_string(coordinates.size()) +
                 " points; the triangles using them are skipped");
        if (normalOutside > 0) {
            warn(describe(i, strips) + ": " + std::to_string(normalOutside) +
                 " normalIndex entries (the first " + std::to_string(firstNormalOutside) +
                 ") lie outside its " + std::to_string(normals.size()) +
                 " normals; the strip set is built without its normals");
            useNormals = false;
        }
        if (!useNormals) {
            normals.assign(1, SbVec3f(0, 0, 0));
            normalIndices.assign(normalIndices.size(), 0);
        }

        // Into the generator's space.
        getMatrix.apply(path);
        const SbMatrix& matrix = getMatrix.getMatrix();
        for (SbVec3f& p : coordinates)
            matrix.multVecMatrix(p, p);
        for (SbVec3f& n : normals)
            matrix.multDirMatrix(n, n);

        builtMesh.buildFromTriangleStrips(std::int32_t(i), coordinates, normalIndices, normals,
                                          coordIndices, stripLengths);
    }

    geometryFound = stripPaths.getLength() > 0;
    rebuild = false;
}

void SoGenerateWingedEdge::requestRebuild()
{
    rebuild = true;
}

void SoGenerateWingedEdge::resetWorkingMesh()
{
    workingMesh.copyCurrent = 0;
}

void SoGenerateWingedEdge::invalidateDisplayLists()
{
    workingMesh.listsValid = 0;
}

void SoGenerateWingedEdge::setVisualizationMode(int mode)
{
    visualizationMode.setValue(mode);
    workingMesh.setVisualizationMode(mode);
}

void SoGenerateWingedEdge::setCurvatureMode(int mode)
{
    curvatureMode.setValue(mode);
    workingMesh.setCurvatureMode(mode);
}

int SoGenerateWingedEdge::getNumOriginalFaces() const
{
    return builtMesh.getNumFaces();
}
