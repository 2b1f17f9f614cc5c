#include "base/wingededge/SbWEOrientation.h"

#include "base/wingededge/SbWEObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A volume is clearly below zero when it lies below zero by more than this part of the sum of
// its terms' sizes: far beyond the rounding of the sum (each term is exact to about 1e-16 of its
// size), while a surface whose inside has no thickness (two layers on one another) is left alone.
const double definiteShare = 1e-6;

struct Point {
    double x, y, z;
};

Point relative(const SbVec3f& p, const SbVec3f& origin)
{
    return {double(p[0]) - double(origin[0]), double(p[1]) - double(origin[1]), double(p[2]) - double(origin[2])};
}

// The positions of a face's cycle in walk order (the ring walk of the face), each vertex once,
// relative to the origin; false when the cycle breaks off, does not come back after as many
// edges as the face lists, meets an edge that lacks a face, or runs an edge against the
// orientation rule (in face1's cycle from vertex2 to vertex1, in face2's from vertex1 to vertex2).
bool faceCycle(const SbWEFace& f, const SbVec3f& origin, std::vector<Point>& cycle)
{
    cycle.clear();
    if (f.edges.empty())
        return false;
    const SbWEEdge* first = f.edges.front();
    if (first->face1 != &f && first->face2 != &f)
        return false;
    const SbWEVertex* current = first->face1 == &f ? first->vertex1 : first->vertex2;
    const SbWEEdge* e = first;
    for (std::size_t steps = 0; steps < f.edges.size(); ++steps) {
        if (!current || e->isBorder())
            return false;
        cycle.push_back(relative(current->position, origin));
        e = e->vertex1 == current ? e->next1 : e->next2;
        if (!e)
            return false;
        if (e->face1 == &f && e->vertex2 == current)
            current = e->vertex1;
        else if (e->face2 == &f && e->vertex1 == current)
            current = e->vertex2;
        else
            return false;
        if (e == first)
            return steps + 1 == f.edges.size();
    }
    return false;
}

} // namespace

bool SbWEOrientation::enclosedVolume(const SbWEObject& object, double& volume, double& magnitude)
{
    volume = magnitude = 0.0;
    if (object.faces.empty() || object.vertices.empty())
        return false;
    // The terms are taken about a point of the object, where they stay as small as the object.
    // Every edge of a face is met on the face's cycle, and an edge without faces has no part in
    // any volume, so the cycles also tell whether an edge lacks a face.
    const SbVec3f origin = object.vertices.front().position;

    // Each face as a fan of triangles from its first cycle vertex, each triangle with the signed
    // volume of the tetrahedron it spans with the origin.
    std::vector<Point> cycle;
    double sum = 0.0, sizes = 0.0;
    for (const SbWEFace& f : object.faces) {
        if (!faceCycle(f, origin, cycle))
            return false;
        const Point& a = cycle[0];
        for (std::size_t j = 1; j + 1 < cycle.size(); ++j) {
            const Point& b = cycle[j];
            const Point& c = cycle[j + 1];
            const double term = a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
                                a.z * (b.x * c.y - b.y * c.x);
            sum += term;
            sizes += std::fabs(term);
        }
    }
    if (!std::isfinite(sum) || !std::isfinite(sizes))
        return false;
    volume = sum / 6.0;
    magnitude = sizes / 6.0;
    return true;
}

void SbWEOrientation::reverse(SbWEObject& object)
{
    for (SbWEFace& f : object.faces)
        f.normal = -f.normal;
    for (SbWEEdge& e : object.edges)
        e.reverseEdge();
}

bool SbWEOrientation::turnOutward(SbWEObject& object)
{
    double volume = 0.0, magnitude = 0.0;
    if (!enclosedVolume(object, volume, magnitude) || !(volume < -definiteShare * magnitude))
        return false;
    reverse(object);
    return true;
}
