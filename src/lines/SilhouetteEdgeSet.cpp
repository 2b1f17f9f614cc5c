#include "lines/SilhouetteEdgeSet.h"

#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWEFace.h"
#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWEVertex.h"

#include <algorithm>
#include <cmath>

namespace {

// The grazing limit of the zig-zag repair: |normal . view| at or below it.
const float grazing = 0.03f;

float distance(const SbVec3f& eye, const SbWEVertex* v)
{
    return (eye - v->position).length();
}

SbWEVertex* otherEnd(const SbWEEdge* e, const SbWEVertex* v)
{
    return e->vertex1 == v ? e->vertex2 : e->vertex1;
}

// The next silhouette edge around v after e, following the wings that share v; null when a wing
// is missing or none turns up within one turn of v's degree.
SbWEEdge* rotateToSilhouette(SbWEEdge* e, const SbWEVertex* v)
{
    const size_t limit = v->edges.size() + 1;
    for (size_t i = 0; i < limit && e; ++i) {
        e = e->vertex1 == v ? e->next1 : e->next2;
        if (e && (e->flags & SbWEEdgeFlags::SILHOUETTE_EDGE))
            return e;
    }
    return nullptr;
}

} // namespace

void SilhouetteEdgeSet::allocate(int faceIds, int vertexIds)
{
    faceCounters.assign(std::max(faceIds, 0), 0);
    vertexCounters.assign(std::max(vertexIds, 0), 0);
    faceMarks.assign((size_t(std::max(faceIds, 0)) + 63) / 64, 0);
    markLimit = std::max(faceIds, 0);
    touched.clear();
    chunkTriangles.clear();
}

void SilhouetteEdgeSet::touch(SbWEEdge* edge)
{
    if (edge->flags == 0)
        touched.push_back(edge); // an edge may be listed again after it fell back to 0
}

void SilhouetteEdgeSet::insert(SbWEEdge* edge, std::uint32_t bits)
{
    touch(edge);
    edge->flags |= bits;
}

bool SilhouetteEdgeSet::markFace(const SbWEFace* face)
{
    if (face->id < 0 || face->id >= markLimit)
        return true; // no counter either: the repairs never pick it
    std::uint64_t& word = faceMarks[size_t(face->id) / 64];
    const std::uint64_t bit = std::uint64_t(1) << (size_t(face->id) % 64);
    if (word & bit)
        return false;
    word |= bit;
    return true;
}

void SilhouetteEdgeSet::unmarkFaces(const std::vector<SbWEFace*>& faces)
{
    for (const SbWEFace* f : faces)
        if (f->id >= 0 && f->id < markLimit)
            faceMarks[size_t(f->id) / 64] &= ~(std::uint64_t(1) << (size_t(f->id) % 64));
}

bool SilhouetteEdgeSet::isResult(const SbWEEdge* edge)
{
    return (edge->flags & SbWEEdgeFlags::SILHOUETTE_RESULT) != 0;
}

int& SilhouetteEdgeSet::faceCount(const SbWEFace* face)
{
    if (face && face->id >= 0 && face->id < int(faceCounters.size()))
        return faceCounters[face->id];
    spare = 0;
    return spare;
}

int& SilhouetteEdgeSet::vertexCount(const SbWEVertex* vertex)
{
    if (vertex && vertex->id >= 0 && vertex->id < int(vertexCounters.size()))
        return vertexCounters[vertex->id];
    spare = 0;
    return spare;
}

void SilhouetteEdgeSet::count(const SbWEEdge* edge)
{
    ++vertexCount(edge->vertex1);
    ++vertexCount(edge->vertex2);
    if (edge->face1)
        ++faceCount(edge->face1);
    if (edge->face2)
        ++faceCount(edge->face2);
}

void SilhouetteEdgeSet::uncount(const SbWEEdge* edge)
{
    --vertexCount(edge->vertex1);
    --vertexCount(edge->vertex2);
    if (edge->face1)
        --faceCount(edge->face1);
    if (edge->face2)
        --faceCount(edge->face2);
}

