#pragma once
// What the actions other than GL rendering see of a scene: the first pick along a ray, the
// bounding box, and the triangles a callback traversal receives.
#include <Inventor/SbBox3f.h>
#include <Inventor/SbLinear.h>
#include <Inventor/SoType.h>

class SoNode;

struct PickHit {
    bool hit = false;
    SbVec3f point;
    SoType tail; // type of the picked path's last node
};

PickHit pickFirst(SoNode* root, const SbVec3f& from, const SbVec3f& direction);
SbBox3f boundingBox(SoNode* root);
int callbackTriangles(SoNode* root);
