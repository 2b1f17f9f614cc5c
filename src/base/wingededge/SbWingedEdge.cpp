#include "base/wingededge/SbWingedEdge.h"

#include "base/wingededge/SbWEConnector.h"
#include "base/wingededge/SbWEOrientation.h"
#include "base/wingededge/SbWEPolygonator.h"
#include "base/wingededge/SbWESharpEdges.h"
#include "base/wingededge/SbWESmoothing.h"
#include "base/wingededge/subdivision/SbWEAdaptive.h"
#include "base/wingededge/subdivision/SbWESubdivision.h"

#include <algorithm>

std::int32_t SbWingedEdge::nextEdgeId = 0;
std::int32_t SbWingedEdge::nextFaceId = 0;

SbWingedEdge::SbWingedEdge(const SbWingedEdge& other)
{
    *this = other;
}

SbWingedEdge::~SbWingedEdge()
{
    clear();
}

SbWingedEdge& SbWingedEdge::operator=(const SbWingedEdge& other)
{
    if (this == &other)
        return *this;
    clear();
    copyObjects(other);
    copyCurrent = other.copyCurrent;
    modified = other.modified;
    curvatureMode = other.curvatureMode;
    threshold = other.threshold;
    visualizationMode = other.visualizationMode;
    return *this;
}

void SbWingedEdge::copyObjects(const SbWingedEdge& source)
{
    for (const SbWEObject& src : source.objects) {
        // The object with the source's counters and id.
        objects.emplace_back(src.objectId);
        SbWEObject& dst = objects.back();
        dst.numVertices = src.numVertices;
        dst.numEdges = src.numEdges;
        dst.numFaces = src.numFaces;

        // Tables from id to copy (ids are unique within an object, not necessarily contiguous).
        std::int32_t largestVertex = -1, largestEdge = -1, largestFace = -1;
        for (const SbWEVertex& v : src.vertices)
            largestVertex = std::max(largestVertex, v.id);
        for (const SbWEEdge& e : src.edges)
            largestEdge = std::max(largestEdge, e.id);
        for (const SbWEFace& f : src.faces)
            largestFace = std::max(largestFace, f.id);
        std::vector<SbWEVertex*> vertexCopy(std::size_t(largestVertex + 1), nullptr);
        std::vector<SbWEEdge*> edgeCopy(std::size_t(largestEdge + 1), nullptr);
        std::vector<SbWEFace*> faceCopy(std::size_t(largestFace + 1), nullptr);
        auto vertexOf = [&](const SbWEVertex* v) { return v && v->id >= 0 ? vertexCopy[v->id] : nullptr; };
        auto edgeOf = [&](const SbWEEdge* e) { return e && e->id >= 0 ? edgeCopy[e->id] : nullptr; };
        auto faceOf = [&](const SbWEFace* f) { return f && f->id >= 0 ? faceCopy[f->id] : nullptr; };

        // Vertices and faces, without their edge lists.
        for (const SbWEVertex& v : src.vertices) {
            SbWEVertex* c = dst.vertices.push_back(new SbWEVertex);
            c->id = v.id;
            c->objectId = v.objectId;
            c->position = v.position;
            c->normal = v.normal;
            c->flags = v.flags;
            if (v.id >= 0)
                vertexCopy[v.id] = c;
        }
        for (const SbWEFace& f : src.faces) {
            SbWEFace* c = dst.faces.push_back(new SbWEFace);
            c->id = f.id;
            c->objectId = f.objectId;
            c->normal = f.normal;
            c->flags = f.flags;
            if (f.id >= 0)
                faceCopy[f.id] = c;
        }
        // Edges with their vertices and faces.
        for (const SbWEEdge& e : src.edges) {
            SbWEEdge* c = dst.edges.push_back(new SbWEEdge);
            c->id = e.id;
            c->objectId = e.objectId;
            c->flags = e.flags;
            c->vertex1 = vertexOf(e.vertex1);
            c->vertex2 = vertexOf(e.vertex2);
            c->face1 = faceOf(e.face1);
            c->face2 = faceOf(e.face2);
            if (e.id >= 0)
                edgeCopy[e.id] = c;
        }
        // Edge lists of vertices and faces, in the same order.
        auto copyEdgeLists = [&](auto& copies, const auto& records) {
            auto c = copies.begin();
            for (const auto& r : records) {
                c->edges.reserve(r.edges.size());
                for (const SbWEEdge* e : r.edges)
                    c->edges.push_back(edgeOf(e));
                ++c;
            }
        };
        copyEdgeLists(dst.vertices, src.vertices);
        copyEdgeLists(dst.faces, src.faces);
        // Wings.
        auto c = dst.edges.begin();
        for (const SbWEEdge& e : src.edges) {
            c->prev1 = edgeOf(e.prev1);
            c->next1 = edgeOf(e.next1);
            c->prev2 = edgeOf(e.prev2);
            c->next2 = edgeOf(e.next2);
            ++c;
        }
    }
}

