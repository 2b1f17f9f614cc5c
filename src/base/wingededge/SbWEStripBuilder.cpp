/*
 * Converts a winged-edge object's faces into primitives for a sink and keeps a byte table, indexed
 * by face id, of faces already emitted: reset sizes it, mark sets entries and drawn reads them.
 * flatFaces and coloredFaces first pass non-triangles to polygons, then build strips from the
 * remaining triangles. forward is their shared stepping loop, crossing into the face across the
 * current edge until a border, a drawn face or a missing wing stops it. triangles bypasses the
 * table.
 */
#include "base/wingededge/SbWEStripBuilder.h"

#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEFace.h"
#include "base/wingededge/SbWEObject.h"
#include "base/wingededge/SbWEVertex.h"

#include <algorithm>

namespace {

// The edge's relations within face g: in face1's cycle it runs vertex2 -> vertex1, in face2's
// vertex1 -> vertex2.
bool inFace1(const SbWEEdge* e, const SbWEFace* g)
{
    // An edge that names g on both sides is read from its face1 side.
    return e->face1 == g;
}
const SbWEEdge* nextIn(const SbWEEdge* e, const SbWEFace* g)
{
    return inFace1(e, g) ? e->next1 : e->next2;
}
const SbWEEdge* prevIn(const SbWEEdge* e, const SbWEFace* g)
{
    return inFace1(e, g) ? e->prev1 : e->prev2;
}
const SbWEVertex* startIn(const SbWEEdge* e, const SbWEFace* g)
{
    return inFace1(e, g) ? e->vertex2 : e->vertex1;
}
const SbWEVertex* endIn(const SbWEEdge* e, const SbWEFace* g)
{
    return inFace1(e, g) ? e->vertex1 : e->vertex2;
}
const SbWEFace* across(const SbWEEdge* e, const SbWEFace* g)
{
    return inFace1(e, g) ? e->face2 : e->face1;
}

} // namespace

void SbWEStripBuilder::reset(const SbWEObject& object)
{
    // Sized by the larger of the face counter and the largest id, so every non-negative id has a
    // slot, with at least one slot even for an empty object.
    std::int32_t largest = object.numFaces;
    for (const SbWEFace& f : object.faces)
        largest = std::max(largest, f.id);
    drawnById.assign(std::size_t(std::max(largest, 0)) + 1, 0);
}

bool SbWEStripBuilder::drawn(const SbWEFace* face) const
{
    // A face outside the table (no valid id) counts as drawn, like a border.
    return face->id < 0 || std::size_t(face->id) >= drawnById.size() || drawnById[face->id] != 0;
}

void SbWEStripBuilder::mark(const SbWEFace* face)
{
    if (face->id >= 0 && std::size_t(face->id) < drawnById.size())
        drawnById[face->id] = 1;
}

void SbWEStripBuilder::emit(const SbWEVertex* vertex, const SbWEFace* face)
{
    if (colored) {
        emitColored(vertex);
        return;
    }
    sink.normal(face->normal);
    sink.vertex(*vertex);
}

void SbWEStripBuilder::emitColored(const SbWEVertex* vertex)
{
    // Black when no colour array was given, or when the id is negative or not below numColors.
    const bool known = vertex->id >= 0 && std::size_t(vertex->id) < numColors && colors;
    sink.color(known ? colors[vertex->id] : SbColor(0, 0, 0));
    sink.normal(vertex->normal);
    sink.vertex(*vertex);
}

void SbWEStripBuilder::polygons(const SbWEObject& object)
{
    for (const SbWEFace& f : object.faces) {
        // Triangles are left for the strips. Every other face is marked before its ring walk, so
        // one whose walk yields fewer than three vertices is neither emitted nor visited again.
        if (f.edges.size() == 3 || drawn(&f))
            continue;
        mark(&f);
        f.ringWalk(ring);
        if (ring.size() < 3)
            continue;
        sink.begin(TRIANGLE_FAN);
        if (!colored)
            sink.normal(f.normal);
        for (const SbWEVertex* v : ring) {
            if (colored)
                emitColored(v);
            else
                sink.vertex(*v);
        }
        sink.end();
    }
}

const SbWEEdge* SbWEStripBuilder::opening(const SbWEFace& face) const
{
    const SbWEEdge* first = face.edges.front();
    const SbWEEdge* e = first;
    // At most as many steps as the face lists edges, so a cycle that never returns to its first
    // edge cannot loop forever.
    for (std::size_t i = 0; i < face.edges.size() && e; ++i) {
        const SbWEFace* x = across(e, &face);
        if (x && !drawn(x)) {
            const SbWEEdge* s = nextIn(e, &face);
            // The edge after the first edge whose neighbour is undrawn. Falls back to the first
            // listed edge when that wing is missing or no neighbour is undrawn.
            return s ? s : first;
        }
        e = nextIn(e, &face);
        if (e == first)
            break;
    }
    return first;
}

void SbWEStripBuilder::forward(const SbWEFace* H, const SbWEEdge* u, int count, int reentries)
{
    for (;;) {
        // These faces were marked by the backward walk, so they are passed through without the
        // drawn test.
        if (reentries > 0) {
            --reentries;
            if (!H || !u)
                break;
        } else {
            if (!H || drawn(H) || !u)
                break;
            mark(H);
        }
        // Example: at count 2 the vertex is end(u, H), completing H's triangle; u becomes prev(u,
        // N) in the face across, which at count 3 adds start(u, N).
        const bool even = count % 2 == 0;
        emit(even ? endIn(u, H) : startIn(u, H), H);
        ++count;
        const SbWEFace* N = across(u, H);
        u = N ? (even ? prevIn(u, N) : nextIn(u, N)) : nullptr;
        H = N;
    }
}

