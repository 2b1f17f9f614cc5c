#include "ShapeIndexCheck.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoNormalElement.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoIndexedShape.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoPointSet.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoTriangleStripSet.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <cstdint>

namespace {

struct CheckResult {
    bool inRange = true;
};

// Every entry is -1 (a separator or "none") or an index below count.
bool indicesBelow(const SoMFInt32& indices, int64_t count)
{
    const int32_t* values = indices.getValues(0);
    for (int i = 0; i < indices.getNum(); ++i)
        if (values[i] < -1 || values[i] >= count)
            return false;
    return true;
}

// A normalIndex that is empty or the single -1 means "use coordIndex" or "no normal indices".
bool hasOwnIndices(const SoMFInt32& indices)
{
    return indices.getNum() > 1 || (indices.getNum() == 1 && indices[0] != -1);
}

// The vertices that counts ask for, from startIndex on: -1 means the rest of the points.
bool countsWithin(const SoMFInt32& counts, int32_t start, int64_t points)
{
    if (start < 0)
        return false;
    int64_t needed = start;
    for (int i = 0; i < counts.getNum(); ++i) {
        const int32_t n = counts[i];
        if (n < -1)
            return false;
        if (n > 0)
            needed += n;
    }
    return needed <= points;
}

bool shapeInRange(SoVertexShape* shape, SoState* state)
{
    // A shape's own vertex property replaces the points and normals of the state when it has any.
    int64_t points = SoCoordinateElement::getInstance(state)->getNum();
    int64_t normals = SoNormalElement::getInstance(state)->getNum();
    SoNode* property = shape->vertexProperty.getValue();
    if (property && property->isOfType(SoVertexProperty::getClassTypeId())) {
        SoVertexProperty* vp = static_cast<SoVertexProperty*>(property);
        if (vp->vertex.getNum() > 0)
            points = vp->vertex.getNum();
        if (vp->normal.getNum() > 0)
            normals = vp->normal.getNum();
    }

    if (shape->isOfType(SoIndexedShape::getClassTypeId())) {
        SoIndexedShape* indexed = static_cast<SoIndexedShape*>(shape);
        if (!indicesBelow(indexed->coordIndex, points))
            return false;
        // Without normals Coin computes its own and does not read normalIndex.
        if (normals > 0 && hasOwnIndices(indexed->normalIndex) &&
            !indicesBelow(indexed->normalIndex, normals))
            return false;
        return true;
    }
    if (shape->isOfType(SoFaceSet::getClassTypeId())) {
        SoFaceSet* set = static_cast<SoFaceSet*>(shape);
        return countsWithin(set->numVertices, set->startIndex.getValue(), points);
    }
    if (shape->isOfType(SoTriangleStripSet::getClassTypeId())) {
        SoTriangleStripSet* set = static_cast<SoTriangleStripSet*>(shape);
        return countsWithin(set->numVertices, set->startIndex.getValue(), points);
    }
    if (shape->isOfType(SoLineSet::getClassTypeId())) {
        SoLineSet* set = static_cast<SoLineSet*>(shape);
        return countsWithin(set->numVertices, set->startIndex.getValue(), points);
    }
    if (shape->isOfType(SoPointSet::getClassTypeId())) {
        SoPointSet* set = static_cast<SoPointSet*>(shape);
        const int32_t start = set->startIndex.getValue();
        const int32_t n = set->numPoints.getValue();
        return start >= 0 && n >= -1 && int64_t(start) + (n > 0 ? n : 0) <= points;
    }
    if (shape->isOfType(SoQuadMesh::getClassTypeId())) {
        SoQuadMesh* mesh = static_cast<SoQuadMesh*>(shape);
        const int32_t start = mesh->startIndex.getValue();
        const int32_t columns = mesh->verticesPerColumn.getValue();
        const int32_t rows = mesh->verticesPerRow.getValue();
        return start >= 0 && columns >= 0 && rows >= 0 &&
               int64_t(start) + int64_t(columns) * rows <= points;
    }
    return true;
}

// Checks the shape with the points and normals in force, and keeps the shape's own traversal
// (which would generate primitives) from running.
SoCallbackAction::Response checkShape(void* data, SoCallbackAction* action, const SoNode* node)
{
    CheckResult* result = static_cast<CheckResult*>(data);
    SoVertexShape* shape = static_cast<SoVertexShape*>(const_cast<SoNode*>(node));
    if (!shapeInRange(shape, action->getState()))
        result->inRange = false;
    return SoCallbackAction::PRUNE;
}

} // namespace

bool shapeIndicesInRange(SoNode* scene)
{
    CheckResult result;
    SoCallbackAction action;
    action.addPreCallback(SoVertexShape::getClassTypeId(), checkShape, &result);
    action.apply(scene);
    return result.inRange;
}