namespace {

// Whether a copy of the object through its id tables (copyObjects) would reproduce every
// reference as it is: ids unique and not negative, and every reference naming the record its
// id leads to.  Then the copy differs from the object only in the edges' silhouette stamps.
// With belowCounters, every id must also be below its counter, so that records appended with
// ids from the counters keep the ids unique.
class IdConsistency {
public:
    bool holds(const SbWEObject& object, bool belowCounters)
    {
        return fill(vertexAt, object.vertices, belowCounters ? object.numVertices : -1) &&
               fill(edgeAt, object.edges, belowCounters ? object.numEdges : -1) &&
               fill(faceAt, object.faces, belowCounters ? object.numFaces : -1) && referencesHold(object);
    }

private:
    // bound < 0: no bound.
    template <class Table, class List>
    static bool fill(Table& table, const List& list, std::int32_t bound)
    {
        std::int32_t largest = -1;
        for (const auto& r : list) {
            if (r.id < 0 || (bound >= 0 && r.id >= bound))
                return false;
            largest = std::max(largest, r.id);
        }
        table.assign(std::size_t(largest) + 1, nullptr);
        for (const auto& r : list) {
            auto& slot = table[std::size_t(r.id)];
            if (slot)
                return false;
            slot = &r;
        }
        return true;
    }
    template <class Table, class Record>
    static bool names(const Table& table, const Record* r)
    {
        return !r || (r->id >= 0 && std::size_t(r->id) < table.size() && table[std::size_t(r->id)] == r);
    }
    bool referencesHold(const SbWEObject& object) const
    {
        for (const SbWEEdge& e : object.edges)
            if (!names(vertexAt, e.vertex1) || !names(vertexAt, e.vertex2) || !names(faceAt, e.face1) ||
                !names(faceAt, e.face2) || !names(edgeAt, e.prev1) || !names(edgeAt, e.next1) ||
                !names(edgeAt, e.prev2) || !names(edgeAt, e.next2))
                return false;
        for (const SbWEVertex& v : object.vertices)
            for (const SbWEEdge* e : v.edges)
                if (!names(edgeAt, e))
                    return false;
        for (const SbWEFace& f : object.faces)
            for (const SbWEEdge* e : f.edges)
                if (!names(edgeAt, e))
                    return false;
        return true;
    }

    std::vector<const SbWEVertex*> vertexAt;
    std::vector<const SbWEEdge*> edgeAt;
    std::vector<const SbWEFace*> faceAt;
};

} // namespace

void SbWingedEdge::compact()
{
    // Records refer to each other by address and the lists keep their order, so a copy in list
    // order gives the same mesh wherever the ids lead every reference back to its record: then
    // the records stay where they are and only the silhouette stamps, which a copy does not
    // take over, are reset.  Otherwise the mesh is copied, and replaced only once the copy is
    // complete.
    IdConsistency consistency;
    bool inPlace = true;
    for (const SbWEObject& o : objects)
        inPlace = inPlace && consistency.holds(o, false);
    if (inPlace) {
        compactConsistent();
        return;
    }
    SbWingedEdge copy;
    copy.copyObjects(*this);
    objects.swap(copy.objects);
}

bool SbWingedEdge::idsConsistent() const
{
    IdConsistency consistency;
    for (const SbWEObject& o : objects)
        if (!consistency.holds(o, true))
            return false;
    return true;
}

void SbWingedEdge::compactConsistent()
{
    for (SbWEObject& o : objects)
        for (SbWEEdge& e : o.edges)
            e.silhouetteStamp = 0;
}

void SbWingedEdge::clear()
{
    objects.clear();
}

void SbWingedEdge::renumber()
{
    for (SbWEObject& o : objects)
        o.renumber();
}

int SbWingedEdge::getNumFaces() const
{
    std::size_t n = 0;
    for (const SbWEObject& o : objects)
        n += o.faces.size();
    return int(n);
}

int SbWingedEdge::getNumEdges() const
{
    std::size_t n = 0;
    for (const SbWEObject& o : objects)
        n += o.edges.size();
    return int(n);
}

int SbWingedEdge::getNumVertices() const
{
    std::size_t n = 0;
    for (const SbWEObject& o : objects)
        n += o.vertices.size();
    return int(n);
}

void SbWingedEdge::clearFlags()
{
    for (SbWEObject& o : objects)
        o.clearFlags();
}

void SbWingedEdge::connect()
{
    SbWEConnector::connect(*this);
}

void SbWingedEdge::connectWithTolerance(double tolerance)
{
    SbWEConnector::connectWithTolerance(*this, tolerance);
}

void SbWingedEdge::mergeObjects()
{
    SbWEConnector::mergeObjects(*this);
}

void SbWingedEdge::markSharpEdges(double angle)
{
    SbWESharpEdges::mark(*this, angle);
}

void SbWingedEdge::polygonate(double angle)
{
    SbWEPolygonator::polygonate(*this, angle);
}

void SbWingedEdge::subdivide(std::int32_t scheme, std::int32_t steps)
{
    SbWESubdivision::subdivide(*this, scheme, steps);
}

