#include "base/wingededge/principalCurvatures.h"

#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEVertex.h"
#include "kits/matrixT.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

const double twoPi = 6.283185307179586;

// Unit vector along v, or v itself (zero) when it has no length.
SbVec3f unitOrZero(const SbVec3f& v)
{
    const float length = v.length();
    return length > 0.0f ? v / length : v;
}

const SbWEVertex* otherEnd(const SbWEEdge* e, const SbWEVertex* v)
{
    return e->vertex1 == v ? e->vertex2 : e->vertex1;
}

// The face in which the edge runs into v, and the one in which it leaves v.  In face1's cycle an
// edge runs vertex2 -> vertex1, in face2's vertex1 -> vertex2.
const SbWEFace* arrivingFace(const SbWEEdge* e, const SbWEVertex* v)
{
    return e->vertex2 == v ? e->face2 : e->face1;
}
const SbWEFace* leavingFace(const SbWEEdge* e, const SbWEVertex* v)
{
    return e->vertex2 == v ? e->face1 : e->face2;
}

// The edge that leaves v after e in the face where e arrives at v.
const SbWEEdge* nextAround(const SbWEEdge* e, const SbWEVertex* v)
{
    return e->vertex2 == v ? e->next2 : e->next1;
}

// The failure value: zero curvatures and an orthonormal pair perpendicular to the normal.
void fallback(const SbVec3f& n, SbWECurvatureFit& fit)
{
    fit.k1 = fit.k2 = 0.0;
    fit.failed = true;
    SbVec3f axis(1, 0, 0);
    // Along the x axis (either way) the cross product would vanish.
    if (n.dot(axis) == 1.0f || n.cross(axis).length() == 0.0f)
        axis.setValue(0, 1, 0);
    fit.d1 = unitOrZero(n.cross(axis));
    fit.d2 = unitOrZero(n.cross(fit.d1));
}

bool representable(const matrixT<double>& X)
{
    for (std::size_t r = 0; r < X.rows(); ++r)
        for (std::size_t c = 0; c < X.cols(); ++c)
            if (!(std::fabs(X(r, c)) < double(FLT_MAX)))
                return false;
    return true;
}

SbVec3f row(const matrixT<double>& X, std::size_t r)
{
    return SbVec3f(float(X(r, 0)), float(X(r, 1)), float(X(r, 2)));
}

double dot(const SbVec3f& a, const SbVec3f& b)
{
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

// Unit vector along xu + t xw, in double precision so that a large t cannot overflow.
SbVec3f direction(const SbVec3f& xu, const SbVec3f& xw, double t)
{
    const double x = xu[0] + t * xw[0], y = xu[1] + t * xw[1], z = xu[2] + t * xw[2];
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0) || !std::isfinite(length))
        return SbVec3f(0, 0, 0);
    return SbVec3f(float(x / length), float(y / length), float(z / length));
}

} // namespace

bool vertexRing(const SbWEVertex& vertex, std::vector<const SbWEVertex*>& ring)
{
    ring.clear();
    const std::size_t degree = vertex.edges.size();
    if (degree == 0)
        return false;
    const SbWEVertex* v = &vertex;

    // A border vertex: its fan starts at the edge with no face before it.
    const SbWEEdge* start = nullptr;
    for (const SbWEEdge* e : vertex.edges)
        if (!leavingFace(e, v)) {
            start = e;
            break;
        }
    if (start) {
        ring.push_back(otherEnd(start, v));
        for (const SbWEEdge* e = start; ring.size() < degree && arrivingFace(e, v);) {
            const SbWEEdge* next = nextAround(e, v);
            if (!next || next == start)
                break;
            ring.push_back(otherEnd(next, v));
            e = next;
        }
        return false;
    }

    // An inner vertex: around from the first listed edge until it comes back, at most once per
    // edge.
    const SbWEEdge* first = vertex.edges.front();
    const SbWEEdge* e = first;
    for (std::size_t step = 0; step < degree; ++step) {
        const SbWEEdge* next = nextAround(e, v);
        if (!next)
            break;
        ring.push_back(otherEnd(next, v));
        if (next == first)
            break;
        e = next;
    }
    return true;
}

