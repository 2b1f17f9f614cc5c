/*
  Evenly spaced streamlines over the half-edge model, after the streamliner of Jobard and Lefer
  ("Creating evenly-spaced streamlines of arbitrary density", 1997) carried onto a triangle
  mesh: seeds beside every accepted stroke, strokes traced until they come within the separation
  of another, the surface itself as the index of the stroke collider.
*/
#include "base/streamlines/StreamlineTracer.h"

#include "base/fields/SbFlowFieldVz.h"
#include "base/halfedge/HalfEdge.h"
#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeVertex.h"
#include "base/halfedge/SbHeModelVz.h"
#include "base/streamlines/StrokeCollider.h"
#include "base/streamlines/StrokeSegmentGrid.h"
#include "base/support/ProgressMeter.h"
#include "base/support/Vec3Inline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

// The streamliner node's seeds: the pool keeps the name its leak message has always given.
MemoryPool<StreamlineSeed> StreamlineTracer::seedPool("SoStreamlinerVz::seedPool");

namespace {

const double degreesPerRadian = 57.29577951308232;

using vec3::normalized;

bool isZero(const SbVec3f& v)
{
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

// v mirrored in the plane through the origin with unit normal m.
SbVec3f reflect(const SbVec3f& v, const SbVec3f& m)
{
    return v - m * (2.0f * v.dot(m));
}

// A zero-area triangle has no plane to trace in: it counts as no triangle.
bool usable(const HeTriangle* t)
{
    return t && !isZero(t->normal);
}

// The bend of a turn whose directions have the dot product c, in degrees: a turn of more than
// 90 degrees costs its angle plus 90.
float bendTerm(float c)
{
    const float a = std::max(-1.0f, std::min(1.0f, c));
    return float(std::acos(a) * degreesPerRadian) + (c < 0.0f ? 90.0f : 0.0f);
}

// Barycentric weights of p in the triangle (corners v[0], v[1], v[2]).
void cornerWeights(const HeTriangle& t, const SbVec3f& p, float& w0, float& w1, float& w2)
{
    float s = 1.0f / 3.0f, u = 1.0f / 3.0f;
    if (usable(&t)) {
        t.pointParameters(p, s, u);
        if (!std::isfinite(s) || !std::isfinite(u))
            s = u = 1.0f / 3.0f;
    }
    w0 = 1.0f - s - u;
    w1 = s;
    w2 = u;
}

float ratioOf(float w1, float w2)
{
    const float sum = w1 + w2;
    return sum != 0.0f ? w2 / sum : 0.0f; // at corner v[0] any finite choice serves
}

// A loop bound: value clamped to [1, cap], and 1 for a value that is not a number.
std::size_t bounded(double value, double cap)
{
    if (!(value > 1.0))
        return 1;
    return std::size_t(std::min(value, cap));
}

} // namespace

StreamlineTracer::StreamlineTracer() = default;

StreamlineTracer::~StreamlineTracer()
{
    releaseSeeds();
}

void StreamlineTracer::releaseSeeds()
{
    for (StreamlineSeed* seed : seedQueue)
        seedPool.release(seed);
    seedQueue.clear();
}

double StreamlineTracer::surfaceArea(const SbHeModelVz& model)
{
    const int nTriangles = std::max(0, std::min(model.lastTriangleIndex + 1, int(model.triangles.size())));
    double area = 0.0;
    for (int i = 0; i < nTriangles; ++i) {
        const HeTriangle& t = *model.triangles[i];
        const double a =
            0.5 * double((t.v[1]->position - t.v[0]->position).cross(t.v[2]->position - t.v[0]->position).length());
        if (std::isfinite(a))
            area += a;
    }
    return area;
}

void StreamlineTracer::compute(const SbHeModelVz& m, const SbFlowFieldVz& field, const Lengths& l, Taper taper,
                               std::vector<SbVec3f>& coordinates, std::vector<int32_t>& indices,
                               std::vector<HeTriangle*>& triangles, std::vector<float>& taperValues,
                               ProgressMeter* meter, double knownArea)
{
    model = &m;
    flowField = &field;
    lengths = l;
    separation = l.separation;
    separationSq = separation * separation;
    probe = l.probe;
    probeSq = probe * probe;
    sharpCosine = l.sharpCosine;
    bendLimit = l.bendLimit;
    minStrokeLength = l.minStrokeLength;
    maxStrokeLength = l.maxStrokeLength;
    stepLength = l.stepLength;
    lengthTolerance = l.lengthTolerance;
    smallLength = l.smallLength;
    stallLength = l.stallLength;
    strokeCoordinates = &coordinates;
    strokeIndices = &indices;
    strokeTriangles = &triangles;
    strokeTaper = &taperValues;
    coordinates.clear();
    indices.clear();
    triangles.clear();
    taperValues.clear();
    releaseSeeds();
    counts = Counts();
    const int nTriangles = std::max(0, std::min(m.lastTriangleIndex + 1, int(m.triangles.size())));
    const double area = knownArea >= 0.0 ? knownArea : surfaceArea(m);

    // Safety bounds: strokes keep a separation apart, so the surface holds only so many of them
    // and they take only so many steps; a degenerate input stops at these instead of running
    // on.  Sound runs stay far below them: evenly spaced strokes take about area / separation of
    // length, in steps of the step length or to the next edge.
    const double cells = area / (double(separation) * separation);
    maxStrokes = bounded(16.0 + 4.0 * nTriangles + 8.0 * cells, 4e6);
    maxSeeds = bounded(8.0 * double(maxStrokes) + nTriangles, 4e7);
    passBudget = bounded(1024.0 + 32.0 * (nTriangles + cells) + 4.0 * area / (double(separation) * stepLength), 1e8);
    maxCrossings = bounded(64.0 + nTriangles, 4096.0);

    // Steps cut short at an edge still count when they are a twentieth of a step long.
    const float shortestSegment = 0.05f * stepLength;
    // Both colliders keep their storage from one computation to the next.
    if (!strokesCollider)
        strokesCollider.reset(new StrokeCollider(separation, shortestSegment));
    if (!ownCollider)
        ownCollider.reset(new StrokeCollider(separation, shortestSegment));
    StrokeCollider& strokes = *strokesCollider;
    strokes.reset(separation, shortestSegment);
    linked = model->hasLinks();
    strokes.setModel(model);
    strokes.cells.reserve(std::size_t(nTriangles));
    ownCollider->reset(separation, shortestSegment);
    ownCollider->setModel(model);
    // Triangles of an earlier model may have come back from the pool at the same addresses.
    frameCache.assign(frameCacheSize, TriangleFrame());
    int counter = 0;
    bool stopped = false;
    // Seed at the centroids, last triangle first; every seed's strokes spread outwards through
    // the side seeds before the next triangle is looked at.
    for (int ti = nTriangles - 1; ti >= 0; --ti) {
        HeTriangle* T = model->triangles[ti];
        if (!stopped && usable(T)) {
            const SbVec3f c = (T->v[0]->position + T->v[1]->position + T->v[2]->position) * 0.33333334f;
            if (!strokes.nearAny(c, T)) {
                StreamlineSeed* seed = seedPool.alloc();
                seed->point = c;
                seed->direction = seedDirection(c, *T);
                seed->triangle = T;
                seedQueue.push_back(seed);
            }
            while (!seedQueue.empty()) {
                StreamlineSeed* seed = seedQueue.front();
                seedQueue.pop_front();
                if (!stopped && !strokes.nearAny(seed->point, seed->triangle)) {
                    trace(seed->point, seed->direction, seed->triangle, strokes, counter);
                    ++counts.seedsTraced;
                    stopped =
                        std::size_t(counter) >= maxStrokes || counts.seedsTraced >= maxSeeds || passBudget == 0;
                }
                seedPool.release(seed);
            }
        }
        if (meter)
            meter->step();
    }
    ownCollider->registerWith(nullptr, -1);
    computeTaper(strokes, taper);
    strokes.clear();
    counts.strokes = std::size_t(counter);
    counts.stopped = stopped;
    model = nullptr;
    flowField = nullptr;
    strokeCoordinates = nullptr;
    strokeIndices = nullptr;
    strokeTriangles = nullptr;
    strokeTaper = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Taper

float StreamlineTracer::taperFromDistance(const Lengths& lengths, float d)
{
    float excess = d - lengths.separation;
    if (!(excess > 1e-6f))
        excess = 1e-6f; // at or inside the separation, and a NaN distance
    const float span = std::max(lengths.probe - lengths.separation, 1e-6f);
    return std::min(excess / span, 1.0f);
}

float StreamlineTracer::taperSphere(const Lengths& lengths, const SbVec3f& P, const SbVec3f&, const HeTriangle* T,
                                    const StrokeCollider& strokes, int32_t k)
{
    return taperFromDistance(lengths, strokes.nearestDistanceSphere(T, P, lengths.probe, k));
}

float StreamlineTracer::taperPlane(const Lengths& lengths, const SbVec3f& P, const SbVec3f& t, const HeTriangle* T,
                                   const StrokeCollider& strokes, int32_t k)
{
    return taperFromDistance(lengths, strokes.nearestDistancePlane(T, P, t, lengths.probe, k));
}

float StreamlineTracer::taperPlaneAverage(const Lengths& lengths, const SbVec3f& P, const SbVec3f& t,
                                          const HeTriangle* T, const StrokeCollider& strokes, int32_t k)
{
    return taperFromDistance(lengths, strokes.nearestDistancePlaneAverage(T, P, t, lengths.probe, k));
}

void StreamlineTracer::computeTaper(const StrokeCollider& strokes, Taper method)
{
    if (method == Taper::none)
        return;
    // The plane measures of every vertex come from the segments in cells around it, with the
    // results of the collider's own searches; the sphere's search shrinks as it finds nearer
    // segments, and the collider answers it.
    std::unique_ptr<StrokeSegmentGrid> grid;
    if (method != Taper::sphere)
        grid.reset(new StrokeSegmentGrid(strokes, probe + strokes.tolerance()));
    const auto taper = [&](const SbVec3f& P, const SbVec3f& t, const HeTriangle* T, int32_t k) {
        switch (method) {
        case Taper::sphere:
            return taperSphere(lengths, P, t, T, strokes, k);
        case Taper::plane:
            return taperFromDistance(lengths, grid->nearestDistancePlane(T, P, t, probe, k));
        default:
            return taperFromDistance(lengths, grid->nearestDistancePlaneAverage(T, P, t, probe, k));
        }
    };
    strokeTaper->reserve(strokeTaper->size() + strokeTriangles->size());
    // Walk the strokes in output order: the stroke index equals the id its segments carry.
    int32_t stroke = 0;
    std::size_t vertex = 0; // position among the non-separator entries
    std::size_t begin = 0;
    while (begin < strokeIndices->size()) {
        std::size_t end = begin;
        while (end < strokeIndices->size() && (*strokeIndices)[end] >= 0)
            ++end;
        const std::size_t n = end - begin;
        auto point = [&](std::size_t j) -> const SbVec3f& {
            return (*strokeCoordinates)[(*strokeIndices)[begin + j]];
        };
        if (n == 1) {
            strokeTaper->push_back(0.0f);
        } else {
            for (std::size_t j = 0; j < n; ++j) {
                // The stroke's direction at the vertex: along its segment at the ends, the sum of
                // the two unit segment directions inside.
                SbVec3f d(0.0f, 0.0f, 0.0f);
                if (j > 0)
                    d += normalized(point(j) - point(j - 1));
                if (j + 1 < n)
                    d += normalized(point(j + 1) - point(j));
                const HeTriangle* T = (*strokeTriangles)[vertex + j];
                if (!T) {
                    strokeTaper->push_back(1.0f);
                    continue;
                }
                const SbVec3f& N = T->normal;
                const SbVec3f t = normalized(d - N * d.dot(N));
                strokeTaper->push_back(taper(point(j), t, T, stroke));
            }
        }
        vertex += n;
        if (n > 0)
            ++stroke;
        begin = end + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Flow direction sampling

SbVec3f StreamlineTracer::alignTo(const SbVec3f& reference, const SbVec3f& v)
{
    return reference.dot(v) >= 0.0f ? v : -v;
}

SbVec3f StreamlineTracer::slerp(const SbVec3f& a, const SbVec3f& b, float f)
{
    const double c = a.dot(b);
    if (!(c >= -1.0 && c <= 1.0))
        return a; // rounding past a unit dot product: no angle
    const double theta = std::acos(c);
    const double s = std::sin(theta);
    if (theta < 1e-6 || s < 1e-7)
        return a; // no turn, or opposite directions with no defined path between them
    const float fb = float(std::sin(f * theta) / s);
    const float fa = float(std::sin((1.0 - f) * theta) / s);
    return b * fb + a * fa;
}

SbVec3f StreamlineTracer::flowOf(const HeVertex& vertex) const
{
    const int i = vertex.index;
    if (!flowField || i < 0 || std::size_t(i) >= flowField->vertices.size())
        return SbVec3f(0.0f, 0.0f, 0.0f);
    return flowField->vertices[i]->direction0;
}

SbVec3f StreamlineTracer::flowAt(const HeTriangle& triangle, int corner) const
{
    return flowOf(*triangle.v[corner]);
}

SbVec3f StreamlineTracer::seedDirection(const SbVec3f& p, const HeTriangle& triangle) const
{
    float w0, w1, w2;
    cornerWeights(triangle, p, w0, w1, w2);
    const SbVec3f& N = triangle.normal;
    SbVec3f d[3];
    for (int i = 0; i < 3; ++i) {
        const SbVec3f f = flowAt(triangle, i);
        d[i] = normalized(f - N * f.dot(N));
    }
    // Orient the corners alike, by the corner of smallest weight.
    int r;
    if (w0 >= w1)
        r = w1 < w2 ? 1 : 2;
    else
        r = w0 < w2 ? 0 : 2;
    for (int i = 0; i < 3; ++i)
        if (i != r && d[i].dot(d[r]) < 0.0f)
            d[i] = -d[i];
    return slerp(slerp(d[1], d[2], ratioOf(w1, w2)), d[0], w0);
}

void StreamlineTracer::alignedFlowDirection(const SbVec3f& p, SbVec3f& direction,
                                           const HeTriangle& triangle) const
{
    float w0, w1, w2;
    cornerWeights(triangle, p, w0, w1, w2);
    const SbVec3f e0 = alignTo(direction, flowAt(triangle, 0));
    const SbVec3f e1 = alignTo(direction, flowAt(triangle, 1));
    const SbVec3f e2 = alignTo(direction, flowAt(triangle, 2));
    const SbVec3f m = slerp(slerp(e1, e2, ratioOf(w1, w2)), e0, w0);
    const SbVec3f& N = triangle.normal;
    const SbVec3f d = normalized(m - N * m.dot(N));
    if (!isZero(d))
        direction = d; // a field without a direction here keeps the old one
}

// ---------------------------------------------------------------------------------------------
// Walking over the surface

const TriangleFrame& StreamlineTracer::frameOf(HeTriangle* triangle) const
{
    if (frameCache.empty())
        frameCache.assign(frameCacheSize, TriangleFrame());
    // Fibonacci hashing spreads the indices of neighbouring rows of a grid.
    const std::uint32_t slot = (std::uint32_t(triangle->index) * 2654435769u) >> (32 - frameCacheBits);
    TriangleFrame& frame = frameCache[slot];
    if (linked && frame.triangle != triangle) {
        // A triangle met for the first time: walks go on into one of its neighbours, whose
        // records are fetched while this one's frame is made and searched.
        const HeTriangleLinks& l = model->links[std::size_t(triangle->index)];
        for (const std::int32_t n : l.neighbour)
            if (n >= 0)
                __builtin_prefetch(model->triangles[std::size_t(n)]);
        // The flow at its corners is sampled where a walk ends in it.
        for (const std::int32_t c : l.corner)
            if (std::size_t(c) < flowField->vertices.size())
                __builtin_prefetch(flowField->vertices[std::size_t(c)]);
    }
    frame.set(triangle, linked);
    return frame;
}

HeTriangle* StreamlineTracer::nextTriangle(HeTriangle* T, const HalfEdge* h, int side, const SbVec3f& D,
                                          bool& sharp) const
{
    sharp = false;
    HeTriangle* next;
    if (linked && side >= 0) {
        // h runs from corner `side` to the next corner; the partner's face is the neighbour.
        const std::int32_t across = model->links[std::size_t(T->index)].neighbour[side];
        const SbVec3f& origin = T->v[side]->position;
        const SbVec3f& to = T->v[side == 2 ? 0 : side + 1]->position;
        next = vec3::cross(T->normal, to - origin).dot(D) < 0.0f
                   ? (across >= 0 ? model->triangles[std::size_t(across)] : nullptr)
                   : T;
    } else {
        if (!h || !h->partner)
            return nullptr;
        const SbVec3f& origin = h->partner->to->position;
        next = vec3::cross(T->normal, h->to->position - origin).dot(D) < 0.0f ? h->partner->face : T;
    }
    if (next == T || !usable(next))
        return nullptr;
    sharp = T->normal.dot(next->normal) + 1e-6f < sharpCosine;
    return next;
}

SbVec3f StreamlineTracer::lookAheadDirection(HeTriangle* T, SbVec3f P, SbVec3f D, float distance) const
{
    const TriangleFrame* frame = &frameOf(T);
    std::vector<SbVec3f>& folds = foldScratch;
    folds.clear();
    float walked = 0.0f;
    for (std::size_t crossings = 0; crossings < maxCrossings; ++crossings) {
        float t;
        int side;
        frame->exitSide(P, D, distance - walked, t, side);
        const SbVec3f X = P + D * t;
        if ((side >= 0 && t <= 0.0f) || X == P)
            break;
        walked += t;
        P = X;
        if (side >= 0) {
            bool sharp;
            HeTriangle* next = nextTriangle(T, linked ? nullptr : frame->edgeAt(side), side, D, sharp);
            if (!next)
                break; // stays in the current triangle
            const SbVec3f oldNormal = T->normal;
            T = next;
            if (sharp)
                break; // on the edge, in the new triangle
            // Unfold the direction into the new plane.
            D = reflect(D, normalized(oldNormal + T->normal));
            folds.push_back(normalized(T->normal + oldNormal));
            frame = &frameOf(T);
        }
        if (!(walked < distance))
            break;
    }
    SbVec3f v = D;
    alignedFlowDirection(P, v, *T);
    // Back through the folds into the plane the walk started in.
    for (auto it = folds.rbegin(); it != folds.rend(); ++it)
        v = normalized(reflect(v, *it));
    return v;
}

SbVec3f StreamlineTracer::stepDirection(HeTriangle* T, const SbVec3f& P, const SbVec3f& D, float step) const
{
    const float h = std::min(step, 2.0f * probe);
    // D itself is the first slope.
    const SbVec3f k2 = lookAheadDirection(T, P, D, h * 0.5f);
    const SbVec3f k3 = lookAheadDirection(T, P, k2, h * 0.5f);
    const SbVec3f k4 = lookAheadDirection(T, P, k3, h);
    const SbVec3f g = normalized(D + k4 + (k2 + k3) * 2.0f);
    const SbVec3f& N = T->normal;
    const SbVec3f d = normalized(g - N * g.dot(N));
    return isZero(d) ? D : d;
}

void StreamlineTracer::crossEdge(float s, const HalfEdge& h, SbVec3f& P, SbVec3f& D, HeTriangle*& T,
                                float& bend) const
{
    T = h.partner ? h.partner->face : nullptr;
    if (!usable(T) || !h.face)
        return void(T = nullptr); // a border
    const HeVertex& origin = *h.partner->to;
    const SbVec3f Du = reflect(D, normalized(h.face->normal + T->normal));
    const SbVec3f a = flowOf(origin);
    const SbVec3f b = flowOf(*h.to);
    const SbVec3f e = slerp(alignTo(Du, a), alignTo(Du, b), s);
    const SbVec3f& N = T->normal;
    SbVec3f next = normalized(e - N * e.dot(N));
    if (isZero(next))
        next = normalized(Du - N * Du.dot(N));
    // Pointing back across the edge: the tracer stops.
    if (vec3::cross(N, h.to->position - origin.position).dot(next) > 0.0f) {
        T = nullptr;
        return;
    }
    bend += bendTerm(Du.dot(next));
    D = next;
    P = origin.position * (1.0f - s) + h.to->position * s;
}

bool StreamlineTracer::walkOnSurface(const SbVec3f& P, SbVec3f D, SbVec3f& Q, HeTriangle*& T) const
{
    const TriangleFrame* frame = &frameOf(T);
    Q = P;
    SbVec3f A = P;
    float walked = 0.0f;
    const float limit = 2.0f * probe;
    bool reached = false;
    for (std::size_t crossings = 0; crossings < maxCrossings; ++crossings) {
        float t;
        int side;
        frame->exitSide(Q, D, limit, t, side);
        const SbVec3f Y = Q + D * (side >= 0 ? t : limit);
        if ((side >= 0 && t <= 0.0f) || Y == Q)
            return false;
        A = Q;
        walked += vec3::length(Y - Q);
        Q = Y;
        if ((Q - P).dot(Q - P) > probeSq + lengthTolerance * lengthTolerance) {
            reached = true;
            break;
        }
        if (side >= 0) {
            bool sharp;
            HeTriangle* next = nextTriangle(T, linked ? nullptr : frame->edgeAt(side), side, D, sharp);
            if (!next || sharp)
                return false;
            D = reflect(D, normalized(T->normal + next->normal));
            T = next;
            frame = &frameOf(T);
        }
        if (walked >= limit)
            return false;
    }
    if (!reached)
        return false;
    // Put Q exactly at the probe distance on the last move from A.
    const SbVec3f w = P - A;
    const float b = w.dot(D);
    const float q = w.dot(w);
    if (b < 0.0f && q > probeSq) {
        Q = A;
    } else {
        const float disc = q - b * b;
        if (disc > probeSq)
            return false;
        float r = std::sqrt(probeSq - disc);
        if (q > probeSq)
            r = -r;
        Q = A + D * (b + r);
    }
    return true;
}

void StreamlineTracer::placeSideSeeds(const SbVec3f& P, const SbVec3f& D, HeTriangle* T,
                                     const StrokeCollider& strokes, const StrokeCollider& own,
                                     std::vector<StreamlineSeed*>& pending)
{
    const SbVec3f side = vec3::cross(D, T->normal); // to the right of D seen from the normal's side
    for (float sign : {1.0f, -1.0f}) {
        HeTriangle* at = T;
        SbVec3f Q;
        if (!walkOnSurface(P, side * sign, Q, at))
            continue;
        if (strokes.nearAny(Q, at) || own.nearAny(Q, at))
            continue;
        StreamlineSeed* seed = seedPool.alloc();
        seed->point = Q;
        seed->direction = D; // the stroke's direction, not the field's at Q
        seed->triangle = at;
        pending.push_back(seed);
    }
}

// ---------------------------------------------------------------------------------------------
// Tracing a stroke

void StreamlineTracer::trace(const SbVec3f& P0, const SbVec3f& D0, HeTriangle* T0,
                            StrokeCollider& strokes, int& counter)
{
    if (!usable(T0))
        return;
    const SbVec3f& N0 = T0->normal;
    const SbVec3f D = normalized(D0 - N0 * D0.dot(N0));
    if (D.dot(D) < 1e-6f)
        return; // a seed direction perpendicular to its triangle

    struct Tracer {
        SbVec3f P;
        SbVec3f D;
        HeTriangle* T;
        TriangleFrame frame;
        bool alive;
        float L; // arc length travelled
        float S; // where the next side seeds go
        int stalled; // steps in a row, up to the last, that moved less than stallLength
        SbVec3f mark; // where this direction last got a separation from its previous mark
    };
    Tracer tracer[2] = {{P0, D, T0, TriangleFrame(), true, 0.0f, separation, 0, P0},
                        {P0, -D, T0, TriangleFrame(), true, 0.0f, separation, 0, P0}};
    tracer[0].frame.set(T0, linked);
    tracer[1].frame.set(T0, linked);
    float remaining = maxStrokeLength;
    float bend = 0.0f;
    if (!ownCollider) {
        ownCollider.reset(new StrokeCollider(separation, 0.05f * stepLength));
        ownCollider->setModel(model);
    }
    StrokeCollider& own = *ownCollider;
    own.registerWith(&strokes, counter);

    // The seed point is the stroke's first point.
    int32_t nextIndex = int32_t(strokeCoordinates->size());
    indexSequence.push_back(nextIndex++);
    createdPoints.push_back(P0);
    triangleSequence.push_back(T0);
    own.polyline.push_back(P0);
    own.polylineTriangles.push_back(T0);
    placeSideSeeds(P0, D, T0, strokes, own, pendingSeeds);

    // One step of direction k: along the look-ahead direction up to the step length, the edge
    // it would leave by, or the first collider cylinder it meets.
    auto step = [&](int k) {
        Tracer& tr = tracer[k];
        tr.D = stepDirection(tr.T, tr.P, tr.D, stepLength);
        const float h = std::min(stepLength, remaining);
        float tExit;
        int side;
        tr.frame.exitSide(tr.P, tr.D, h, tExit, side);
        if (side >= 0 && tExit <= 0.0f) {
            tr.alive = false;
            return;
        }
        // Over a flat patch the step goes on across the edges between triangles of the start
        // triangle's plane, without a point on every edge: the path holds each triangle crossed
        // and the distance at which the step enters it.  It ends inside a triangle, or on an
        // edge into another plane, a border, or a corner.
        HeTriangle* at = tr.T;
        stepPath.clear();
        stepPath.emplace_back(at, 0.0f);
        while (side >= 0 && tExit < h && stepPath.size() < maxCrossings) {
            bool sharp;
            HeTriangle* next =
                nextTriangle(at, linked ? nullptr : TriangleFrame::edgeOf(at, side), side, tr.D, sharp);
            if (!next || !(next->normal.dot(tr.T->normal) >= 1.0f - 1e-6f))
                break;
            float t;
            int nextSide;
            frameOf(next).exitSide(tr.P + tr.D * tExit, tr.D, h - tExit, t, nextSide);
            if (nextSide >= 0 && t <= 0.0f)
                break; // at a corner: the step ends on the edge and crosses it as any other
            stepPath.emplace_back(next, tExit);
            at = next;
            side = nextSide;
            tExit = side >= 0 ? tExit + t : h;
        }
        HalfEdge* const edge = TriangleFrame::edgeOf(at, side); // where the step ends, if on an edge
        float s = 0.0f;
        if (edge) {
            const SbVec3f& o = linked && side >= 0 ? at->v[side]->position : edge->partner->to->position;
            const SbVec3f e = edge->to->position - o;
            const SbVec3f Xe = tr.P + tr.D * tExit;
            s = e.dot(Xe - o) / e.dot(e);
        }
        // Collision: the nearest entry into a cylinder of an accepted stroke, or, only when there
        // is none, of this stroke's own segments (which the strokes collider lists too, under
        // the stroke's id).  A hit lies in a triangle the step crosses at or after entering it.
        float m = tExit;
        float othersHit = tExit, ownHit = tExit;
        for (const auto& crossed : stepPath) {
            if (!(crossed.second < std::max(othersHit, ownHit)))
                break; // beyond the nearer hits
            const StrokeCollider::SegmentList* list = strokes.cell(crossed.first);
            if (!list)
                continue;
            for (auto it = list->rbegin(); it != list->rend(); ++it) {
                float& nearest = (*it)->strokeId == counter ? ownHit : othersHit;
                float t;
                SbVec3f n;
                if (strokes.rayCylinder(tr.P, tr.D, **it, t, n) && t < nearest)
                    nearest = t;
            }
        }
        const bool collision = othersHit < tExit || ownHit < tExit;
        if (collision)
            m = othersHit < tExit ? othersHit : ownHit;
        // The triangle of a point at distance d along the step.
        const auto triangleAt = [&](float d) {
            HeTriangle* t = stepPath.front().first;
            for (const auto& crossed : stepPath)
                if (crossed.second <= d)
                    t = crossed.first;
            return t;
        };
        SbVec3f X = tr.P + tr.D * m;
        if (X == tr.P) {
            tr.alive = false;
            return;
        }
        HeTriangle* const start = tr.T;
        const float startL = tr.L;
        const SbVec3f P = tr.P;
        if (stepPath.size() > 1) {
            // Laid into the plane of its triangle: the patch may be flat only to rounding.
            tr.T = collision ? triangleAt(m) : at;
            X -= tr.T->normal * (X - tr.T->v[0]->position).dot(tr.T->normal);
            tr.frame = frameOf(tr.T);
        }
        // Side seeds at every separation of arc length.
        tr.L += m;
        while (tr.L > tr.S) {
            const float d = tr.S - startL;
            placeSideSeeds(P + tr.D * d, tr.D, stepPath.size() > 1 ? triangleAt(d) : start, strokes, own,
                           pendingSeeds);
            const float next = tr.S + separation;
            if (!(next > tr.S))
                break; // the separation is lost in the arc length's rounding
            tr.S = next;
        }
        // The point: its index and triangle at this direction's end of the stroke.
        const bool front = k == 0;
        if (front) {
            indexSequence.push_front(nextIndex++);
            triangleSequence.push_front(tr.T);
        } else {
            indexSequence.push_back(nextIndex++);
            triangleSequence.push_back(tr.T);
        }
        createdPoints.push_back(X);
        const std::size_t n = own.polyline.size();
        const SbVec3f end = front ? own.polyline.front() : own.polyline.back();
        const HeTriangle* endTriangle = front ? own.polylineTriangles.front() : own.polylineTriangles.back();
        const SbVec3f* beforeEnd = n >= 2 ? (front ? &own.polyline[1] : &own.polyline[n - 2]) : nullptr;
        // A piece too short to keep joins the next one: the chain of segments has no gaps that
        // a crossing stroke could slip through.
        if (own.add(endTriangle, tr.T, end, X, counter, beforeEnd)) {
            if (front) {
                own.polyline.push_front(X);
                own.polylineTriangles.push_front(tr.T);
            } else {
                own.polyline.push_back(X);
                own.polylineTriangles.push_back(tr.T);
            }
        }
        tr.P = X;
        remaining -= m;

        // A run of steps that all but stand still ends the direction: where the field runs
        // along an edge between faces that meet at a small angle, the tracer can step back and
        // forth across it in moves of a float step, each of which changes the point.
        if (m < stallLength) {
            if (++tr.stalled >= stallSteps) {
                tr.alive = false;
                ++counts.stalledDirections;
                return;
            }
        } else {
            tr.stalled = 0;
        }

        if (collision) {
            tr.alive = false;
        } else if (edge) {
            // The step ended on the edge: over it, unless it is a border or too sharp.
            const SbVec3f oldNormal = tr.T->normal;
            crossEdge(s, *edge, tr.P, tr.D, tr.T, bend);
            if (!tr.T || oldNormal.dot(tr.T->normal) + 1e-6f < sharpCosine) {
                tr.alive = false;
                return;
            }
            tr.frame = frameOf(tr.T);
            if (front)
                triangleSequence.front() = tr.T; // direction 1 keeps the triangle it reached the point in
        } else {
            const SbVec3f before = tr.D;
            alignedFlowDirection(tr.P, tr.D, *tr.T);
            bend += bendTerm(before.dot(tr.D));
        }
    };

    // The stroke's own budget: progressPasses passes, and as many again whenever one of its
    // directions gets a separation away from its mark.  A stroke that goes on without covering
    // new ground ends there, instead of taking the passes of the whole computation.
    std::size_t strokeBudget = progressPasses;
    while (passBudget > 0) {
        if (strokeBudget == 0) {
            ++counts.strokesOutOfPasses;
            break;
        }
        --passBudget;
        --strokeBudget;
        for (int k = 0; k < 2; ++k) {
            Tracer& tr = tracer[k];
            if (!tr.alive)
                continue;
            step(k);
            if ((tr.P - tr.mark).dot(tr.P - tr.mark) >= separationSq) {
                tr.mark = tr.P;
                strokeBudget += progressPasses;
            }
        }
        if (remaining <= smallLength || bend >= bendLimit || (!tracer[0].alive && !tracer[1].alive))
            break;
    }

    if (tracer[0].L + tracer[1].L < minStrokeLength) {
        // Too short: no trace of it and its seeds unused.
        for (StreamlineSeed* seed : pendingSeeds)
            seedPool.release(seed);
    } else {
        strokeIndices->insert(strokeIndices->end(), indexSequence.begin(), indexSequence.end());
        strokeIndices->push_back(-1);
        strokeCoordinates->insert(strokeCoordinates->end(), createdPoints.begin(), createdPoints.end());
        strokeTriangles->insert(strokeTriangles->end(), triangleSequence.begin(), triangleSequence.end());
        // A last piece too short to keep on its own still ends the chain, so that the stroke's
        // flat end caps lie where the stroke ends.
        const int32_t firstIndex = int32_t(strokeCoordinates->size() - createdPoints.size());
        for (const bool front : {true, false}) {
            const SbVec3f& last = createdPoints[std::size_t((front ? indexSequence.front() : indexSequence.back()) - firstIndex)];
            const std::size_t n = own.polyline.size();
            const SbVec3f chainEnd = front ? own.polyline.front() : own.polyline.back();
            if (last == chainEnd)
                continue;
            const HeTriangle* chainTriangle = front ? own.polylineTriangles.front() : own.polylineTriangles.back();
            const SbVec3f* beforeEnd = n >= 2 ? (front ? &own.polyline[1] : &own.polyline[n - 2]) : nullptr;
            own.add(chainTriangle, front ? triangleSequence.front() : triangleSequence.back(), chainEnd, last,
                    counter, beforeEnd, true);
        }
        strokes.absorb(own);
        seedQueue.insert(seedQueue.end(), pendingSeeds.begin(), pendingSeeds.end());
        ++counter;
    }
    // A discarded stroke's segments go back to the pool; the collider is empty for the next.
    own.clear();
    own.polyline.clear();
    own.polylineTriangles.clear();
    indexSequence.clear();
    createdPoints.clear();
    triangleSequence.clear();
    pendingSeeds.clear();
}
