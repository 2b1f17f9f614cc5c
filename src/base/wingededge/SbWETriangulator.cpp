/*
 * Cuts each face of more than three edges into a fan of triangles by splicing new edge and face
 * records into the winged-edge lists; triangulate then stamps the object's id on every record. cut
 * visits only faces present at the start, checks each cycle with walkCycle, and rewires the wings
 * with replaceFace and link.
 */
#include "base/wingededge/SbWETriangulator.h"

#include "base/wingededge/SbWEObject.h"
#include "base/wingededge/SbWEWings.h"

#include <vector>

using namespace SbWEWings;

namespace {

SbVec3f normalized(const SbVec3f& v)
{
    const float length = v.length();
    return length > 0.0f ? v / length : SbVec3f(0, 0, 0);
}

} // namespace

void SbWETriangulator::triangulate(SbWEObject& object)
{
    cut(object);
    object.stampObjectId();
}

void SbWETriangulator::triangulateStamped(SbWEObject& object)
{
    cut(object);
}

void SbWETriangulator::cut(SbWEObject& object)
{
    std::int32_t nextEdge = object.numEdges;
    std::int32_t nextFace = object.numFaces;
    // New faces are appended at the list end with ids from numFaces up, so these bounds stop the
    // walk before it reaches them.
    const std::int32_t lastInitial = object.numFaces - 1;
    const std::size_t initialCount = object.faces.size();

    std::vector<SbWEEdge*> ring;
    std::vector<SbWEVertex*> ends;
    SbWEFace* f = object.faces.empty() ? nullptr : &object.faces.front();
    for (std::size_t visited = 0; f && visited < initialCount && f->id <= lastInitial;
         ++visited, f = object.faces.next(f)) {
        const std::size_t k = f->edges.size();
        if (k <= 3 || !walkCycle(f, ring, ends))
            continue;
        bool twoSided = false;
        // The side helpers read such an edge from its face1 side only, so a face that has one is
        // left uncut.
        for (const SbWEEdge* e : ring)
            twoSided |= e->face1 == e->face2;
        if (twoSided)
            continue;

        // Cut off the fan triangles (w(i-1), w(i), A) one by one; `cur` runs from A to w(i-1).
        SbWEVertex* apex = startIn(ring[0], f);
        SbWEEdge* before = ring[k - 1];
        SbWEEdge* cur = ring[0];
        // Example: a pentagon (k = 5) runs i = 1 and 2, cutting off two triangles, and f keeps the
        // third.
        for (std::size_t i = 1; i + 2 < k; ++i) {
            SbWEEdge* next = ring[i];
            SbWEEdge* after = ring[i + 1];
            SbWEVertex* wi = ends[i];
            SbWEVertex* wPrev = ends[i - 1];

            SbWEEdge* e = object.edges.push_back(new SbWEEdge);
            e->id = nextEdge++;
            e->objectId = object.objectId;
            SbWEFace* g = object.faces.push_back(new SbWEFace);
            g->id = nextFace++;
            g->objectId = object.objectId;
            g->normal = f->normal;

            removeAll(f->edges, cur); // first, so that a quad's list never outgrows its record
            removeAll(f->edges, next);
            f->edges.push_back(e);
            g->edges = {cur, next, e};
            apex->edges.push_back(e);
            wi->edges.push_back(e);

            e->vertex1 = wi;
            e->vertex2 = apex;
            e->face1 = f;
            e->face2 = g;
            // Faces are replaced before linking because link picks the wing by which side names g.
            replaceFace(cur, f, g);
            replaceFace(next, f, g);
            link(cur, next, g);
            link(next, e, g);
            link(e, cur, g);
            link(before, e, f);
            link(e, after, f);

            // The cut triangle's normal comes from its corners; a degenerate triangle gets the
            // zero vector.
            g->normal = normalized((apex->position - wi->position).cross(wPrev->position - wi->position));
            cur = e;
        }
    }
    object.numEdges = nextEdge;
    object.numFaces = nextFace;
}
