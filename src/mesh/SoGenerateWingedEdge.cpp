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
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodes/SoAnnotation.h>
#include <Inventor/nodes/SoAntiSquish.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoNormal.h>
#include <Inventor/nodes/SoSelection.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSurroundScale.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransformSeparator.h>
#include <Inventor/nodes/SoUnits.h>
#include <Inventor/nodes/SoVertexProperty.h>
#include <Inventor/SoPath.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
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

bool isFinite(const SbVec3f& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool isFinite(const SbMatrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m[r][c]))
                return false;
    return true;
}

// Moves v by the matrix as a point (with the homogeneous divide) or as a direction, in place;
// false, leaving v alone, when the result is not a finite single-precision vector.  Whatever
// stays far inside the float range is transformed by Coin's own single-precision product, so
// ordinary models come out exactly as Coin places them; the rest is computed in double precision,
// which neither overflows nor divides by zero on the way.
bool transformFinite(const SbMatrix& m, SbVec3f& v, bool point)
{
    if (!isFinite(v))
        return false;
    constexpr double safe = 1e36; // sums of four such terms stay below FLT_MAX
    double out[4];
    double largest = 0.0;
    const int columns = point ? 4 : 3;
    for (int c = 0; c < columns; ++c) {
        double sum = point ? double(m[3][c]) : 0.0;
        largest = std::max(largest, std::fabs(sum));
        for (int r = 0; r < 3; ++r) {
            const double term = double(v[r]) * double(m[r][c]);
            largest = std::max(largest, std::fabs(term));
            sum += term;
        }
        out[c] = sum;
    }
    const double w = point ? out[3] : 1.0;
    if (largest < safe && std::fabs(w) > 1.0 / safe) {
        if (point)
            m.multVecMatrix(v, v);
        else
            m.multDirMatrix(v, v);
        return isFinite(v);
    }
    if (!(w != 0.0))
        return false;
    for (int c = 0; c < 3; ++c) {
        const double x = out[c] / w;
        if (!(std::fabs(x) <= double(std::numeric_limits<float>::max())))
            return false;
        out[c] = x;
    }
    v.setValue(float(out[0]), float(out[1]), float(out[2]));
    return true;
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

// The matrices of a list of paths from one head, into the head's space, as a get-matrix action
// gives them for each path, in one pass: the paths come in search order, so each shares its
// beginning with the one before, and the matrix before a child on the way is built on the one
// the path before left there.  Every node off the paths is asked for its matrix once.  A path
// through a group that does not simply traverse its children in order (an array, a level of
// detail, a VRML transform, a switch that inherits its choice) gets a get-matrix action of its own.
class PathMatrices {
public:
    explicit PathMatrices(const SoPathList& paths) : matrices(std::size_t(paths.getLength()))
    {
        const SoPath* previous = nullptr;
        for (int i = 0; i < paths.getLength(); ++i) {
            SoPath* path = paths[i];
            if (!followsChildrenInOrder(*path) || !along(*path, previous, matrices[std::size_t(i)])) {
                single.apply(path);
                matrices[std::size_t(i)] = single.getMatrix();
                previous = nullptr;
                continue;
            }
            previous = path;
        }
    }

    const SbMatrix& matrix(int i) const { return matrices[std::size_t(i)]; }

private:
    // The matrix before the child `child` of the group at depth `depth` of the current path.
    struct Level {
        int child;
        SbMatrix before;
    };

    static bool followsChildrenInOrder(const SoPath& path)
    {
        for (int l = 0; l + 1 < path.getLength(); ++l) {
            const SoType t = path.getNode(l)->getTypeId();
            if (!plainGroup(t) && t != SoSeparator::getClassTypeId() && t != SoTransformSeparator::getClassTypeId() &&
                t != SoAnnotation::getClassTypeId() && t != SoSelection::getClassTypeId() &&
                !t.isDerivedFrom(SoSwitch::getClassTypeId()))
                return false;
        }
        return true;
    }

    static bool plainGroup(const SoType& t)
    {
        return t == SoGroup::getClassTypeId() || t.isDerivedFrom(SoGenerateWingedEdge::getClassTypeId());
    }

    // Applies what a node off the path does to the matrix of the nodes after it, as the get-matrix
    // action does when it passes the node on its way: a separator keeps its transforms to itself,
    // a plain group passes its children's on, a switch its chosen child's, any other node gives its
    // own matrix.  False for a group with rules of its own (an array, a level of detail, a VRML
    // group, a switch that inherits its choice) and for a node whose matrix
    // depends on the one before it (units, anti-squish, surround scale): those are left to an action.
    bool passOne(SoNode* node, SbMatrix& m)
    {
        const SoType t = node->getTypeId();
        if (t.isDerivedFrom(SoSeparator::getClassTypeId()) || t.isDerivedFrom(SoTransformSeparator::getClassTypeId()))
            return true;
        // Nodes whose matrix depends on the matrix before them are left to an action.
        if (t.isDerivedFrom(SoUnits::getClassTypeId()) || t.isDerivedFrom(SoAntiSquish::getClassTypeId()) ||
            t.isDerivedFrom(SoSurroundScale::getClassTypeId()))
            return false;
        SoChildList* children = node->getChildren();
        if (!children) {
            single.apply(node);
            m.multLeft(single.getMatrix());
            return true;
        }
        if (t.isDerivedFrom(SoSwitch::getClassTypeId())) {
            const int which = static_cast<SoSwitch*>(node)->whichChild.getValue();
            if (which == SO_SWITCH_NONE)
                return true;
            if (which >= 0)
                return which >= children->getLength() || passOne((*children)[which], m);
            if (which != SO_SWITCH_ALL)
                return false; // inherits the choice of a switch before it
        } else if (!plainGroup(t)) {
            return false;
        }
        for (int c = 0; c < children->getLength(); ++c)
            if (!passOne((*children)[c], m))
                return false;
        return true;
    }

    // Applies what the children [from, to) of a group on the path do to the matrix; the action
    // skips those that affect no state.
    bool pass(const SoNode* group, int from, int to, SbMatrix& m)
    {
        if (group->isOfType(SoSwitch::getClassTypeId())) {
            // A switch on the path traverses its chosen child only, or all of them.
            const int which = static_cast<const SoSwitch*>(group)->whichChild.getValue();
            if (which != SO_SWITCH_ALL)
                return which >= 0;
        }
        SoChildList* children = group->getChildren();
        for (int c = from; c < to; ++c) {
            SoNode* child = (*children)[c];
            if (child->affectsState() && !passOne(child, m))
                return false;
        }
        return true;
    }

    // The matrix of the path, built on the levels the previous path left; false when a node on
    // the way has to be left to an action.
    bool along(const SoPath& path, const SoPath* previous, SbMatrix& result)
    {
        const int depth = path.getLength() - 1; // groups at depths 0 .. depth - 1
        // Depths whose group and child both agree with the previous path.
        int shared = 0;
        if (previous && previous->getHead() == path.getHead() && int(levels.size()) >= 1) {
            const int limit = std::min(depth, previous->getLength() - 1);
            while (shared + 1 < limit && path.getIndex(shared + 1) == previous->getIndex(shared + 1))
                ++shared;
            // At depth `shared` the new path takes a later child of the same group.
            if (shared >= limit || path.getIndex(shared + 1) <= previous->getIndex(shared + 1))
                previous = nullptr;
        } else {
            previous = nullptr;
        }
        levels.resize(std::size_t(depth));
        int first = 0; // the first depth built afresh
        if (previous) {
            Level& level = levels[std::size_t(shared)];
            const int to = path.getIndex(shared + 1);
            if (!pass(path.getNode(shared), level.child, to, level.before)) // the old child is passed now
                return false;
            level.child = to;
            first = shared + 1;
        } else {
            levels[0].before.makeIdentity();
            if (!pass(path.getNode(0), 0, path.getIndex(1), levels[0].before))
                return false;
            levels[0].child = path.getIndex(1);
            first = 1;
        }
        for (int l = first; l < depth; ++l) {
            Level& level = levels[std::size_t(l)];
            level.before = levels[std::size_t(l - 1)].before;
            level.child = path.getIndex(l + 1);
            if (!pass(path.getNode(l), 0, level.child, level.before))
                return false;
        }
        result = levels[std::size_t(depth - 1)].before;
        return true;
    }

    std::vector<SbMatrix> matrices;
    std::vector<Level> levels;
    SoGetMatrixAction single{SbViewportRegion()};
};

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
    builtInput.clear();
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
    // A rebuild leaves the mesh as built in the working mesh; any other refresh builds it again.
    const bool built = rebuild;
    if (rebuild)
        build();
    if (!workingMesh.copyCurrent) {
        if (!geometryFound) {
            workingMesh.clear();
        } else {
            if (!built)
                buildAgain();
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
    // The old mesh goes first, so that it never lives beside the new one.  Its settings stay, as
    // clearing keeps them; a refresh with geometry sets them anew.
    workingMesh.clear();
    workingMesh.copyCurrent = 0;
    builtInput.clear();
    builtFaces = 0;

    SoPathList coordinatePaths, normalPaths, stripPaths;
    findAll(this, SoCoordinate3::getClassTypeId(), coordinatePaths);
    findAll(this, SoNormal::getClassTypeId(), normalPaths);
    findAll(this, SoIndexedTriangleStripSet::getClassTypeId(), stripPaths);

    // Every strip set's matrix into this node's space, in one pass over all paths.
    const PathMatrices matrices(stripPaths);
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

        // Into the generator's space.  A point that is not finite there is left out with the
        // triangles that use it: its index is moved past the points, which the builder skips.  A
        // normal that is not finite is dropped, so its vertex takes the normal of its faces.
        const SbMatrix& matrix = matrices.matrix(i);
        const bool finiteMatrix = isFinite(matrix);
        std::vector<bool> finitePoint(coordinates.size(), true);
        int badPoints = 0, firstBadPoint = 0;
        for (std::size_t k = 0; k < coordinates.size(); ++k) {
            if (finiteMatrix && transformFinite(matrix, coordinates[k], true))
                continue;
            finitePoint[k] = false;
            if (badPoints++ == 0)
                firstBadPoint = int(k);
        }
        int badNormals = 0, firstBadNormal = 0;
        for (std::size_t k = 0; k < normals.size(); ++k) {
            if (finiteMatrix && transformFinite(matrix, normals[k], false))
                continue;
            normals[k].setValue(0.0f, 0.0f, 0.0f);
            if (badNormals++ == 0)
                firstBadNormal = int(k);
        }
        if (badPoints > 0) {
            for (std::int32_t& c : coordIndices)
                if (c >= 0 && std::size_t(c) < coordinates.size() && !finitePoint[std::size_t(c)])
                    c = std::int32_t(coordinates.size());
            ::warn("SoGenerateWingedEdge::build",
                   "%s: %i points are not finite in the generator's space (the first is point %i); "
                   "the triangles using them are skipped",
                   describe(i, strips).c_str(), badPoints, firstBadPoint);
        }
        if (badNormals > 0)
            ::warn("SoGenerateWingedEdge::build",
                   "%s: %i normals are not finite in the generator's space (the first is normal %i); "
                   "their vertices take the normals of their faces",
                   describe(i, strips).c_str(), badNormals, firstBadNormal);

        workingMesh.buildFromTriangleStrips(std::int32_t(i), coordinates, normalIndices, normals,
                                            coordIndices, stripLengths);
        ObjectInput input;
        input.objectId = std::int32_t(i);
        input.coordinates = coordinates;
        input.normals = normals;
        input.coordIndices = coordIndices;
        if (useNormals)
            input.normalIndices = normalIndices; // without, every corner takes the zero normal
        input.stripLengths = stripLengths;
        builtInput.push_back(std::move(input));
    }

    builtFaces = workingMesh.getNumFaces();
    geometryFound = stripPaths.getLength() > 0;
    // The paths go oldest first: each is an entry of its nodes' child-list auditors, which Coin
    // looks up from the front, so this order keeps thousands of paths quick to drop.
    coordinatePaths.truncate(0);
    normalPaths.truncate(0);
    stripPaths.truncate(0);
    rebuild = false;
}

void SoGenerateWingedEdge::buildAgain()
{
    workingMesh.clear();
    WarningMute quiet;
    for (const ObjectInput& input : builtInput)
        workingMesh.buildFromTriangleStrips(input.objectId, input.coordinates, input.normalIndices,
                                            input.normals, input.coordIndices, input.stripLengths);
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
    return builtFaces;
}