void SbWingedEdge::divide(std::int32_t scheme, std::int32_t steps)
{
    SbWESubdivision::divide(*this, scheme, steps);
}

void SbWingedEdge::subdivideAdaptive(std::int32_t scheme, std::int32_t steps, bool smoothing)
{
    SbWEAdaptive::subdivideAdaptive(*this, scheme, steps, smoothing);
}

void SbWingedEdge::subdivideAdaptive(std::int32_t scheme, std::int32_t steps, bool smoothing, std::int32_t criterion,
                                     double threshold, const SbWEAdaptiveData* data)
{
    SbWEAdaptive::subdivideAdaptive(*this, scheme, steps, smoothing, criterion, threshold, data);
}

void SbWingedEdge::smooth(std::int32_t steps, double speed)
{
    SbWESmoothing::smooth(*this, steps, speed);
}

void SbWingedEdge::buildFromTriangleStrips(std::int32_t objectId,
                                           const std::vector<SbVec3f>& coordinates,
                                           const std::vector<std::int32_t>& normalIndices,
                                           const std::vector<SbVec3f>& normals,
                                           const std::vector<std::int32_t>& coordIndices,
                                           const std::vector<std::int32_t>& stripLengths)
{
    // A new, empty object; the construction's ids start again.
    objects.emplace_back(objectId);
    SbWEObject& object = objects.back();
    nextEdgeId = 0;
    nextFaceId = 0;

    const std::size_t numIndices = coordIndices.size();
    const SbVec3f zero(0, 0, 0);
    auto validCoord = [&](std::int32_t i) { return i >= 0 && std::size_t(i) < coordinates.size(); };
    auto cornerNormal = [&](std::size_t at) -> const SbVec3f& {
        if (at >= normalIndices.size())
            return zero;
        const std::int32_t n = normalIndices[at];
        return n >= 0 && std::size_t(n) < normals.size() ? normals[n] : zero;
    };

    // Triangles, strip by strip; the parity alternates the corner order.  Corners of one
    // coordinate index share one vertex from the start, so no duplicate is ever made; with
    // pairing, the two halves of an edge between strips are one record from the start too.
    // Returns false when pairing had to stop.
    std::vector<SbWEVertex*> byCoordIndex;
    auto addStrips = [&](bool pair) {
        byCoordIndex.assign(coordinates.size(), nullptr);
        bool pairing = pair;
        std::size_t p = 0;
        for (std::int32_t length : stripLengths) {
            if (length < 0)
                length = 0;
            const std::size_t n = std::min(std::size_t(length), numIndices - std::min(p, numIndices));
            if (n >= 3) {
                SbWEFace* previous = nullptr;
                int parity = 0;
                for (std::size_t t = 0; t + 2 < n; ++t) {
                    std::size_t at[3];
                    if (parity == 0) {
                        at[0] = p + t;
                        at[1] = p + t + 1;
                        at[2] = p + t + 2;
                    } else {
                        at[0] = p + t + 2;
                        at[1] = p + t + 1;
                        at[2] = p + t;
                    }
                    parity ^= 1;
                    std::int32_t index[3];
                    for (int i = 0; i < 3; ++i)
                        index[i] = coordIndices[at[i]];
                    if (index[0] == index[1] || index[1] == index[2] || index[0] == index[2] ||
                        !validCoord(index[0]) || !validCoord(index[1]) || !validCoord(index[2])) {
                        previous = nullptr;
                        continue;
                    }
                    SbVec3f position[3];
                    SbVec3f normal[3];
                    for (int i = 0; i < 3; ++i) {
                        position[i] = coordinates[index[i]];
                        normal[i] = cornerNormal(at[i]);
                    }
                    object.addTriangle(position, index, normal, parity == 1 ? 0 : 1, previous,
                                       &byCoordIndex, pair ? &pairing : nullptr);
                    if (pair && !pairing)
                        return false;
                }
            }
            p += std::size_t(length);
        }
        return true;
    };
    const bool paired = addStrips(true);
    if (!paired) {
        // Input that pairing as the strips come cannot handle: build again, pair afterwards.
        object.faces.clear();
        object.edges.clear();
        object.vertices.clear();
        nextEdgeId = 0;
        nextFaceId = 0;
        addStrips(false);
    }
    std::vector<SbWEVertex*>().swap(byCoordIndex);

    // The vertices are merged already: ids become list positions and the normal sums unit
    // normals.  Then orient (and link), loop the borders, turn a closed object that faces in
    // around (the strips' winding or the file's normals may point into it), normals (each
    // vertex's once, from the faces as they now face), ids.
    std::int32_t id = 0;
    for (SbWEVertex& v : object.vertices) {
        v.id = id++;
        const float length = v.normal.length();
        v.normal = length > 0.0f ? v.normal / length : SbVec3f(0, 0, 0);
    }
    if (paired)
        object.orientPairedHalves();
    else
        object.linkEdges();
    object.finishObject(false);
    SbWEOrientation::turnOutward(object);
    object.stampObjectId();
    object.computeVertexNormals();
    object.renumber();
}
