/*
 * Fills a per-vertex array with the curvature measure that a mode code selects. The entry point
 * first screens the mode with hasMeasure and then dispatches it. Mode 1 uses umbrellaCurvature
 * with the object's face centroids, 13 runs singularityIndex, 22 runs viewAngle, and the remaining
 * codes pass principalCurvatures' k1 and k2 to measure. Every writer indexes values by vertex id
 * and skips negative ids.
 */
#include "base/wingededge/computeVertexCurvature.h"

#include "base/wingededge/SbWEObject.h"
#include "base/wingededge/ShapeIndices.h"
#include "base/wingededge/principalCurvatures.h"
#include "base/wingededge/umbrellaCurvature.h"

#include <Inventor/SbViewVolume.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

bool hasMeasure(int mode)
{
    // Mode 8 and every code outside these ranges make the entry point return before values is
    // touched.
    return (mode >= 1 && mode <= 7) || (mode >= 9 && mode <= 13) || mode == 22;
}

// The measure of a curvature mode between 2 and 12 (8 excluded).
double measure(int mode, double k1, double k2)
{
    switch (mode) {
    case 2:
        return k2;
    case 3:
        return k1;
    case 4:
        return (k1 + k2) * 0.5;
    case 5:
        return k1 * k2;
    case 6:
        return std::max(std::fabs(k1), std::fabs(k2));
    case 7:
        return std::min(std::fabs(k1), std::fabs(k2));
    case 9:
        return shapeIndex(k1, k2);
    case 10:
        return modifiedShapeIndex(k1, k2);
    case 11:
        return scaledModifiedShapeIndex(k1, k2);
    case 12:
        return foldIndex(k1, k2);
    default:
        return 0.0;
    }
}

// One past the largest vertex id, so arrays of this size accept any non-negative id. An object
// with no vertices gives 0.
std::size_t idCount(const SbWEObject& object)
{
    std::int32_t largest = -1;
    for (const SbWEVertex& v : object.vertices)
        largest = std::max(largest, v.id);
    return std::size_t(largest + 1);
}

// Inverse-square-distance weighted means of k1 and k2 at s over the given vertices; a vertex at
// s itself carries the whole weight (the limit of the weights).
void interpolate(const SbVec3f& s, const std::vector<const SbWEVertex*>& around,
                 const std::vector<double>& k1, const std::vector<double>& k2, double& m1, double& m2)
{
    double w = 0.0, a = 0.0, b = 0.0;
    double atS = 0.0, a0 = 0.0, b0 = 0.0;
    for (const SbWEVertex* x : around) {
        const SbVec3f d = x->position - s;
        const double d2 = double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2];
        // Exact coincidence only. When h is 0, every sample equals P and the vertex itself
        // matches, so all eight differences come out 0.
        if (d2 == 0.0) {
            atS += 1.0;
            a0 += k1[x->id];
            b0 += k2[x->id];
            continue;
        }
        w += 1.0 / d2;
        a += k1[x->id] / d2;
        b += k2[x->id] / d2;
    }
    if (atS > 0.0) {
        m1 = a0 / atS;
        m2 = b0 / atS;
    } else if (w > 0.0) {
        m1 = a / w;
        m2 = b / w;
    } else {
        m1 = m2 = 0.0;
    }
}