SbWECurvatureFit fitPrincipalCurvatures(const SbWEVertex& vertex)
{
    SbWECurvatureFit fit;
    const SbVec3f n = unitOrZero(vertex.normal);
    const SbVec3f& P = vertex.position;

    // Ring.
    std::vector<const SbWEVertex*> ring;
    ring.reserve(vertex.edges.size());
    const bool closed = vertexRing(vertex, ring);
    const std::size_t m = ring.size();
    fit.neighbours = int(m);
    fit.closedRing = closed;
    if (m == 0) {
        fallback(n, fit);
        return fit;
    }

    // Chart: angles between consecutive neighbours, measured from the reference neighbour (the
    // first listed edge's other end, which closes an inner ring; the fan's first neighbour at a
    // border).
    SbVec3f previous = unitOrZero((closed ? ring.back() : ring.front())->position - P);
    if (previous.length() == 0.0f) {
        fallback(n, fit);
        return fit;
    }
    matrixT<double> A(m, 3);
    matrixT<double> B(m, 5);
    std::vector<double> theta(m), len(m);
    double angleSum = 0.0;
    for (std::size_t j = 0; j < m; ++j) {
        const SbVec3f d = ring[j]->position - P;
        const float length = d.length();
        if (!(length > 0.0f)) {
            fallback(n, fit); // a neighbour on top of the vertex
            return fit;
        }
        const SbVec3f e = d / length;
        const float c = std::max(-1.0f, std::min(1.0f, previous.dot(e)));
        theta[j] = std::acos(double(c));
        len[j] = length;
        angleSum += theta[j];
        A(j, 0) = d[0];
        A(j, 1) = d[1];
        A(j, 2) = d[2];
        previous = e;
    }
    if (closed && !(angleSum > 0.0)) {
        fallback(n, fit);
        return fit;
    }
    const double scale = closed ? twoPi / angleSum : 1.0;
    double phi = 0.0;
    for (std::size_t j = 0; j < m; ++j) {
        phi += scale * theta[j];
        const double u = len[j] * std::cos(phi);
        const double w = len[j] * std::sin(phi);
        B(j, 0) = u;
        B(j, 1) = w;
        B(j, 2) = u * u * 0.5;
        B(j, 3) = u * w;
        B(j, 4) = w * w * 0.5;
    }

    // Solve B X = A; a determinant of exactly 0 (elimination with partial pivoting) means no fit.
    matrixT<double> X;
    double det = 0.0;
    try {
        if (m < 5) {
            fit.solve = SbWECurvatureSolve::MINIMUM_NORM;
            const matrixT<double> Y = (B * B.transpose()).solve(A, det); // (B B^T)^-1 A
            if (det != 0.0)
                X = B.transposeTimes(Y);
        } else if (m == 5) {
            fit.solve = SbWECurvatureSolve::SQUARE;
            X = B.solve(A, det);
        } else {
            fit.solve = SbWECurvatureSolve::LEAST_SQUARES;
            X = B.transposeTimes(B).solve(B.transposeTimes(A), det);
        }
    } catch (const math::matrix_error&) {
        det = 0.0;
    }
    if (det == 0.0 || !std::isfinite(det) || !representable(X)) {
        fallback(n, fit);
        return fit;
    }

    // Fundamental forms of the patch.
    const SbVec3f xu = row(X, 0), xw = row(X, 1), xuu = row(X, 2), xuw = row(X, 3), xww = row(X, 4);
    const double E = dot(xu, xu), F = dot(xu, xw), G = dot(xw, xw);
    const double L = dot(xuu, n), M = dot(xuw, n), N = dot(xww, n);

    // Principal directions xu + t xw: (F N - G M) t^2 + (E N - G L) t + (E M - F L) = 0.
    const double a = N * F - M * G;
    if (a == 0.0) {
        fallback(n, fit);
        return fit;
    }
    const double p = (N * E - L * G) / (2.0 * a);
    const double q = (M * E - L * F) / a;
    if (!(std::fabs(p) < 1e150) || !std::isfinite(q)) {
        fallback(n, fit);
        return fit;
    }
    const double discriminant = p * p - q;
    const double r = discriminant < 0.0 ? 0.0 : std::sqrt(discriminant);
    const double t1 = r - p, t2 = -p - r;

    // Normal curvature along xu + t xw: II(t) / I(t).
    const double i1 = E + 2.0 * F * t1 + G * t1 * t1, i2 = E + 2.0 * F * t2 + G * t2 * t2;
    if (!(i1 > 0.0) || !(i2 > 0.0) || !std::isfinite(i1) || !std::isfinite(i2)) {
        fallback(n, fit);
        return fit;
    }
    double k1 = (L + 2.0 * M * t1 + N * t1 * t1) / i1;
    double k2 = (L + 2.0 * M * t2 + N * t2 * t2) / i2;
    if (!std::isfinite(k1) || !std::isfinite(k2)) {
        fallback(n, fit);
        return fit;
    }
    SbVec3f d1 = direction(xu, xw, t1), d2 = direction(xu, xw, t2);
    if (k1 < k2) {
        std::swap(k1, k2);
        std::swap(d1, d2);
    }
    fit.k1 = k1;
    fit.k2 = k2;
    fit.d1 = d1;
    fit.d2 = d2;
    fit.failed = false;
    return fit;
}

void principalCurvatures(const SbWEVertex& vertex, double& k1, double& k2, SbVec3f& d1, SbVec3f& d2)
{
    const SbWECurvatureFit fit = fitPrincipalCurvatures(vertex);
    k1 = fit.k1;
    k2 = fit.k2;
    d1 = fit.d1;
    d2 = fit.d2;
}

void principalCurvatures(const SbWEVertex& vertex, double& k1, double& k2)
{
    const SbWECurvatureFit fit = fitPrincipalCurvatures(vertex);
    k1 = fit.k1;
    k2 = fit.k2;
}