void SbWEStripBuilder::flatStrip(const SbWEEdge* s, const SbWEFace* C)
{
    // Backward walk: as far as undrawn faces reach beyond next(s, C).
    const SbWEFace* G = C;
    const SbWEEdge* t = nextIn(s, C);
    if (!t)
        return;
    // k counts the crossed faces; the first crossing steps with next, the second with prev, and so
    // on alternately.
    int k = 0;
    for (;;) {
        const SbWEFace* N = across(t, G);
        if (!N || drawn(N))
            break;
        const SbWEEdge* stepped = (k + 1) % 2 == 1 ? nextIn(t, N) : prevIn(t, N);
        if (!stepped)
            break;
        ++k;
        mark(N);
        t = stepped;
        G = N;
    }

    // Opening at the far end: the edge t of G, with a degenerate triangle after an odd walk.
    const SbWEVertex* a = startIn(t, G);
    const SbWEVertex* b = endIn(t, G);
    sink.begin(TRIANGLE_STRIP);
    int count = 2;
    const SbWEEdge* u = nullptr;
    // An even k opens with start and end of t. An odd k repeats a after them, a degenerate
    // triangle that shifts the parity so the following triangles keep their cycle's winding.
    if (k % 2 == 0) {
        sink.normal(G->normal);
        sink.vertex(*a);
        sink.normal(G->normal);
        sink.vertex(*b);
        u = nextIn(t, G);
    } else {
        sink.normal(a->normal);
        sink.vertex(*a);
        sink.normal(b->normal);
        sink.vertex(*b);
        const SbWEFace* x = across(t, G);
        sink.normal(x ? x->normal : G->normal);
        sink.vertex(*a);
        count = 3;
        u = prevIn(t, G);
    }

    // Forward walk: back through the walked faces, then on while the faces are undrawn.
    forward(G, u, count, k);
    sink.end();
}

void SbWEStripBuilder::flatFaces(const SbWEObject& object)
{
    colored = false;
    reset(object);
    polygons(object);
    for (const SbWEFace& face : object.faces) {
        const SbWEFace* F = &face;
        if (drawn(F) || F->edges.empty())
            continue;
        const SbWEEdge* s = opening(*F);
        flatStrip(s, F);
        if (!drawn(F))
            mark(F); // a broken cycle: never visit it again

        // Further openings on one side of F's opening ...
        const SbWEEdge* cs = s;
        const SbWEFace* cC = F;
        for (;;) {
            const SbWEFace* X = across(cs, cC);
            const SbWEEdge* N = X ? prevIn(cs, X) : nullptr;
            const SbWEFace* next = N ? across(N, X) : nullptr;
            if (!next || drawn(next))
                break;
            const SbWEEdge* s2 = nextIn(N, next);
            if (!s2)
                break;
            flatStrip(s2, next);
            // A face that flatStrip could not draw is marked and ends this side, so the loop never
            // returns to it.
            if (!drawn(next)) {
                mark(next);
                break;
            }
            cs = s2;
            cC = next;
        }
        // ... then on the other.
        cs = s;
        cC = F;
        for (;;) {
            const SbWEEdge* N = prevIn(cs, cC);
            const SbWEFace* X = N ? across(N, cC) : nullptr;
            const SbWEEdge* s2 = X ? nextIn(N, X) : nullptr;
            const SbWEFace* next = s2 ? across(s2, X) : nullptr;
            if (!next || drawn(next))
                break;
            flatStrip(s2, next);
            if (!drawn(next)) {
                mark(next);
                break;
            }
            cs = s2;
            cC = next;
        }
    }
}

void SbWEStripBuilder::coloredFaces(const SbWEObject& object, const SbColor* colorArray,
                                    std::size_t count)
{
    colored = true;
    colors = colorArray;
    numColors = count;
    reset(object);
    polygons(object);
    for (const SbWEFace& face : object.faces) {
        const SbWEFace* F = &face;
        if (drawn(F) || F->edges.empty())
            continue;
        const SbWEEdge* s = opening(*F);
        const SbWEEdge* n = nextIn(s, F);
        if (!n) {
            mark(F);
            continue;
        }
        sink.begin(TRIANGLE_STRIP);
        // Example: for the cycle v0 -> v1 -> v2 with s from v0 to v1, the strip emits v1 and v2,
        // then forward adds end(prev(s)) = v0, keeping F's winding.
        emitColored(endIn(s, F));
        emitColored(endIn(n, F));
        forward(F, prevIn(s, F), 2, 0);
        sink.end();
        if (!drawn(F))
            mark(F);
    }
    colored = false;
}

void SbWEStripBuilder::triangles(const SbWEObject& object, const SbColor* colorArray,
                                 std::size_t count)
{
    colors = colorArray;
    numColors = count;
    sink.begin(TRIANGLES);
    for (const SbWEFace& f : object.faces) {
        f.ringWalk(ring);
        // Fan from ring[0]: a ring of k vertices gives k - 2 triangles, so a pentagon gives 3, and
        // rings under three vertices give none.
        for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
            emitColored(ring[0]);
            emitColored(ring[i]);
            emitColored(ring[i + 1]);
        }
    }
    sink.end();
}
