/*
 * Splices winged-edge faces together for tests. The single-edge merge relinks the four wings
 * around the edge so that both cycles become one, moves face2's edges over to face1, and drops the
 * edge and face2. The predicate version first picks edges whose faces no earlier pick has used,
 * then merges across them and renumbers.
 */
#include "WingedEdgeEdit.h"

#include "base/wingededge/SbWEObject.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Returns a reference, so assigning to it rewrites the wing on f's side of the edge. Any f other
// than face1 selects the face2 side.
SbWEEdge*& nextWing(SbWEEdge* e, const SbWEFace* f)
{
    return e->face1 == f ? e->next1 : e->next2;
}
SbWEEdge*& prevWing(SbWEEdge* e, const SbWEFace* f)
{
    return e->face1 == f ? e->prev1 : e->prev2;
}

template <class List>
void removeEdge(List& list, const SbWEEdge* edge)
{
    list.erase(std::remove(list.begin(), list.end(), edge), list.end());
}

} // namespace

SbWEFace* mergeFacesAcross(SbWEObject& object, SbWEEdge* d)
{
    SbWEFace* A = d->face1;
    SbWEFace* B = d->face2;
    if (!A || !B || A == B)
        return nullptr;
    // A's cycle ... pA -> d -> nA ..., B's ... pB -> d -> nB ...; joined: pA -> nB ... pB -> nA.
    SbWEEdge* pA = d->prev1;
    SbWEEdge* nA = d->next1;
    SbWEEdge* pB = d->prev2;
    SbWEEdge* nB = d->next2;
    // For triangles A = pA -> d -> nA and B = pB -> d -> nB, the result is the quad pA -> nB -> pB
    // -> nA. nB and pB still name B here, which is why relinking comes before the faces are
    // renamed.
    nextWing(pA, A) = nB;
    prevWing(nB, B) = pA;
    nextWing(pB, B) = nA;
    prevWing(nA, A) = pB;
    // Every edge of B except d moves to A, taking A's place on whichever side named B.
    for (SbWEEdge* e : B->edges) {
        if (e == d)
            continue;
        if (e->face1 == B)
            e->face1 = A;
        else if (e->face2 == B)
            e->face2 = A;
        A->edges.push_back(e);
    }
    removeEdge(A->edges, d);
    removeEdge(d->vertex1->edges, d);
    removeEdge(d->vertex2->edges, d);
    object.faces.erase(B);
    object.edges.erase(d);
    return A;
}

int mergeFacesAcross(SbWEObject& object, const std::function<bool(const SbWEEdge&)>& select)
{
    // Edges are collected first and merged afterwards, because each merge erases an edge from the
    // list being walked.
    std::vector<SbWEEdge*> chosen;
    std::set<const SbWEFace*> used;
    for (SbWEEdge& e : object.edges) {
        // A face used by one pick is never named by another, so no chosen edge refers to a face
        // that an earlier merge removed.
        if (!e.face1 || !e.face2 || !select(e) || used.count(e.face1) || used.count(e.face2))
            continue;
        used.insert(e.face1);
        used.insert(e.face2);
        chosen.push_back(&e);
    }
    int merged = 0;
    for (SbWEEdge* e : chosen)
        merged += mergeFacesAcross(object, e) ? 1 : 0;
    // Renumbering comes once, after all merges, which leave gaps in the ids.
    object.renumber();
    return merged;
}