std::vector<SbWEEdge*> SilhouetteEdgeSet::members() const
{
    std::vector<SbWEEdge*> result;
    for (SbWEEdge* e : touched)
        if (isResult(e) && !(e->flags & SbWEEdgeFlags::LISTED)) {
            e->flags |= SbWEEdgeFlags::LISTED;
            result.push_back(e);
        }
    for (SbWEEdge* e : result)
        e->flags &= ~SbWEEdgeFlags::LISTED;
    return result;
}

void SilhouetteEdgeSet::repairTriangleChunks(const SbVec3f& eye)
{
    // Find the chunk triangles: three edges, all three of them result edges.
    std::vector<SbWEFace*>& chunkFaces = chunkTriangles;
    chunkFaces.clear();
    std::vector<SbWEEdge*> chunkEdges;
    for (SbWEEdge* e : members()) {
        for (SbWEFace* f : {e->face1, e->face2}) {
            if (!f || faceCount(f) < 2 || f->edges.size() != 3 || faceCount(f) != 3)
                continue;
            if (!markFace(f))
                continue;
            f->flags |= SbWEFaceFlags::CHUNK_TRIANGLE;
            chunkFaces.push_back(f);
            for (SbWEEdge* c : f->edges)
                if (!(c->flags & SbWEEdgeFlags::CHUNK)) {
                    insert(c, SbWEEdgeFlags::CHUNK);
                    chunkEdges.push_back(c);
                }
        }
    }
    unmarkFaces(chunkFaces);
    if (chunkFaces.empty())
        return;

    // Walk across each chunk from every silhouette edge that touches one of its corners.
    for (SbWEFace* f : chunkFaces) {
        SbWEEdge* first = f->edges.front();
        SbWEEdge* wing = first->face1 == f ? first->next1 : first->prev2;
        if (!wing)
            continue;
        SbWEVertex* third = otherEnd(wing, first->vertex1);
        for (SbWEVertex* v : {third, first->vertex1, first->vertex2}) {
            if (!v)
                continue;
            for (SbWEEdge* g : v->edges)
                if ((g->flags & SbWEEdgeFlags::SILHOUETTE_EDGE) &&
                    !(g->flags & SbWEEdgeFlags::CHUNK))
                    walkAroundChunk(g, v, eye);
        }
    }

    // Chunk edges that no walk kept lose their silhouette bit (and leave the set when nothing
    // else holds them there).
    for (SbWEEdge* c : chunkEdges) {
        c->flags &= ~(SbWEEdgeFlags::CHUNK | SbWEEdgeFlags::WALKED);
        if (c->flags & SbWEEdgeFlags::KEEP) {
            c->flags &= ~SbWEEdgeFlags::KEEP;
            continue;
        }
        const bool wasResult = isResult(c);
        c->flags &= ~SbWEEdgeFlags::SILHOUETTE_EDGE;
        if (wasResult && c->flags == 0)
            uncount(c);
    }
}

void SilhouetteEdgeSet::walkAroundChunk(SbWEEdge* start, SbWEVertex* startVertex,
                                        const SbVec3f& eye)
{
    float dStart = distance(eye, startVertex);
    float best = 0.0f;
    std::vector<SbWEEdge*> chosen, path;
    SbWEEdge* e = start;
    SbWEVertex* v = startVertex;
    // Every path ends on a silhouette edge; more paths than there are touched edges means the
    // wings do not lead back to the start.
    const size_t maxPaths = 2 * touched.size() + 8;
    for (size_t paths = 0; paths < maxPaths; ++paths) {
        float dMin = distance(eye, v), dMax = 0.0f;
        path.clear();
        SbWEVertex* exitVertex = v;
        for (;;) {
            e = rotateToSilhouette(e, v);
            if (!e || (e->flags & SbWEEdgeFlags::WALKED) || path.size() > touched.size())
                return; // crossed an edge walked before (or lost): nothing is chosen
            e->flags |= SbWEEdgeFlags::KEEP | SbWEEdgeFlags::WALKED;
            path.push_back(e);
            const float dV = distance(eye, v);
            dMin = std::min(dMin, dV);
            dMax = std::max(dMax, dV);
            exitVertex = v;
            v = otherEnd(e, v);
            if (!v)
                return;
            if (!(e->flags & SbWEEdgeFlags::CHUNK))
                break;
        }
        // e leaves the chunk: it is not a chunk edge and keeps nothing.
        e->flags &= ~(SbWEEdgeFlags::KEEP | SbWEEdgeFlags::WALKED);
        v = exitVertex;
        if (dMax > best && !path.empty()) {
            best = dMax;
            chosen = path;
        } else if (dMin > dStart && !path.empty()) {
            dStart = dMin;
            chosen = path;
        }
        if (e == start) {
            // The chosen path loses its chunk edges; the others keep theirs.
            if (!chosen.empty())
                chosen.pop_back();
            for (SbWEEdge* c : chosen)
                c->flags &= ~SbWEEdgeFlags::KEEP;
            return;
        }
    }
}

