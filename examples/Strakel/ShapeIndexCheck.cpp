#include "ShapeIndexCheck.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoNormalElement.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoIndexedShape.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoPointSet.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoTriangleStripSet.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <cstdint>
#include <string>

namespace {

// One shape's verdict: the first bad entry (empty when none) and whether it asks for a vertex.
struct ShapeVerdict {
    std::string bad;
    bool hasVertices = false;
};

std::string describe(const SoNode* shape, const char* field, int64_t value, int64_t count,
                     const char* what)
{
    return std::string(shape->getTypeId().getName().getString()) + " " + field + " " +
           std::to_string(value) + " (" + std::to_string(count) + " " + what + ")";
}

// The first entry that is neither -1 (a separator or "none") nor an index below count; sets
// used when an entry indexes something.
bool firstIndexNotBelow(const SoMFInt32& indices, int64_t count, int32_t& bad, bool& used)
{
    const int32_t* values = indices.getValues(0);
    for (int i = 0; i < indices.getNum(); ++i) {
        if (values[i] < -1 || values[i] >= count) {
            bad = values[i];
            return true;
        }
        used |= values[i] >= 0;
    }
    return false;
}

// A normalIndex that is empty or the single -1 means "use coordIndex" or "no normal indices".
bool hasOwnIndices(const SoMFInt32& indices)
{
    return indices.getNum() > 1 || (indices.getNum() == 1 && indices[0] != -1);
}

// The vertices that counts ask for, from startIndex on: -1 means the rest of the points.
void checkCounts(const SoNode* shape, const SoMFInt32& counts, int32_t start, int64_t points,
                 ShapeVerdict& verdict)
{
    if (start < 0) {
        verdict.bad = describe(shape, "startIndex", start, points, "points");
        return;
    }
    int64_t needed = start;
    for (int i = 0; i < counts.getNum(); ++i) {
        const int32_t n = counts[i];
        if (n > 0)
            needed += n;
        if (n < -1 || needed > points) {
            verdict.bad = describe(shape, "numVertices", n, points, "points");
            return;
        }
        verdict.hasVertices |= n > 0 || (n == -1 && points > start);
    }
}

ShapeVerdict checkShape(SoVertexShape* shape, SoState* state)
{
    ShapeVerdict verdict;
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

    int32_t bad = 0;
    bool unused = false;
    if (shape->isOfType(SoIndexedShape::getClassTypeId())) {
        SoIndexedShape* indexed = static_cast<SoIndexedShape*>(shape);
        if (firstIndexNotBelow(indexed->coordIndex, points, bad, verdict.hasVertices))
            verdict.bad = describe(shape, "coordIndex", bad, points, "points");
        // Without normals Coin computes its own and does not read normalIndex.
        else if (normals > 0 && hasOwnIndices(indexed->normalIndex) &&
                 firstIndexNotBelow(indexed->normalIndex, normals, bad, unused))
            verdict.bad = describe(shape, "normalIndex", bad, normals, "normals");
    } else if (shape->isOfType(SoFaceSet::getClassTypeId())) {
        SoFaceSet* set = static_cast<SoFaceSet*>(shape);
        checkCounts(shape, set->numVertices, set->startIndex.getValue(), points, verdict);
    } else if (shape->isOfType(SoTriangleStripSet::getClassTypeId())) {
        SoTriangleStripSet* set = static_cast<SoTriangleStripSet*>(shape);
        checkCounts(shape, set->numVertices, set->startIndex.getValue(), points, verdict);
    } else if (shape->isOfType(SoLineSet::getClassTypeId())) {
        SoLineSet* set = static_cast<SoLineSet*>(shape);
        checkCounts(shape, set->numVertices, set->startIndex.getValue(), points, verdict);
    } else if (shape->isOfType(SoPointSet::getClassTypeId())) {
        SoPointSet* set = static_cast<SoPointSet*>(shape);
        const int32_t start = set->startIndex.getValue();
        const int32_t n = set->numPoints.getValue();
        if (start < 0)
            verdict.bad = describe(shape, "startIndex", start, points, "points");
        else if (n < -1 || int64_t(start) + (n > 0 ? n : 0) > points)
            verdict.bad = describe(shape, "numPoints", n, points, "points");
    } else if (shape->isOfType(SoQuadMesh::getClassTypeId())) {
        SoQuadMesh* mesh = static_cast<SoQuadMesh*>(shape);
        const int32_t start = mesh->startIndex.getValue();
        const int32_t columns = mesh->verticesPerColumn.getValue();
        const int32_t rows = mesh->verticesPerRow.getValue();
        if (start < 0)
            verdict.bad = describe(shape, "startIndex", start, points, "points");
        else if (columns < 0 || int64_t(start) + int64_t(columns) * (rows > 0 ? rows : 0) > points)
            verdict.bad = describe(shape, "verticesPerColumn", columns, points, "points");
        else if (rows < 0)
            verdict.bad = describe(shape, "verticesPerRow", rows, points, "points");
        verdict.hasVertices = columns > 0 && rows > 0;
    } else {
        verdict.hasVertices = true; // a vertex shape of another kind: taken as it is
    }
    return verdict;
}

bool givesFaces(const SoNode* shape)
{
    return !shape->isOfType(SoPointSet::getClassTypeId()) &&
           !shape->isOfType(SoLineSet::getClassTypeId()) &&
           !shape->isOfType(SoIndexedLineSet::getClassTypeId());
}

// Checks a vertex shape with the points and normals in force, and keeps the shape's own traversal
// (which would generate primitives) from running.
SoCallbackAction::Response checkVertexShape(void* data, SoCallbackAction* action,
                                            const SoNode* node)
{
    ShapeIndexReport* report = static_cast<ShapeIndexReport*>(data);
    SoVertexShape* shape = static_cast<SoVertexShape*>(const_cast<SoNode*>(node));
    const ShapeVerdict verdict = checkShape(shape, action->getState());
    if (report->firstBadIndex.empty())
        report->firstBadIndex = verdict.bad;
    if (verdict.bad.empty() && verdict.hasVertices && givesFaces(node))
        ++report->faceShapes;
    return SoCallbackAction::PRUNE;
}

// Counts the other shapes (cubes, spheres, text ...), which make their own vertices.
SoCallbackAction::Response countShape(void* data, SoCallbackAction*, const SoNode* node)
{
    if (!node->isOfType(SoVertexShape::getClassTypeId()))
        ++static_cast<ShapeIndexReport*>(data)->faceShapes;
    return SoCallbackAction::PRUNE;
}

} // namespace

ShapeIndexReport checkShapeIndices(SoNode* scene)
{
    ShapeIndexReport report;
    SoCallbackAction action;
    action.addPreCallback(SoVertexShape::getClassTypeId(), checkVertexShape, &report);
    action.addPreCallback(SoShape::getClassTypeId(), countShape, &report);
    action.apply(scene);
    return report;
}

bool shapeIndicesInRange(SoNode* scene)
{
    return checkShapeIndices(scene).firstBadIndex.empty();
}
