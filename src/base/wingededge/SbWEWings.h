#pragma once
// Small helpers for editing winged-edge topology: an edge seen from one of its faces.
//
// In face1's cycle an edge runs from vertex2 to vertex1 (next1 after it, prev1 before it), in
// face2's cycle from vertex1 to vertex2 (next2, prev2).  These helpers pick the side by the face,
// so mesh operations can say "the edge after e in F" without repeating the orientation table.
// When an edge names the same face on both sides, the face1 side is taken.
#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEFace.h"
#include "base/wingededge/SbWEVertex.h"

#include <algorithm>
#include <vector>

namespace SbWEWings {

inline bool onSide1(const SbWEEdge* e, const SbWEFace* f) { return e->face1 == f; }

// Where the edge starts and ends in the face's cycle.
inline SbWEVertex* startIn(const SbWEEdge* e, const SbWEFace* f) { return onSide1(e, f) ? e->vertex2 : e->vertex1; }
inline SbWEVertex* endIn(const SbWEEdge* e, const SbWEFace* f) { return onSide1(e, f) ? e->vertex1 : e->vertex2; }

// The edges after and before it in the face's cycle.
inline SbWEEdge* nextIn(const SbWEEdge* e, const SbWEFace* f) { return onSide1(e, f) ? e->next1 : e->next2; }
inline SbWEEdge* prevIn(const SbWEEdge* e, const SbWEFace* f) { return onSide1(e, f) ? e->prev1 : e->prev2; }
inline void setNextIn(SbWEEdge* e, const SbWEFace* f, SbWEEdge* n) { (onSide1(e, f) ? e->next1 : e->next2) = n; }
inline void setPrevIn(SbWEEdge* e, const SbWEFace* f, SbWEEdge* p) { (onSide1(e, f) ? e->prev1 : e->prev2) = p; }

// Makes a follow b in face f's cycle (both wings).
inline void link(SbWEEdge* a, SbWEEdge* b, const SbWEFace* f)
{
    setNextIn(a, f, b);
    setPrevIn(b, f, a);
}

// The side of e that names `from` names `to` instead.
inline void replaceFace(SbWEEdge* e, const SbWEFace* from, SbWEFace* to)
{
    if (e->face1 == from)
        e->face1 = to;
    else if (e->face2 == from)
        e->face2 = to;
}

// The face on the other side of e from f (null at a border).
inline SbWEFace* otherFace(const SbWEEdge* e, const SbWEFace* f) { return e->face1 == f ? e->face2 : e->face1; }

// The end of e that is not v.
inline SbWEVertex* otherVertex(const SbWEEdge* e, const SbWEVertex* v) { return e->vertex1 == v ? e->vertex2 : e->vertex1; }

// Removes every entry of e from an edge list.
template <class List>
void removeAll(List& list, const SbWEEdge* e)
{
    list.erase(std::remove(list.begin(), list.end(), e), list.end());
}

// The edges of f's cycle from its first listed edge, with the vertex each one ends at, following
// the wings by the current vertex as the ring walk does.  False (and nothing usable) when the
// cycle leaves the face, breaks off, or does not close after exactly `length` edges (by default
// as many as f lists; with `upTo`, after at most that many), so that callers leave a broken face
// alone instead of walking forever.
inline bool walkCycle(const SbWEFace* f, std::vector<SbWEEdge*>& ring, std::vector<SbWEVertex*>& ends,
                      std::size_t length = 0, bool upTo = false)
{
    ring.clear();
    ends.clear();
    if (f->edges.empty())
        return false;
    if (length == 0)
        length = f->edges.size();
    SbWEEdge* first = f->edges.front();
    SbWEEdge* e = first;
    SbWEVertex* current = endIn(e, f);
    for (std::size_t steps = 0; steps < length; ++steps) {
        ring.push_back(e);
        ends.push_back(current);
        SbWEEdge* n = e->vertex1 == current ? e->next1 : e->next2;
        if (!n || (n->face1 != f && n->face2 != f) || (n->vertex1 != current && n->vertex2 != current))
            return false;
        if (n == first)
            return (upTo || ring.size() == length) && startIn(first, f) == current;
        e = n;
        current = otherVertex(e, current);
    }
    return false;
}

} // namespace SbWEWings
