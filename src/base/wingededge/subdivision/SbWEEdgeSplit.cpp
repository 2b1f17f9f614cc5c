/*
 * Splits edges at a given vertex: split shortens e to end at m and adds a half from m on to e's
 * old vertex2, spliced into both wing cycles; restoreFaceLists appends such halves to a face left
 * unsplit.
 */
#include "base/wingededge/subdivision/SbWEEdgeSplit.h"

#include "base/wingededge/SbWEObject.h"
#include "base/wingededge/SbWEWings.h"

using namespace SbWEWings;

SbWEEdge* SbWEEdgeSplit::split(SbWEObject& object, SbWEEdge* e, SbWEVertex* m, std::int32_t id)
{
    SbWEVertex* b = e->vertex2;
    SbWEEdge* half = object.edges.push_back(new SbWEEdge);
    half->id = id;
    half->objectId = e->objectId;
    half->flags = e->flags;
    half->vertex1 = m;
    half->vertex2 = b;
    half->face1 = e->face1;
    half->face2 = e->face2;
    e->vertex2 = m;

    // Face1's cycle: ... prev1 -> half -> e -> next1 ...
    SbWEEdge* before = e->prev1;
    half->prev1 = before;
    half->next1 = e;
    e->prev1 = half;
    // Only a neighbour distinct from e is rewired to point at half.
    if (before && before != e)
        setNextIn(before, e->face1, half);
    // Face2's cycle, or the border loop where face2 is missing: ... prev2 -> e -> half -> next2 ...
    SbWEEdge* after = e->next2;
    half->prev2 = e;
    half->next2 = after;
    e->next2 = half;
    if (after && after != e)
        setPrevIn(after, e->face2, half);

    b->edges.push_back(half);
    // The old far end now meets half instead of e, and m gets both.
    removeAll(b->edges, e);
    m->edges.push_back(e);
    m->edges.push_back(half);
    return half;
}

void SbWEEdgeSplit::restoreFaceLists(SbWEFace* f, const std::vector<SbWEEdge*>& halfOf)
{
    const std::size_t listed = f->edges.size();
    // Only the entries listed before the call are read, so the appended halves are not looked up
    // again.
    for (std::size_t i = 0; i < listed; ++i) {
        const SbWEEdge* e = f->edges[i];
        if (e->id >= 0 && std::size_t(e->id) < halfOf.size() && halfOf[e->id])
            f->edges.push_back(halfOf[e->id]);
    }
}
