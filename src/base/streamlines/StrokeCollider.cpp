#include "base/streamlines/StrokeCollider.h"

#include "base/halfedge/HalfEdge.h"
#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeVertex.h"
#include "base/halfedge/SbHeModelVz.h"
#include "base/support/Vec3Inline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

MemoryPool<StrokeCollider::Segment> StrokeCollider::segPool("StrokeCollider::segPool");
std::vector<const HeTriangle*> StrokeCollider::floodStack;
std::vector<std::int32_t> StrokeCollider::floodIndexStack;
std::vector<StrokeCollider::VertexProbe> StrokeCollider::vertexProbes;
std::uint32_t StrokeCollider::floodStamp = 0;
std::vector<std::uint32_t> StrokeCollider::reachStamp;
std::uint32_t StrokeCollider::searchStamp = 0;
std::unordered_set<const HeTriangle*> StrokeCollider::reachedUnindexed;

namespace {

// The margins were made for strokes some 0.02 apart, where they are 0.001.  The margins of the
// nearness and ray tests scale with the radius, so that the same strokes at any size collide
// alike; those of the plane measures shrink with smaller radii only.
float nearMarginFor(float radius)
{
    return radius * 0.05f;
}

float toleranceFor(float radius)
{
    return std::min(0.001f, nearMarginFor(radius));
}

// The distance from P to the segment p0-p1, clamped to its ends.
float clampedDistance(const SbVec3f& P, const SbVec3f& p0, const SbVec3f& p1)
{
    const SbVec3f u = p1 - p0;
    const SbVec3f w = P - p0;
    const float uw = u.dot(w);
    if (uw <= 0.0f)
        return vec3::length(w);
    if (u.dot(P - p1) >= 0.0f)
        return vec3::length(P - p1);
    return vec3::length(w - u * (uw / u.dot(u)));
}

} // namespace

bool StrokeCollider::planeDistance(const Segment& s, const SbVec3f& P, const SbVec3f& t, float eps, float& d,
                                   SbVec3f& w)
{
    const SbVec3f u = (s.p1 - s.p0) / s.length;
    const float ut = u.dot(t);
    if (std::fabs(ut) <= 1e-6f) {
        if (!(std::fabs(t.dot(s.p0 - P)) <= eps))
            return false;
        d = clampedDistance(P, s.p0, s.p1);
        w = s.p0 - P;
        return true;
    }
    const float sigma = t.dot(P - s.p0) / ut;
    if (!(sigma >= -eps && sigma <= s.length + eps))
        return false;
    w = s.p0 + u * sigma - P;
    d = vec3::length(w);
    return true;
}

StrokeCollider::StrokeCollider(float radius, float shortestSegment)
    : radius(radius), radiusSq(radius * radius), eps(toleranceFor(radius)), margin(nearMarginFor(radius)),
      shortest(shortestSegment > 0.0f ? std::min(shortestSegment, eps) : eps)
{
}

void StrokeCollider::reset(float newRadius, float shortestSegment)
{
    registerWith(nullptr, -1);
    radius = newRadius;
    radiusSq = newRadius * newRadius;
    eps = toleranceFor(newRadius);
    margin = nearMarginFor(newRadius);
    shortest = shortestSegment > 0.0f ? std::min(shortestSegment, eps) : eps;
}

StrokeCollider::~StrokeCollider()
{
    clear();
}

bool StrokeCollider::isNear(const SbVec3f& p, const Segment& s) const
{
    return near(p, s, (s.p1 - s.p0) / s.length);
}

bool StrokeCollider::rayCylinder(const SbVec3f& P, const SbVec3f& D, const Segment& s, float& t,
                                 SbVec3f& normal) const
{
    return ray(P, D, s, (s.p1 - s.p0) / s.length, t, normal);
}

