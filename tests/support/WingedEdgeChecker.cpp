/*
 * Checks one winged-edge object, or every object of a mesh, and turns each broken rule into a
 * message. For each object, IdTable first indexes vertices, edges and faces by id, so later passes
 * can tell whether a pointer names a record of that object before following it. checkObject then
 * runs edge, vertex, face, per-edge count and border-loop passes, several switched by Options, and
 * sends every finding through one Report. Report stops listing at the limit and counts the rest,
 * which problems() appends as a final "... and N more" line; check() wraps the list in a gtest
 * assertion result.
 */
#include "WingedEdgeChecker.h"

#include "base/wingededge/SbWingedEdge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <unordered_map>

namespace {

// Maps ids to records so that membership is checked without following a pointer blindly.
template <class T>
class IdTable {
public:
    // Returns false when an id is negative or used twice.
    bool build(const SbWEList<T>& list, const char* kind, std::vector<std::string>& out)
    {
        bool ok = true;
        // Starting at -1 gives an empty list, or one whose ids are all negative, a zero-length
        // dense table.
        std::int32_t largest = -1;
        for (const T& r : list)
            largest = std::max(largest, r.id);
        // Uses a vector indexed by id while the largest id stays below 4 × count + 1024. Ten
        // records with ids up to 1063 stay dense; one id of 5000 among them switches to the hash
        // maps, so a stray huge id cannot force a huge allocation.
        dense = largest < std::int32_t(4 * list.size() + 1024);
        if (dense)
            byId.assign(std::size_t(largest + 1), nullptr);
        for (const T& r : list) {
            if (r.id < 0) {
                out.push_back(std::string(kind) + " with negative id " + std::to_string(r.id));
                ok = false;
                continue;
            }
            // Binds to the slot in whichever store is in use; operator[] on the sparse map inserts
            // a null entry on first sight, so only a repeated id finds it already set.
            const T*& entry = dense ? byId[r.id] : sparse[r.id];
            if (entry) {
                out.push_back(std::string(kind) + " id " + std::to_string(r.id) + " used twice");
                ok = false;
            }
            // On a duplicate the later record wins, so contains() accepts only the last record
            // with that id.
            entry = &r;
            // Sparse slots are handed out in order of first appearance; emplace leaves a repeated
            // id with its first slot, so slots() counts distinct ids.
            if (!dense)
                slotOf.emplace(r.id, slotOf.size());
        }
        return ok;
    }
    // Whether r is a record of this list (r must point at some live record).
    bool contains(const T* r) const
    {
        // r->id is read before any lookup. A record of another object with the same id fails the
        // pointer comparison below.
        if (!r || r->id < 0)
            return false;
        if (dense)
            return std::size_t(r->id) < byId.size() && byId[r->id] == r;
        const auto it = sparse.find(r->id);
        return it != sparse.end() && it->second == r;
    }
    // A dense index for r (contains(r) must hold).
    std::size_t slot(const T* r) const { return dense ? std::size_t(r->id) : slotOf.at(r->id); }
    // Size of the per-edge counting arrays. When dense this is largest id + 1, which is more than
    // the record count when ids have gaps.
    std::size_t slots() const { return dense ? byId.size() : slotOf.size(); }

private:
    bool dense = true;
    std::vector<const T*> byId;
    std::unordered_map<std::int32_t, const T*> sparse;
    std::unordered_map<std::int32_t, std::size_t> slotOf;
};

// Collects prefixed messages into a caller's vector. The limit applies to the whole vector, so for
// a mesh it spans all objects.
struct Report {
    Report(std::vector<std::string>& out, std::size_t limit) : out(out), limit(limit) {}
    std::vector<std::string>& out;
    std::size_t limit;
    std::size_t dropped = 0;
    std::string prefix;
    template <class... A>
    void add(const A&... parts)
    {
        // Past the limit a message is not built at all, only counted for the closing summary line.
        if (out.size() >= limit) {
            ++dropped;
            return;
        }
        std::ostringstream s;
        s << prefix;
        (s << ... << parts);
        out.push_back(s.str());
    }
};

// The direction of an edge in one of its faces, and its wings there.
const SbWEVertex* startIn(const SbWEEdge* e, const SbWEFace* f) { return e->face1 == f ? e->vertex2 : e->vertex1; }
// Any face other than face1, null included, is treated as the face2 side.
const SbWEVertex* endIn(const SbWEEdge* e, const SbWEFace* f) { return e->face1 == f ? e->vertex1 : e->vertex2; }
const SbWEEdge* nextIn(const SbWEEdge* e, const SbWEFace* f) { return e->face1 == f ? e->next1 : e->next2; }
const SbWEEdge* prevIn(const SbWEEdge* e, const SbWEFace* f) { return e->face1 == f ? e->prev1 : e->prev2; }

// The same for the border loop on an edge's missing side.
const SbWEVertex* holeStart(const SbWEEdge* e) { return e->face2 ? e->vertex2 : e->vertex1; }
// When face2 is set, face1 is the missing side, so the loop takes face1's direction and wings
// (vertex2 -> vertex1, next1/prev1); otherwise it takes face2's.
const SbWEVertex* holeEnd(const SbWEEdge* e) { return e->face2 ? e->vertex1 : e->vertex2; }
const SbWEEdge* holeNext(const SbWEEdge* e) { return e->face2 ? e->next1 : e->next2; }
const SbWEEdge* holePrev(const SbWEEdge* e) { return e->face2 ? e->prev1 : e->prev2; }

// Each pass reports and moves on instead of stopping. A record that fails a membership test is
// skipped in later steps that would follow its pointers.
void checkObject(const SbWEObject& o, const WingedEdgeChecker::Options& opt, Report& r)
{
    // build() writes to a plain vector. Routing its messages through Report afterwards gives them
    // the object prefix and counts them against the limit.
    std::vector<std::string> idProblems;
    IdTable<SbWEVertex> vertices;
    IdTable<SbWEEdge> edges;
    IdTable<SbWEFace> faces;
    vertices.build(o.vertices, "vertex", idProblems);
    edges.build(o.edges, "edge", idProblems);
    faces.build(o.faces, "face", idProblems);
    for (const std::string& p : idProblems)
        r.add(p);

    if (opt.countersEqualLengths) {
        if (std::size_t(o.numVertices) != o.vertices.size())
            r.add("numVertices ", o.numVertices, " but ", o.vertices.size(), " vertices");
        if (std::size_t(o.numEdges) != o.edges.size())
            r.add("numEdges ", o.numEdges, " but ", o.edges.size(), " edges");
        if (std::size_t(o.numFaces) != o.faces.size())
            r.add("numFaces ", o.numFaces, " but ", o.faces.size(), " faces");
    }
    // i is advanced inside the comparison, so i - 1 is the position just tested.
    if (opt.idsArePositions) {
        std::int32_t i = 0;
        for (const SbWEVertex& v : o.vertices)
            if (v.id != i++)
                r.add("vertex at position ", i - 1, " has id ", v.id);
        i = 0;
        for (const SbWEEdge& e : o.edges)
            if (e.id != i++)
                r.add("edge at position ", i - 1, " has id ", e.id);
        i = 0;
        for (const SbWEFace& f : o.faces)
            if (f.id != i++)
                r.add("face at position ", i - 1, " has id ", f.id);
    }

    // Edges: their ends and faces, and how often incident and face lists name them.
    std::vector<int> inVertexLists(edges.slots(), 0), inFaceLists(edges.slots(), 0);
    std::vector<std::uint64_t> pairs;
    if (opt.singleEdgePerVertexPair)
        pairs.reserve(o.edges.size());
    for (const SbWEEdge& e : o.edges) {
        if (e.objectId != o.objectId)
            r.add("edge ", e.id, " has objectId ", e.objectId);
        // Both ends must be in the object before their ids are read below. An edge that fails here
        // gets no face, wing or pair checks.
        if (!vertices.contains(e.vertex1) || !vertices.contains(e.vertex2)) {
            r.add("edge ", e.id, " names a vertex outside its object");
            continue;
        }
        if (e.vertex1 == e.vertex2)
            r.add("edge ", e.id, " starts and ends at vertex ", e.vertex1->id);
        if (!e.face1 && !e.face2)
            r.add("edge ", e.id, " has no face");
        if ((e.face1 && !faces.contains(e.face1)) || (e.face2 && !faces.contains(e.face2)))
            r.add("edge ", e.id, " names a face outside its object");
        if (e.face1 && e.face1 == e.face2)
            r.add("edge ", e.id, " has face ", e.face1->id, " on both sides");
        for (const SbWEEdge* w : {e.prev1, e.next1, e.prev2, e.next2})
            if (w && !edges.contains(w))
                r.add("edge ", e.id, " has a wing outside its object");
        if (opt.singleEdgePerVertexPair) {
            // The smaller id goes in the high half and the larger in the low half, so an edge and
            // its reverse give the same key: vertices 7 and 3 give (3 << 32) | 7.
            const std::uint64_t a = std::uint32_t(std::min(e.vertex1->id, e.vertex2->id));
            const std::uint64_t b = std::uint32_t(std::max(e.vertex1->id, e.vertex2->id));
            pairs.push_back(a << 32 | b);
        }
    }
    // Sorting puts equal keys side by side. Three edges on one pair are reported twice. With the
    // option off, pairs is empty and nothing is reported.
    std::sort(pairs.begin(), pairs.end());
    for (std::size_t i = 1; i < pairs.size(); ++i)
        if (pairs[i] == pairs[i - 1])
            r.add("more than one edge joins vertices ", pairs[i] >> 32, " and ", pairs[i] & 0xffffffffu);

    // Vertices: every incident edge ends here, and every edge is listed once at each end.
    for (const SbWEVertex& v : o.vertices) {
        if (v.objectId != o.objectId)
            r.add("vertex ", v.id, " has objectId ", v.objectId);
        if (opt.noIsolatedVertices && v.edges.empty())
            r.add("vertex ", v.id, " has no edges");
        for (const SbWEEdge* e : v.edges) {
            if (!edges.contains(e)) {
                r.add("vertex ", v.id, " lists an edge outside its object");
                continue;
            }
            // The edge is still counted below, so a wrong listing also shows as a wrong count in
            // the per-edge pass.
            if (e->vertex1 != &v && e->vertex2 != &v)
                r.add("vertex ", v.id, " lists edge ", e->id, ", which does not end there");
            ++inVertexLists[edges.slot(e)];
        }
    }

    // Faces: the cycle closes through exactly the listed edges, each running on from the end of
    // the one before, with prev and next wings that agree.
    std::vector<const SbWEEdge*> walked, listed;
    for (const SbWEFace& f : o.faces) {
        if (f.objectId != o.objectId)
            r.add("face ", f.id, " has objectId ", f.objectId);
        // The walk starts at the list's front, so an empty list cannot be walked.
        if (f.edges.empty()) {
            r.add("face ", f.id, " has no edges");
            continue;
        }
        if (opt.atLeastThreeEdges && f.edges.size() < 3)
            r.add("face ", f.id, " has only ", f.edges.size(), " edges");
        bool listOk = true;
        for (const SbWEEdge* e : f.edges) {
            if (!edges.contains(e)) {
                r.add("face ", f.id, " lists an edge outside its object");
                listOk = false;
                continue;
            }
            if (e->face1 != &f && e->face2 != &f) {
                r.add("face ", f.id, " lists edge ", e->id, ", which does not name the face");
                listOk = false;
            }
            // Counted even when the edge does not name f, so the per-edge pass also reports the
            // extra listing.
            ++inFaceLists[edges.slot(e)];
        }
        // nextIn() reads the wing on f's side only when the edge names f. With a foreign or
        // misattributed edge in the list, the walk would follow the wrong wings.
        if (!listOk)
            continue;
        walked.clear();
        const SbWEEdge* first = f.edges.front();
        const SbWEEdge* e = first;
        bool closed = false;
        // At most one step per listed edge. A triangle returns to its first edge on the third
        // step.
        for (std::size_t step = 0; step < f.edges.size(); ++step) {
            walked.push_back(e);
            const SbWEEdge* n = nextIn(e, &f);
            // n may be null; contains() rejects that before n is dereferenced.
            if (!edges.contains(n) || (n->face1 != &f && n->face2 != &f)) {
                r.add("face ", f.id, ": the wing after edge ", e->id, " leaves the face");
                break;
            }
            // A mismatch is reported but the walk goes on, so one bad link does not hide later
            // ones.
            if (startIn(n, &f) != endIn(e, &f))
                r.add("face ", f.id, ": edge ", n->id, " does not start where edge ", e->id, " ends");
            if (prevIn(n, &f) != e)
                r.add("face ", f.id, ": edge ", n->id, " does not name edge ", e->id, " as its prev wing");
            e = n;
            if (e == first) {
                closed = true;
                break;
            }
        }
        // A break at the leaving-wing check also ends up here, adding this message to the earlier
        // one.
        if (!closed) {
            r.add("face ", f.id, ": the cycle does not close after its ", f.edges.size(), " listed edges");
            continue;
        }
        listed.assign(f.edges.begin(), f.edges.end());
        std::sort(listed.begin(), listed.end());
        std::sort(walked.begin(), walked.end());
        // Compared as sorted multisets. A list {a, b, c, c} whose walk closes after a, b, c gives
        // walked {a, b, c} and differs.
        if (listed != walked)
            r.add("face ", f.id, ": the cycle and the edge list differ");

        if (opt.faceNormals) {
            // Newell's normal in double precision: no overflow for coordinates near 1e30.
            double newell[3] = {0, 0, 0};
            std::vector<SbWEVertex*> ring = f.ringWalk();
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const SbVec3f& a = ring[i]->position;
                const SbVec3f& b = ring[(i + 1) % ring.size()]->position;
                for (int c = 0; c < 3; ++c) {
                    const int c1 = (c + 1) % 3, c2 = (c + 2) % 3;
                    // Each component sums the cross products of consecutive ring positions. For
                    // the ring (0,0,0), (1,0,0), (0,1,0), only the middle pair adds to z, 1 × 1 −
                    // 0 × 0 = 1, giving twice the triangle's area along +z.
                    newell[c] += double(a[c1]) * b[c2] - double(a[c2]) * b[c1];
                }
            }
            const double newellLength = std::sqrt(newell[0] * newell[0] + newell[1] * newell[1] + newell[2] * newell[2]);
            const double along = newell[0] * f.normal[0] + newell[1] * f.normal[1] + newell[2] * f.normal[2];
            const float len = f.normal.length();
            // Direction is judged only for a unit normal. A collinear ring with a near-zero Newell
            // vector has no direction and is skipped. A normal perpendicular to the Newell vector
            // (along == 0) counts as pointing against it.
            if (std::fabs(len - 1.0f) > 1e-3f)
                r.add("face ", f.id, " normal has length ", len);
            else if (newellLength > 1e-12 && along <= 0.0)
                r.add("face ", f.id, " normal points against its cycle");
        }
    }

