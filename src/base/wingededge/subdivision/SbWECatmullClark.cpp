#include "base/wingededge/subdivision/SbWECatmullClark.h"

#include "base/wingededge/SbWEObject.h"
#include "base/wingededge/subdivision/SbWECatmullClarkMask.h"
#include "base/wingededge/subdivision/SbWEEdgeSplit.h"
#include "base/wingededge/subdivision/SbWEQuadSplit.h"

#include <vector>

namespace {

SbWEVertex* appendVertex(SbWEObject& object, const SbVec3f& position, std::int32_t id)
{
    SbWEVertex* v = object.vertices.push_back(new SbWEVertex);
    v->id = id;
    v->objectId = object.objectId;
    v->position = position;
    return v;
}

} // namespace

void SbWECatmullClark::step(SbWEObject& object, bool smoothing)
{
    const std::int32_t V = object.numVertices;
    const std::int32_t E = object.numEdges;
    const std::int32_t F = object.numFaces;
    std::int32_t nextVertex = V, nextEdge = E, nextFace = F;
    std::vector<SbWEVertex*> facePoint(std::size_t(F > 0 ? F : 0), nullptr);
    std::vector<SbWEVertex*> edgePoint(std::size_t(E > 0 ? E : 0), nullptr);
    std::vector<SbWEVertex*> ring;
    auto isInitial = [](std::int32_t id, std::int32_t count) { return id >= 0 && id < count; };

    // Face points.  Their positions are also kept in a flat array by face id, so that the rules
    // below read them without visiting the new vertex records.
    std::vector<SbVec3f> facePosition(facePoint.size());
    for (SbWEFace& f : object.faces) {
        if (f.id >= F)
            break;
        if (isInitial(f.id, F)) {
            facePosition[f.id] = SbWECatmullClarkMask::facePoint(f, ring);
            facePoint[f.id] = appendVertex(object, facePosition[f.id], nextVertex++);
        }
    }
    auto facePointOf = [&](const SbWEFace* f) {
        return isInitial(f->id, F) && facePoint[f->id] ? facePosition[f->id] : f->centroid();
    };
    const std::int32_t firstEdgePoint = nextVertex;

    // Edge points; a sharp edge keeps its midpoint, which goes on as a crease vertex.  The vertex
    // rule's terms of every edge are gathered here, while its records are at hand.
    std::vector<SbWECatmullClarkMask::EdgeTerms> terms;
    std::vector<const SbWEEdge*> termsOwner;
    if (smoothing) {
        terms.resize(edgePoint.size());
        termsOwner.assign(edgePoint.size(), nullptr);
    }
    for (SbWEEdge& e : object.edges) {
        if (e.id >= E)
            break;
        if (!isInitial(e.id, E))
            continue;
        const bool sharp = e.flags & SbWEEdgeFlags::SHARP;
        SbVec3f point;
        if (smoothing) {
            const SbWECatmullClarkMask::EdgeTerms& t = terms[e.id] = SbWECatmullClarkMask::edgeTerms(e, facePointOf);
            termsOwner[e.id] = &e;
            const SbVec3f mid = t.ends * 0.5f;
            point = e.face1 && e.face2 && !sharp ? SbWECatmullClarkMask::edgePoint(mid, t.fp1, t.fp2) : mid;
        } else {
            point = (e.vertex1->position + e.vertex2->position) * 0.5f;
        }
        SbWEVertex* m = appendVertex(object, point, nextVertex++);
        if (sharp)
            m->flags |= SbWEVertexFlags::ON_SHARP_EDGE;
        edgePoint[e.id] = m;
    }

    // Vertex points: all computed from the old positions, then written.
    if (smoothing) {
        // An edge that was not gathered (not an initial edge of this object) is read directly.
        auto termsOf = [&](const SbWEEdge* e) {
            return isInitial(e->id, E) && termsOwner[e->id] == e ? terms[e->id]
                                                                  : SbWECatmullClarkMask::edgeTerms(*e, facePointOf);
        };
        std::vector<SbVec3f> moved;
        moved.reserve(std::size_t(V > 0 ? V : 0));
        for (const SbWEVertex& v : object.vertices) {
            if (v.id >= V)
                break;
            moved.push_back(SbWECatmullClarkMask::vertexPointFrom(v, termsOf));
        }
        auto p = moved.begin();
        for (SbWEVertex& v : object.vertices) {
            if (p == moved.end())
                break;
            v.position = *p++;
        }
    }

    // Edge split at the edge points.
    std::vector<SbWEEdge*> halfOf(edgePoint.size(), nullptr);
    for (SbWEEdge& e : object.edges) {
        if (e.id >= E)
            break;
        if (isInitial(e.id, E) && edgePoint[e.id])
            halfOf[e.id] = SbWEEdgeSplit::split(object, &e, edgePoint[e.id], nextEdge++);
    }

    // Quads around the face points; the initial faces go.
    SbWEQuadSplit splitter;
    auto isEdgePoint = [&](const SbWEVertex* v) { return v->id >= firstEdgePoint; };
    for (SbWEFace* f = object.faces.empty() ? nullptr : &object.faces.front(); f && f->id < F;) {
        SbWEFace* following = object.faces.next(f);
        if (isInitial(f->id, F) && facePoint[f->id] &&
            splitter.split(object, f, facePoint[f->id], isEdgePoint, nextEdge, nextFace))
            object.faces.erase(f);
        else
            SbWEEdgeSplit::restoreFaceLists(f, halfOf); // a broken face stays, as a polygon
        f = following;
    }

    // Renumber and stamp the object's id, in one pass per list.
    std::int32_t n = 0;
    for (SbWEVertex& v : object.vertices) {
        v.id = n++;
        v.objectId = object.objectId;
    }
    object.numVertices = n;
    n = 0;
    for (SbWEEdge& e : object.edges) {
        e.id = n++;
        e.objectId = object.objectId;
    }
    object.numEdges = n;
    n = 0;
    for (SbWEFace& f : object.faces) {
        f.id = n++;
        f.objectId = object.objectId;
    }
    object.numFaces = n;
}