bool StrokeCollider::near(const SbVec3f& p, const Segment& s, const SbVec3f& u) const
{
    const float tau = u.dot(p - s.p0);
    if (tau < -margin || tau > s.length + margin)
        return false;
    const SbVec3f d = s.p0 + u * tau - p;
    return d.dot(d) < radiusSq + margin * margin;
}

bool StrokeCollider::ray(const SbVec3f& P, const SbVec3f& D, const Segment& s, const SbVec3f& u,
                         float& t, SbVec3f& normal) const
{
    const float c = u.dot(D);
    // The end cap the ray meets first.
    if (std::fabs(c) > 1e-6f) {
        const SbVec3f& E = c > 0.0f ? s.p0 : s.p1;
        const SbVec3f capNormal = c > 0.0f ? -u : u;
        const float tc = u.dot(E - P) / c;
        const SbVec3f onCap = P + D * tc - E;
        if (tc >= -margin * 1e-3f && onCap.dot(onCap) <= radiusSq + margin * margin) {
            t = tc;
            normal = capNormal;
            return true;
        }
    }
    // The side: where the ray enters the infinite cylinder, then whether that lies between the caps.
    const SbVec3f w = vec3::cross(D, u);
    const float wLength = vec3::length(w);
    if (wLength < 1e-6f)
        return false; // parallel to the axis
    const SbVec3f wHat = w / wLength;
    const SbVec3f q = P - s.p0;
    const float offset = wHat.dot(q);
    if (std::fabs(offset) > radius)
        return false;
    const float across = vec3::cross(wHat, u).dot(D);
    if (across == 0.0f)
        return false;
    const float h = std::sqrt(std::max(radiusSq - offset * offset, 0.0f)) / across;
    const float t0 = vec3::cross(q, u).dot(wHat) / wLength;
    const float ts = -t0 - std::fabs(h);
    if (ts < 0.0f)
        return false;
    const SbVec3f X = P + D * ts;
    const float sigma = u.dot(X - s.p0);
    if (sigma < 0.0f || sigma > s.length)
        return false;
    t = ts;
    normal = (X - (s.p0 + u * sigma)) / radius;
    return true;
}

void StrokeCollider::registerWith(StrokeCollider* other, int32_t id)
{
    clear();
    shared = other;
    sharedId = id;
}

bool StrokeCollider::add(const HeTriangle* A, const HeTriangle* B, const SbVec3f& p0,
                         const SbVec3f& p1, int32_t id, const SbVec3f* prev, bool keepShort)
{
    const SbVec3f step = p1 - p0;
    const float lengthSq = step.dot(step);
    if (keepShort ? !(lengthSq > 0.0f) : lengthSq < shortest * shortest)
        return false;
    Segment* segment = segPool.alloc();
    segment->p0 = p0;
    segment->p1 = p1;
    segment->length = vec3::length(step);
    segment->strokeId = id;
    ownedSegments.push_back(segment);
    insertIntoCells(B, segment);
    if (!prev)
        return true;
    // A cross segment where the stroke bends at p0: across the bend, along the bisector of the
    // angle between e and -d, longer as the bend sharpens.
    const SbVec3f back = *prev - p0;
    if (!(vec3::length(back) > 0.0f))
        return true;
    const SbVec3f d = vec3::normalized(step);
    const SbVec3f e = vec3::normalized(back);
    if (std::fabs(d.dot(e)) > 0.999f)
        return true;
    const SbVec3f de = vec3::cross(d, e);
    const SbVec3f w = (vec3::cross(de, e) - vec3::cross(d, de)) * (radius * 0.5f + margin * 1e-3f);
    Segment* cross = segPool.alloc();
    cross->p0 = p0 - w;
    cross->p1 = p0 + w;
    cross->length = vec3::length(w * 2.0f);
    cross->strokeId = id;
    ownedSegments.push_back(cross);
    insertIntoCells(A, cross);
    return true;
}

