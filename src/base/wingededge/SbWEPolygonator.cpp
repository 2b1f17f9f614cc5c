#include "base/wingededge/SbWEPolygonator.h"

#include "base/wingededge/SbWEWings.h"
#include "base/wingededge/SbWingedEdge.h"

#include <cmath>

using namespace SbWEWings;

namespace {

SbVec3f normalized(const SbVec3f& v)
{
    const float length = v.length();
    return length > 0.0f ? v / length : SbVec3f(0, 0, 0);
}

// Removes e and joins its two faces when their normals lie within the angle (dot >= limit).
void removeFlatEdge(SbWEObject& object, SbWEEdge* e, double limit)
{
    SbWEFace* f1 = e->face1;
    SbWEFace* f2 = e->face2;
    SbWEVertex* v1 = e->vertex1;
    SbWEVertex* v2 = e->vertex2;
    if (!f1 || !f2 || !v1 || !v2)
        return;
    const SbVec3f nA = f1->normal;
    const SbVec3f nB = f2->normal;
    if (double(nA.dot(nB)) < limit)
        return;
    const bool sameFace = f1 == f2;
    // An edge with the same face on both sides that is no spike holds two parts of the face's
    // boundary together; without it the face would have two boundary loops.
    if (sameFace && v1->edges.size() > 1 && v2->edges.size() > 1)
        return;

    removeAll(f1->edges, e);
    removeAll(f2->edges, e);
    removeAll(v1->edges, e);
    removeAll(v2->edges, e);
    if (!sameFace) {
        for (SbWEEdge* x : f2->edges) {
            if (x->face1 == f2)
                x->face1 = f1;
            if (x->face2 == f2)
                x->face2 = f1;
        }
        f1->edges.insert(f1->edges.end(), f2->edges.begin(), f2->edges.end());
        f2->edges.clear();
    }

    // Join the wings: prev1 continues with next2, prev2 with next1.
    SbWEEdge* prev1 = e->prev1;
    SbWEEdge* next1 = e->next1;
    SbWEEdge* prev2 = e->prev2;
    SbWEEdge* next2 = e->next2;
    if (prev1)
        (prev1->vertex1 == v2 ? prev1->next1 : prev1->next2) = next2;
    if (next2)
        (next2->vertex1 == v2 ? next2->prev2 : next2->prev1) = prev1;
    if (next1)
        (next1->vertex1 == v1 ? next1->prev2 : next1->prev1) = prev2;
    if (prev2)
        (prev2->vertex1 == v1 ? prev2->next1 : prev2->next2) = next1;

    f1->normal = normalized(nA + nB);
    if (!sameFace) {
        object.faces.erase(f2);
    } else {
        if (v1->edges.empty())
            object.vertices.erase(v1);
        if (v2 != v1 && v2->edges.empty())
            object.vertices.erase(v2);
    }
    object.edges.erase(e);
}

} // namespace

void SbWEPolygonator::polygonate(SbWingedEdge& mesh, double angle)
{
    for (SbWEObject& o : mesh.objects)
        polygonate(o, angle);
}

void SbWEPolygonator::polygonate(SbWEObject& object, double angle)
{
    const double degree = 0.017453292519943295;
    const double limit = std::cos(angle * degree);
    const std::size_t count = object.edges.size();
    SbWEEdge* e = count ? &object.edges.front() : nullptr;
    for (std::size_t n = 0; n < count && e; ++n) {
        SbWEEdge* following = object.edges.next(e);
        removeFlatEdge(object, e, limit);
        e = following;
    }
    object.stampObjectId();
}
