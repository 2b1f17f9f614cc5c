/*
 * Applies one Coin action to a scene graph and reduces its result to a plain value: the first
 * picked point along a ray, the bounding box, or the number of triangles a callback traversal
 * generates. The functions share no state.
 */
#include "ShapeProbe.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPath.h>
#include <Inventor/SoPickedPoint.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoRayPickAction.h>
#include <Inventor/nodes/SoShape.h>

PickHit pickFirst(SoNode* root, const SbVec3f& from, const SbVec3f& direction)
{
    SoRayPickAction pick(SbViewportRegion(100, 100));
    // setRay takes the ray in world space, so the viewport size does not place it.
    pick.setRay(from, direction);
    pick.apply(root);
    PickHit result;
    const SoPickedPoint* p = pick.getPickedPoint();
    // On a miss, hit stays false and point and tail keep their default values.
    if (p) {
        result.hit = true;
        result.point = p->getPoint();
        result.tail = p->getPath()->getTail()->getTypeId();
    }
    return result;
}

SbBox3f boundingBox(SoNode* root)
{
    SoGetBoundingBoxAction box(SbViewportRegion(100, 100));
    box.apply(root);
    return box.getBoundingBox();
}

int callbackTriangles(SoNode* root)
{
    SoCallbackAction callback;
    int triangles = 0;
    callback.addTriangleCallback(
        SoShape::getClassTypeId(),
        [](void* n, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*,
           const SoPrimitiveVertex*) { ++*static_cast<int*>(n); },
        &triangles);
    callback.apply(root);
    return triangles;
}
