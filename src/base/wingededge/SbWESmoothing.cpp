#include "base/wingededge/SbWESmoothing.h"

#include "base/support/Warning.h"
#include "base/wingededge/SbWingedEdge.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace {

bool isFinite(const SbVec3f& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// While one lives, floating-point faults neither trap nor linger: it notes whether an overflow
// or an invalid operation happened meanwhile, and restores the caller's environment (flags and
// traps) when it goes.
class FaultWatch {
public:
    FaultWatch() { std::feholdexcept(&saved); }
    ~FaultWatch() { std::fesetenv(&saved); }
    FaultWatch(const FaultWatch&) = delete;
    FaultWatch& operator=(const FaultWatch&) = delete;
    bool faulted() const { return std::fetestexcept(FE_OVERFLOW | FE_INVALID) != 0; }

private:
    std::fenv_t saved;
};

// One step between "ping " and "pong ".  The positions change only when every point that was
// finite stays finite and no operation overflowed; false when the step is refused.
bool relax(SbWEObject& object, double speed)
{
    std::fputs("ping ", stdout);
    bool accepted = true;
    {
        FaultWatch watch;

        // Face centroids and the new positions, by id, all from the positions at the start.
        const std::unique_ptr<SbVec3f[]> centroids(object.faceCentroidArray());
        std::int32_t largestFace = -1, largestVertex = -1;
        for (const SbWEFace& f : object.faces)
            largestFace = std::max(largestFace, f.id);
        for (const SbWEVertex& v : object.vertices)
            largestVertex = std::max(largestVertex, v.id);
        std::vector<SbVec3f> moved(std::size_t(largestVertex + 1), SbVec3f(0, 0, 0));
        for (const SbWEVertex& v : object.vertices)
            if (v.id >= 0)
                moved[v.id] = v.position;
        auto centroidOf = [&](const SbWEFace* f, SbVec3f& sum, int& count) {
            if (f && f->id >= 0 && f->id <= largestFace) {
                sum += centroids[f->id];
                ++count;
            }
        };

        // Every vertex moves toward the mean of its faces' centroids (each edge brings its two
        // faces, so every face around an inner vertex counts twice); its neighbours take equal
        // shares of the opposite move.
        const float rate = float(speed);
        for (const SbWEVertex& v : object.vertices) {
            const std::size_t n = v.edges.size();
            SbVec3f sum(0, 0, 0);
            int count = 0;
            for (const SbWEEdge* e : v.edges) {
                centroidOf(e->face1, sum, count);
                centroidOf(e->face2, sum, count);
            }
            if (n == 0 || count == 0 || v.id < 0)
                continue;
            const SbVec3f mean = sum * (1.0f / float(count));
            const SbVec3f d = (v.position - mean) * rate;
            const float share = 1.0f / float(n + 1);
            moved[v.id] -= d * float(n) * share;
            for (const SbWEEdge* e : v.edges) {
                const SbWEVertex* other = e->vertex1 == &v ? e->vertex2 : e->vertex1;
                if (other && other->id >= 0 && std::size_t(other->id) < moved.size())
                    moved[other->id] += d * share;
            }
        }

        accepted = !watch.faulted();
        for (const SbWEVertex& v : object.vertices)
            if (accepted && v.id >= 0 && isFinite(v.position) && !isFinite(moved[v.id]))
                accepted = false;
        if (accepted)
            for (SbWEVertex& v : object.vertices)
                if (v.id >= 0)
                    v.position = moved[v.id];
    }
    std::fputs("pong ", stdout);
    return accepted;
}

void reportSpeed(const char* where, double speed)
{
    warn(where, "smoothing speed %g is not finite: nothing is smoothed", speed);
}

} // namespace

void SbWESmoothing::smooth(SbWingedEdge& mesh, std::int32_t steps, double speed)
{
    if (steps > 0 && !std::isfinite(speed)) {
        reportSpeed("SbWESmoothing::smooth", speed);
        return;
    }
    for (SbWEObject& o : mesh.objects)
        smooth(o, steps, speed);
}

void SbWESmoothing::smooth(SbWEObject& object, std::int32_t steps, double speed)
{
    if (steps == 0)
        return;
    if (steps > 0 && !std::isfinite(speed)) {
        reportSpeed("SbWESmoothing::smooth", speed);
        return;
    }
    std::int32_t i = 0;
    try {
        // The positions at the start, taken back when a step would make points non-finite.
        std::vector<SbVec3f> start;
        if (steps > 0) {
            start.reserve(object.vertices.size());
            for (const SbWEVertex& v : object.vertices)
                start.push_back(v.position);
        }
        for (; i < steps; ++i) {
            if (relax(object, speed))
                continue;
            auto p = start.begin();
            for (SbWEVertex& v : object.vertices)
                v.position = *p++;
            warn("SbWESmoothing::smooth", "smoothing speed %g drives points out of range in step %d of %d: nothing is "
                 "smoothed", speed, i + 1, steps);
            return;
        }
        object.computeFaceNormals();
    } catch (const std::bad_alloc&) {
        // A step that found no memory changed nothing; the steps before it stand.
        object.computeFaceNormals();
        warn("SbWESmoothing::smooth", "out of memory in step %d of %d: smoothing stopped", i + 1, steps);
    }
}

void SbWESmoothing::smoothStep(SbWEObject& object, double speed)
{
    if (!std::isfinite(speed)) {
        reportSpeed("SbWESmoothing::smoothStep", speed);
        return;
    }
    if (!relax(object, speed))
        warn("SbWESmoothing::smoothStep", "smoothing speed %g drives points out of range: the step is refused",
             speed);
}