// The stamp tests run for every edge of every flood: the indexed triangles are looked up here,
// the rare ones without an index in the set.
void StrokeCollider::beginReach()
{
    if (++searchStamp == 0) {
        std::fill(reachStamp.begin(), reachStamp.end(), 0u);
        searchStamp = 1;
    }
    if (!reachedUnindexed.empty())
        reachedUnindexed.clear();
}

inline bool StrokeCollider::reached(const HeTriangle* triangle)
{
    if (triangle->index < 0)
        return reachedUnindexed.count(triangle) != 0;
    const std::size_t i = std::size_t(triangle->index);
    return i < reachStamp.size() && reachStamp[i] == searchStamp;
}

inline bool StrokeCollider::reach(const HeTriangle* triangle)
{
    if (triangle->index < 0)
        return reachedUnindexed.insert(triangle).second;
    const std::size_t i = std::size_t(triangle->index);
    if (i >= reachStamp.size())
        reachStamp.resize(i + 1 + reachStamp.size() / 2, 0u);
    if (reachStamp[i] == searchStamp)
        return false;
    reachStamp[i] = searchStamp;
    return true;
}

void StrokeCollider::insertIntoCells(const HeTriangle* start, Segment* segment)
{
    if (!start)
        return;
    beginReach();
    const SbVec3f u = (segment->p1 - segment->p0) / segment->length;
    // Every vertex takes part in several edge tests of one flood: where it lies along the
    // segment and whether it is near is worked out once.
    if (++floodStamp == 0) {
        for (VertexProbe& p : vertexProbes)
            p.stamp = 0;
        floodStamp = 1;
    }
    const auto probeOf = [&](VertexProbe& p, const HeVertex* v) {
        if (p.stamp != floodStamp || p.vertex != v) {
            p.stamp = floodStamp;
            p.vertex = v;
            p.tau = u.dot(v->position - segment->p0);
            p.near = near(v->position, *segment, u);
        }
    };
    const auto enter = [&](int index, const HeTriangle* U) {
        if (shared) {
            shared->cells.at(index, U).push_back(segment);
            touched.push_back(U);
        } else {
            cells.at(index, U).push_back(segment);
        }
    };
    // Whether the flood crosses the edge from a to b (b the origin of the half-edge).
    const auto crosses = [&](const VertexProbe& pa, const VertexProbe& pb) {
        if (pa.near || pb.near)
            return true;
        // An edge wholly before the segment's start or past its end cannot enter its cylinder,
        // which lies between the two end planes: no ray test needed.
        if ((pa.tau < 0.0f && pb.tau < 0.0f) || (pa.tau > segment->length && pb.tau > segment->length))
            return false;
        const SbVec3f& a = pa.vertex->position;
        const SbVec3f& b = pb.vertex->position;
        const float l = vec3::length(b - a);
        float t;
        SbVec3f n;
        return l > 0.0f && ray(a, (b - a) / l, *segment, u, t, n) && t < l;
    };

    // With the model's flat links: one record per triangle, by position.
    const int first = start->index;
    if (model && model->hasLinks() && first >= 0 && std::size_t(first) < model->triangles.size() &&
        model->triangles[std::size_t(first)] == start) {
        const std::vector<HeTriangleLinks>& links = model->links;
        const std::vector<HeTriangle*>& triangles = model->triangles;
        const std::vector<HeVertex*>& vertices = model->vertices;
        if (reachStamp.size() < triangles.size())
            reachStamp.resize(triangles.size(), 0u);
        if (vertexProbes.size() < vertices.size())
            vertexProbes.resize(vertices.size());
        std::vector<std::int32_t>& stack = floodIndexStack;
        stack.clear();
        reachStamp[std::size_t(first)] = searchStamp;
        stack.push_back(first);
        while (!stack.empty()) {
            const std::int32_t U = stack.back();
            stack.pop_back();
            enter(U, triangles[std::size_t(U)]);
            const HeTriangleLinks& l = links[std::size_t(U)];
            for (int k = 0; k < 3; ++k) {
                const std::int32_t V = l.neighbour[k];
                if (V < 0 || reachStamp[std::size_t(V)] == searchStamp)
                    continue;
                const std::int32_t ia = l.corner[k == 2 ? 0 : k + 1], ib = l.corner[k];
                VertexProbe& pa = vertexProbes[std::size_t(ia)];
                probeOf(pa, vertices[std::size_t(ia)]);
                VertexProbe& pb = vertexProbes[std::size_t(ib)];
                probeOf(pb, vertices[std::size_t(ib)]);
                if (crosses(pa, pb)) {
                    reachStamp[std::size_t(V)] = searchStamp;
                    stack.push_back(V);
                }
            }
        }
        return;
    }

    // Otherwise over the half-edges.
    floodStack.clear();
    reach(start);
    floodStack.push_back(start);
    // Returns a copy: the table may grow on the next call, which would leave a reference dangling.
    auto probe = [&](const HeVertex* v) -> VertexProbe {
        const std::size_t i = std::size_t(std::max(v->index, 0));
        if (i >= vertexProbes.size())
            vertexProbes.resize(i + 1 + vertexProbes.size() / 2);
        VertexProbe& p = vertexProbes[i];
        probeOf(p, v);
        return p;
    };
    while (!floodStack.empty()) {
        const HeTriangle* U = floodStack.back();
        floodStack.pop_back();
        enter(U->index, U);
        const HalfEdge* h = U->first;
        for (int k = 0; k < 3 && h; ++k, h = h->next) {
            const HeTriangle* V = h->partner ? h->partner->face : nullptr;
            if (!V || reached(V))
                continue;
            const VertexProbe pa = probe(h->to);
            const VertexProbe pb = probe(h->partner->to);
            if (crosses(pa, pb) && reach(V))
                floodStack.push_back(V);
        }
    }
}

