#include "base/wingededge/SbWESmoothing.h"

#include "base/wingededge/SbWingedEdge.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

void SbWESmoothing::smooth(SbWingedEdge& mesh, std::int32_t steps, double speed)
{
    for (SbWEObject& o : mesh.objects)
        smooth(o, steps, speed);
}

void SbWESmoothing::smooth(SbWEObject& object, std::int32_t steps, double speed)
{
    if (steps == 0)
        return;
    for (std::int32_t i = 0; i < steps; ++i)
        smoothStep(object, speed);
    object.computeFaceNormals();
}

void SbWESmoothing::smoothStep(SbWEObject& object, double speed)
{
    std::fputs("ping ", stdout);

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

    // Every vertex moves toward the mean of its faces' centroids (each edge brings its two faces,
    // so every face around an inner vertex counts twice); its neighbours take equal shares of
    // the opposite move.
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

    for (SbWEVertex& v : object.vertices)
        if (v.id >= 0)
            v.position = moved[v.id];

    std::fputs("pong ", stdout);
}