    // Every edge is listed by each of its faces and at each of its ends exactly once.
    for (const SbWEEdge& e : o.edges) {
        // A face named on both sides counts once. That case was already reported in the edge pass.
        const int faceCount = (e.face1 ? 1 : 0) + (e.face2 && e.face2 != e.face1 ? 1 : 0);
        // An edge whose id is negative, or that lost its table entry to a later duplicate, has no
        // slot and is skipped.
        if (!edges.contains(&e))
            continue;
        const int listedByFaces = inFaceLists[edges.slot(&e)];
        if (listedByFaces != faceCount)
            r.add("edge ", e.id, " is listed ", listedByFaces, " times by its ", faceCount, " faces");
        const int listedByVertices = inVertexLists[edges.slot(&e)];
        // Two listings are expected: one in each end vertex's list.
        if (listedByVertices != 2)
            r.add("edge ", e.id, " is listed ", listedByVertices, " times by its two vertices");
    }

    // Border loops: the free wings of a border edge name the next and previous border edges of
    // the hole, which name it back, and following them returns to the start.
    if (opt.borderLoops) {
        // Bounds the loop walk below. Only edges that isBorder() accepts and that have at least
        // one face take part.
        std::size_t borderCount = 0;
        for (const SbWEEdge& e : o.edges)
            if (e.isBorder() && (e.face1 || e.face2))
                ++borderCount;
        for (const SbWEEdge& b : o.edges) {
            // Edges with no face were reported in the edge pass and have no defined hole side.
            if (!b.isBorder() || (!b.face1 && !b.face2))
                continue;
            const SbWEEdge* n = holeNext(&b);
            const SbWEEdge* p = holePrev(&b);
            if (!edges.contains(n) || !n->isBorder()) {
                r.add("border edge ", b.id, ": next border wing is not a border edge");
                continue;
            }
            if (!edges.contains(p) || !p->isBorder()) {
                r.add("border edge ", b.id, ": previous border wing is not a border edge");
                continue;
            }
            if (holeStart(n) != holeEnd(&b))
                r.add("border edge ", b.id, ": next border edge ", n->id, " does not start at its end");
            if (holePrev(n) != &b)
                r.add("border edge ", b.id, ": next border edge ", n->id, " does not name it back");
            const SbWEEdge* e = n;
            std::size_t steps = 1;
            // The walk starts one step along, at n. It stops on return to b, on leaving the object
            // or the border, or after borderCount steps. With 4 border edges it follows at most 4
            // wings, so a chain that cycles without passing b still ends.
            while (e != &b && steps <= borderCount && edges.contains(e) && e->isBorder()) {
                e = holeNext(e);
                ++steps;
            }
            if (e != &b)
                r.add("border edge ", b.id, ": its border loop does not close");
        }
    }
}

} // namespace