void singularityIndex(const SbWEObject& object, double* values, double threshold)
{
    // Curvatures and directions of every vertex first.
    const std::size_t n = idCount(object);
    std::vector<double> k1(n, 0.0), k2(n, 0.0);
    std::vector<SbVec3f> d1(n, SbVec3f(0, 0, 0)), d2(n, SbVec3f(0, 0, 0));
    for (const SbWEVertex& v : object.vertices)
        if (v.id >= 0)
            principalCurvatures(v, k1[v.id], k2[v.id], d1[v.id], d2[v.id]);

    // Half the mean edge length.
    double total = 0.0;
    for (const SbWEEdge& e : object.edges)
        if (e.vertex1 && e.vertex2)
            total += (e.vertex2->position - e.vertex1->position).length();
    // Example: two edges of lengths 1 and 3 give total 4, and h = 4 / (2 * 2) = 1.
    const double h = object.edges.empty() ? 0.0 : total / (2.0 * double(object.edges.size()));

    std::vector<const SbWEVertex*> around;
    for (const SbWEVertex& v : object.vertices) {
        if (v.id < 0)
            continue;
        around.clear();
        for (const SbWEEdge* e : v.edges) {
            const SbWEVertex* other = e->otherEnd(v.id);
            // Neighbours whose ids fall outside the scratch arrays are dropped, so k1[x->id] stays
            // in range.
            if (other && other->id >= 0 && std::size_t(other->id) < n)
                around.push_back(other);
        }
        // Adding the vertex itself means the interpolation always has at least one point.
        around.push_back(&v);

        const SbVec3f& P = v.position;
        const float step = float(h);
        const SbVec3f samples[4] = {P + d2[v.id] * step, P - d2[v.id] * step, P + d1[v.id] * step,
                                    P - d1[v.id] * step};
        // D[0..3] hold the k1 and k2 differences at the two samples along d2, and D[4..7] those
        // along d1.
        double D[8];
        for (int i = 0; i < 4; ++i) {
            double m1 = 0.0, m2 = 0.0;
            interpolate(samples[i], around, k1, k2, m1, m2);
            D[2 * i] = std::fabs(k1[v.id] - m1);
            D[2 * i + 1] = std::fabs(k2[v.id] - m2);
        }
        double value = 0.0;
        if (threshold < 0.0) {
            value = *std::max_element(D, D + 8);
        } else {
            auto below = [&](int from, int to) {
                return std::all_of(D + from, D + to, [&](double x) { return x < threshold; });
            };
            // Example with threshold 0.1: all eight differences at 0.05 give 2. If only a d1
            // sample differs by 0.3, below(0, 4) still holds and the result is 1.
            if (below(0, 8))
                value = 2.0;
            else if (below(0, 4) || below(4, 8))
                value = 1.0;
        }
        values[v.id] = value;
    }
}

// Writes acos of |normal · direction|: 0 when the normal lies along the line of sight and pi/2
// when it is perpendicular. Front-facing and back-facing normals get the same angle.
void viewAngle(const SbWEObject& object, double* values, const SbViewVolume& volume)
{
    const bool orthographic = volume.getProjectionType() == SbViewVolume::ORTHOGRAPHIC;
    SbVec3f view = volume.getProjectionDirection();
    view.normalize();
    // In perspective, directions run from the sight point at distance 0. A vertex exactly there
    // gets the zero direction, and so pi/2.
    const SbVec3f eye = volume.getSightPoint(0.0f);
    for (const SbWEVertex& v : object.vertices) {
        if (v.id < 0)
            continue;
        SbVec3f direction = view;
        if (!orthographic) {
            direction = v.position - eye;
            const float length = direction.length();
            direction = length > 0.0f ? direction / length : SbVec3f(0, 0, 0);
        }
        // The stored normal may be a little longer than 1: keep the cosine an angle's.
        const double c = std::min(1.0, std::fabs(double(v.normal.dot(direction))));
        values[v.id] = std::acos(c);
    }
}

} // namespace

void computeVertexCurvature(const SbWEObject& object, double* values, int mode, double threshold,
                            const SbViewVolume* viewVolume)
{
    if (!values || !hasMeasure(mode))
        return;
    switch (mode) {
    case 1: {
        // The centroid array is owned here and freed on return, and umbrellaCurvature reads it
        // through the raw pointer.
        const std::unique_ptr<SbVec3f[]> centroids(object.faceCentroidArray());
        for (const SbWEVertex& v : object.vertices)
            if (v.id >= 0)
                values[v.id] = umbrellaCurvature(v, centroids.get());
        return;
    }
    case 13:
        singularityIndex(object, values, threshold);
        return;
    case 22:
        if (viewVolume)
            viewAngle(object, values, *viewVolume);
        return;
    // Modes 2 to 7 and 9 to 12. Example: mode 4 with k1 = 1 and k2 = -3 writes -1.
    default:
        for (const SbWEVertex& v : object.vertices) {
            if (v.id < 0)
                continue;
            double k1 = 0.0, k2 = 0.0;
            principalCurvatures(v, k1, k2);
            values[v.id] = measure(mode, k1, k2);
        }
        return;
    }
}