void StrokeCollider::absorb(StrokeCollider& other)
{
    ownedSegments.insert(ownedSegments.end(), other.ownedSegments.begin(), other.ownedSegments.end());
    other.ownedSegments.clear();
    // The other's segments are in this collider's lists already.
    if (other.shared == this)
        other.touched.clear();
    // The lists are copied rather than moved: the other collider keeps their storage for the
    // next stroke, and this one allocates a list once per triangle.
    for (const auto entry : other.cells) {
        SegmentList& list = cells[entry.first];
        list.insert(list.end(), entry.second.begin(), entry.second.end());
    }
    other.cells.clear();
}

void StrokeCollider::clear()
{
    // Registered with the shared lists and not absorbed: off their ends again, where they are
    // the newest entries.
    for (const HeTriangle* t : touched) {
        SegmentList* list = shared->cells.find(t);
        while (list && !list->empty() && list->back()->strokeId == sharedId)
            list->pop_back();
    }
    touched.clear();
    for (auto it = ownedSegments.rbegin(); it != ownedSegments.rend(); ++it)
        segPool.release(*it);
    ownedSegments.clear();
    cells.clear();
}

const StrokeCollider::SegmentList* StrokeCollider::cell(const HeTriangle* triangle) const
{
    return cells.find(triangle);
}

bool StrokeCollider::nearAny(const SbVec3f& p, const HeTriangle* triangle) const
{
    const SegmentList* list = cell(triangle);
    if (!list)
        return false;
    for (auto it = list->rbegin(); it != list->rend(); ++it)
        if (isNear(p, **it))
            return true;
    return false;
}

bool StrokeCollider::raySphere(const SbVec3f& O, const SbVec3f& E, const SbVec3f& C, float r2, float& t)
{
    const SbVec3f w = C - O;
    const float q = w.dot(w);
    const float b = w.dot(E);
    if (b < 0.0f && q > r2)
        return false; // outside, and the sphere lies behind
    const float disc = q - b * b;
    if (disc > r2)
        return false;
    float root = std::sqrt(std::max(r2 - disc, 0.0f));
    if (q > r2)
        root = -root; // from outside: the entry point
    t = b + root;
    return true;
}