std::vector<std::string> WingedEdgeChecker::problems(const SbWEObject& object, const Options& options,
                                                     std::size_t limit)
{
    std::vector<std::string> out;
    Report r(out, limit);
    r.prefix = "object " + std::to_string(object.objectId) + ": ";
    checkObject(object, options, r);
    // The summary is added after the limit is reached, so the result can hold limit + 1 lines.
    if (r.dropped)
        out.push_back("... and " + std::to_string(r.dropped) + " more");
    return out;
}

// One Report serves every object and only its prefix changes, so the limit and the dropped count
// cover the whole mesh.
std::vector<std::string> WingedEdgeChecker::problems(const SbWingedEdge& mesh, const Options& options,
                                                     std::size_t limit)
{
    std::vector<std::string> out;
    Report r(out, limit);
    for (const SbWEObject& o : mesh.objects) {
        r.prefix = "object " + std::to_string(o.objectId) + ": ";
        checkObject(o, options, r);
    }
    if (r.dropped)
        out.push_back("... and " + std::to_string(r.dropped) + " more");
    return out;
}

namespace {

::testing::AssertionResult asResult(const std::vector<std::string>& found)
{
    // An empty list passes; otherwise each problem becomes an indented line of the failure
    // message.
    if (found.empty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    result << "winged-edge mesh is broken:";
    for (const std::string& p : found)
        result << "\n  " << p;
    return result;
}

} // namespace

::testing::AssertionResult WingedEdgeChecker::check(const SbWingedEdge& mesh, const Options& options)
{
    // Uses the default limit of 20 listed problems.
    return asResult(problems(mesh, options));
}

::testing::AssertionResult WingedEdgeChecker::check(const SbWEObject& object, const Options& options)
{
    return asResult(problems(object, options));
}
