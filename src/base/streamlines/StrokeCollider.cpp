#include "base/streamlines/StrokeCollider.h"

#include "base/halfedge/HalfEdge.h"
#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeVertex.h"

#include <algorithm>
#include <cmath>

MemoryPool<StrokeCollider::Segment> StrokeCollider::segPool("StrokeCollider::segPool");

namespace {

// The margins were made for strokes some 0.02 apart: for closer strokes they shrink with them.
float toleranceFor(float radius)
{
    return std::min(0.001f, radius * 0.05f);
}

SbVec3f normalized(const SbVec3f& v)
{
    const float length = v.length();
    return length > 0.0f ? v / length : SbVec3f(0.0f, 0.0f, 0.0f);
}

} // namespace

StrokeCollider::StrokeCollider(float radius)
    : cells(100), radius(radius), radiusSq(radius * radius), eps(toleranceFor(radius)), crossed(100)
{
}

StrokeCollider::~StrokeCollider()
{
    clear();
}

bool StrokeCollider::isNear(const SbVec3f& p, const Segment& s) const
{
    const SbVec3f u = (s.p1 - s.p0) / s.length;
    const float tau = u.dot(p - s.p0);
    if (tau < -eps || tau > s.length + eps)
        return false;
    const SbVec3f d = s.p0 + u * tau - p;
    return d.dot(d) < radiusSq + eps * eps;
}

bool StrokeCollider::rayCylinder(const SbVec3f& P, const SbVec3f& D, const Segment& s, float& t,
                                 SbVec3f& normal) const
{
    const SbVec3f u = (s.p1 - s.p0) / s.length;
    const float c = u.dot(D);
    // The end cap the ray meets first.
    if (std::fabs(c) > 1e-6f) {
        const SbVec3f& E = c > 0.0f ? s.p0 : s.p1;
        const SbVec3f capNormal = c > 0.0f ? -u : u;
        const float tc = u.dot(E - P) / c;
        const SbVec3f onCap = P + D * tc - E;
        if (tc >= -eps * 1e-3f && onCap.dot(onCap) <= radiusSq + eps * eps) {
            t = tc;
            normal = capNormal;
            return true;
        }
    }
    // The side: where the ray enters the infinite cylinder, then whether that lies between the caps.
    const SbVec3f w = D.cross(u);
    const float wLength = w.length();
    if (wLength < 1e-6f)
        return false; // parallel to the axis
    const SbVec3f wHat = w / wLength;
    const SbVec3f q = P - s.p0;
    const float offset = wHat.dot(q);
    if (std::fabs(offset) > radius)
        return false;
    const float across = wHat.cross(u).dot(D);
    if (across == 0.0f)
        return false;
    const float h = std::sqrt(std::max(radiusSq - offset * offset, 0.0f)) / across;
    const float t0 = q.cross(u).dot(wHat) / wLength;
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

void StrokeCollider::add(const HeTriangle* A, const HeTriangle* B, const SbVec3f& p0,
                         const SbVec3f& p1, int32_t id, const SbVec3f* prev)
{
    const SbVec3f step = p1 - p0;
    if (step.dot(step) < eps * eps)
        return;
    Segment* segment = segPool.alloc();
    segment->p0 = p0;
    segment->p1 = p1;
    segment->length = step.length();
    segment->strokeId = id;
    ownedSegments.push_back(segment);
    insertIntoCells(B, segment);
    if (!prev)
        return;
    // A cross segment where the stroke bends at p0: across the bend, along the bisector of the
    // angle between e and -d, longer as the bend sharpens.
    const SbVec3f back = *prev - p0;
    if (!(back.length() > 0.0f))
        return;
    const SbVec3f d = normalized(step);
    const SbVec3f e = normalized(back);
    if (std::fabs(d.dot(e)) > 0.999f)
        return;
    const SbVec3f de = d.cross(e);
    const SbVec3f w = (de.cross(e) - d.cross(de)) * (radius * 0.5f + eps * 1e-3f);
    Segment* cross = segPool.alloc();
    cross->p0 = p0 - w;
    cross->p1 = p0 + w;
    cross->length = (w * 2.0f).length();
    cross->strokeId = id;
    ownedSegments.push_back(cross);
    insertIntoCells(A, cross);
}

void StrokeCollider::insertIntoCells(const HeTriangle* start, Segment* segment)
{
    if (!start)
        return;
    floodStack.clear();
    crossed.clear();
    floodStack.push_back(start);
    while (!floodStack.empty()) {
        const HeTriangle* U = floodStack.back();
        floodStack.pop_back();
        cells[U].push_back(segment);
        const HalfEdge* h = U->first;
        for (int k = 0; k < 3 && h; ++k, h = h->next) {
            const HeTriangle* V = h->partner ? h->partner->face : nullptr;
            if (!V)
                continue;
            const auto key = U < V ? std::make_pair(U, V) : std::make_pair(V, U);
            if (crossed.count(key))
                continue;
            const SbVec3f& a = h->to->position;
            const SbVec3f& b = h->partner->to->position;
            const float l = (b - a).length();
            bool near = isNear(a, *segment) || isNear(b, *segment);
            if (!near && l > 0.0f) {
                float t;
                SbVec3f n;
                near = rayCylinder(a, (b - a) / l, *segment, t, n) && t < l;
            }
            if (near) {
                crossed.insert(key);
                floodStack.push_back(V);
            }
        }
    }
}

void StrokeCollider::absorb(StrokeCollider& other)
{
    ownedSegments.insert(ownedSegments.end(), other.ownedSegments.begin(), other.ownedSegments.end());
    other.ownedSegments.clear();
    for (auto& entry : other.cells) {
        auto it = cells.find(entry.first);
        if (it == cells.end())
            cells.emplace(entry.first, std::move(entry.second));
        else
            it->second.insert(it->second.end(), entry.second.begin(), entry.second.end());
    }
    other.cells.clear();
}

void StrokeCollider::clear()
{
    for (auto it = ownedSegments.rbegin(); it != ownedSegments.rend(); ++it)
        segPool.release(*it);
    ownedSegments.clear();
    cells.clear();
}

const StrokeCollider::SegmentList* StrokeCollider::cell(const HeTriangle* triangle) const
{
    const auto it = cells.find(triangle);
    return it != cells.end() ? &it->second : nullptr;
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