template <class Examine>
void StrokeCollider::searchAround(const HeTriangle* T, const SbVec3f& P, const float& r, Examine examine) const
{
    if (!T)
        return;
    beginReach();
    floodStack.clear();
    reach(T);
    floodStack.push_back(T);
    while (!floodStack.empty()) {
        const HeTriangle* U = floodStack.back();
        floodStack.pop_back();
        if (const SegmentList* list = cell(U))
            for (auto it = list->rbegin(); it != list->rend(); ++it)
                examine(**it);
        const HalfEdge* h = U->first;
        for (int k = 0; k < 3 && h; ++k, h = h->next) {
            const HeTriangle* V = h->partner ? h->partner->face : nullptr;
            if (!V || V == U)
                continue;
            if (searchCrosses(h->to->position, h->partner->to->position, P, r * r) && reach(V))
                floodStack.push_back(V);
        }
    }
}

bool StrokeCollider::searchCrosses(const SbVec3f& a, const SbVec3f& b, const SbVec3f& P, float r2)
{
    if ((a - P).dot(a - P) < r2 || (b - P).dot(b - P) < r2)
        return true;
    const float l = vec3::length(b - a);
    float t;
    return l > 0.0f && raySphere(a, (b - a) / l, P, r2, t) && t < l;
}

bool StrokeCollider::examines(const HeTriangle* T, const SbVec3f& P, float r, const Segment* segment,
                              int budget) const
{
    if (!T)
        return false;
    // Breadth first, so the triangles nearest T come first: a segment near P lists them.  The
    // search crosses the edges the measures' search crosses, from the same side, so every
    // triangle it reaches is one that search reaches too.
    beginReach();
    floodStack.clear();
    reach(T);
    floodStack.push_back(T);
    const float r2 = r * r;
    for (std::size_t next = 0; next < floodStack.size() && int(next) < budget; ++next) {
        const HeTriangle* U = floodStack[next];
        if (const SegmentList* list = cell(U))
            for (const Segment* s : *list)
                if (s == segment)
                    return true;
        const HalfEdge* h = U->first;
        for (int k = 0; k < 3 && h; ++k, h = h->next) {
            const HeTriangle* V = h->partner ? h->partner->face : nullptr;
            if (V && V != U && !reached(V) && searchCrosses(h->to->position, h->partner->to->position, P, r2)) {
                reach(V);
                floodStack.push_back(V);
            }
        }
    }
    return false;
}

float StrokeCollider::nearestDistanceSphere(const HeTriangle* T, const SbVec3f& P, float r, int32_t k) const
{
    float best = r;
    searchAround(T, P, best, [&](const Segment& s) {
        if (s.strokeId >= k)
            return;
        const float d = clampedDistance(P, s.p0, s.p1);
        if (d < best)
            best = d;
    });
    return best;
}

float StrokeCollider::nearestDistancePlane(const HeTriangle* T, const SbVec3f& P, const SbVec3f& t,
                                           float r, int32_t k) const
{
    float best = r;
    searchAround(T, P, r, [&](const Segment& s) {
        float d;
        SbVec3f w;
        if (s.strokeId < k && planeDistance(s, P, t, eps, d, w) && d < best)
            best = d;
    });
    return best;
}

float StrokeCollider::nearestDistancePlaneAverage(const HeTriangle* T, const SbVec3f& P,
                                                  const SbVec3f& t, float r, int32_t k) const
{
    if (!T)
        return r;
    float left = r, right = r;
    const SbVec3f side = vec3::cross(t, T->normal);
    searchAround(T, P, r, [&](const Segment& s) {
        float d;
        SbVec3f w;
        if (s.strokeId == k || !planeDistance(s, P, t, eps, d, w))
            return;
        float& nearest = side.dot(w) < 0.0f ? left : right;
        if (d < nearest)
            nearest = d;
    });
    return (right + left) * 0.5f;
}