void SilhouetteEdgeSet::repairZigZags(bool perspective, const SbVec3f& eye,
                                      const SbVec3f& viewDirection)
{
    std::vector<SbWEFace*> candidates;
    for (SbWEEdge* e : members())
        for (SbWEFace* f : {e->face1, e->face2})
            if (f && faceCount(f) >= 2 && f->edges.size() == 3 && faceCount(f) == 2 &&
                markFace(f))
                candidates.push_back(f);
    unmarkFaces(candidates);

    for (SbWEFace* f : candidates) {
        if (faceCount(f) != 2)
            continue; // already repaired through a neighbour
        // Nearly edge-on only.
        float facing;
        if (perspective) {
            const SbWEEdge* first = f->edges.front();
            if (!first->vertex1)
                continue;
            SbVec3f toEye = eye - first->vertex1->position;
            toEye.normalize();
            facing = f->normal.dot(toEye);
        } else {
            facing = f->normal.dot(viewDirection);
        }
        if (!(std::fabs(facing) <= grazing))
            continue;
        // g: the last edge of f that is not in the result.
        SbWEEdge* g = nullptr;
        for (SbWEEdge* c : f->edges)
            if (c->flags == 0)
                g = c;
        if (!g)
            continue;
        SbWEEdge* w1 = g->face1 == f ? g->next1 : g->prev2;
        SbWEEdge* w2 = g->face1 == f ? g->prev1 : g->next2;
        if (!w1 || !w2 || !g->vertex1 || !g->vertex2)
            continue;
        const SbWEVertex* w = otherEnd(w1, g->vertex1);
        if (vertexCount(w) != 2)
            continue;
        // Swap: g joins the result, w1 and w2 leave it unless something else holds them.
        insert(g, SbWEEdgeFlags::SILHOUETTE_EDGE);
        SbWEFace* beyond = g->face1 == f ? g->face2 : g->face1;
        if (beyond)
            ++faceCount(beyond);
        ++vertexCount(g->vertex1);
        ++vertexCount(g->vertex2);
        --faceCount(f);
        for (SbWEEdge* wing : {w1, w2}) {
            if (wing->flags & SbWEEdgeFlags::SILHOUETTE_SHARP)
                continue;
            SbWEFace* other = (wing->face2 && wing->face1 == f) ? wing->face2 : wing->face1;
            if (other)
                --faceCount(other);
        }
        for (SbWEEdge* wing : {w1, w2}) {
            const bool wasResult = isResult(wing);
            wing->flags &= ~SbWEEdgeFlags::SILHOUETTE_EDGE;
            if (wasResult && wing->flags == 0) {
                --vertexCount(wing->vertex1);
                --vertexCount(wing->vertex2);
            }
        }
    }
}

void SilhouetteEdgeSet::finish(std::vector<SbWEEdge*>& out)
{
    for (SbWEEdge* e : touched) {
        if (isResult(e))
            out.push_back(e); // its flags drop to 0 below, so a second listing is skipped
        e->flags = 0;
    }
    for (const SbWEEdge* e : touched) {
        vertexCount(e->vertex1) = 0;
        vertexCount(e->vertex2) = 0;
        faceCount(e->face1) = 0;
        faceCount(e->face2) = 0;
    }
    touched.clear();
}
