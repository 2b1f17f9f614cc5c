#include "base/fields/SbCurvatureVz.h"

#include "base/halfedge/HalfEdge.h"
#include "base/halfedge/HeVertex.h"
#include "base/support/ProgressMeter.h"
#include "base/halfedge/SbHeModelVz.h"
#include "kits/matrixT.h"

#include <algorithm>
#include <cmath>
#include <vector>

MemoryPool<VertexCurvature> SbCurvatureVz::pool;

namespace {

const double twoPi = 6.283185307179586;

void normalizeOrZero(SbVec3f& v)
{
    const float len = std::sqrt(v.dot(v));
    if (len > 0.0f)
        v /= len;
}

// No usable fit: zero curvatures and an arbitrary orthonormal tangent pair about the normal.
VertexCurvature* degenerateFit(const SbVec3f& n, VertexCurvature* rec)
{
    rec->kMax = rec->kMin = 0.0f;
    rec->degenerate = true;
    const SbVec3f axis = std::fabs(n.dot(SbVec3f(1.0f, 0.0f, 0.0f))) > 0.999999f
                             ? SbVec3f(0.0f, 1.0f, 0.0f)
                             : SbVec3f(1.0f, 0.0f, 0.0f);
    rec->maxDirection = n.cross(axis);
    normalizeOrZero(rec->maxDirection);
    rec->minDirection = n.cross(rec->maxDirection);
    normalizeOrZero(rec->minDirection);
    return rec;
}

// Unit vector along a xu + b xw.
SbVec3f tangent(double a, double b, const SbVec3f& xu, const SbVec3f& xw)
{
    SbVec3f t(float(a * xu[0] + b * xw[0]), float(a * xu[1] + b * xw[1]),
              float(a * xu[2] + b * xw[2]));
    normalizeOrZero(t);
    return t;
}

} // namespace

SbCurvatureVz::SbCurvatureVz() : changeStamp(0), modelStamp(0)
{
    nextChangeStamp(changeStamp);
    nextChangeStamp(modelStamp);
}

SbCurvatureVz::~SbCurvatureVz()
{
    clear();
}

void SbCurvatureVz::clear()
{
    if (curvatures.empty())
        return;
    for (auto it = curvatures.rbegin(); it != curvatures.rend(); ++it)
        pool.release(*it);
    curvatures.clear();
    nextChangeStamp(modelStamp);
    nextChangeStamp(changeStamp);
}

void SbCurvatureVz::from(const SbHeModelVz& model)
{
    const int n = std::min(model.lastVertexIndex + 1, static_cast<int>(model.vertices.size()));
    ProgressMeter meter("SbCurvatureVz::from", n, 4, 4);
    clear();
    curvatures.reserve(n);
    for (int i = 0; i < n; ++i) {
        curvatures.push_back(fitVertex(*model.vertices[i], pool.alloc()));
        meter.step();
    }
    modelStamp = model.changeStamp;
    nextChangeStamp(changeStamp);
}

VertexCurvature* SbCurvatureVz::fitVertex(const HeVertex& vertex, VertexCurvature* rec)
{
    const SbVec3f& P = vertex.position;
    const SbVec3f& n = vertex.normal;
    // Ring: one walk along ringNext from the outgoing half-edge, counted as the valence counts
    // it.  A closed fan's neighbours are the targets of h(1) .. h(k-1), h(0); an open (border)
    // fan's are those of h(0) .. h(k-1), where h(k-1) is the boundary half-edge.  Either way the
    // angles are measured from the direction of h(0)'s target.
    const HalfEdge* h0 = vertex.outgoing;
    if (!h0)
        return degenerateFit(n, rec);
    static thread_local std::vector<const HalfEdge*> ring; // reused: no allocation per vertex
    ring.clear();
    const std::size_t limit = static_cast<std::size_t>(SbHeModelVz::hePool.live());
    const HalfEdge* h = h0;
    do {
        ring.push_back(h);
        h = h->ringNext;
    } while (h && h != h0 && ring.size() < limit);
    const std::size_t k = ring.size();
    const bool closed = h != nullptr;
    // Fewer points than unknowns on one side of the vertex leave the quadratic terms to chance.
    if (!closed && k < 5)
        return degenerateFit(n, rec);

    // A holds the offsets d(j).  B first keeps each neighbour's angle step and distance; the
    // second pass below turns its rows into [u, w, u^2/2, u w, w^2/2].
    const std::size_t m = k;
    matrixT<double> A(m, 3);
    matrixT<double> B(m, 5);
    SbVec3f prevDir = h0->to->position - P;
    prevDir /= std::sqrt(prevDir.dot(prevDir)); // a zero offset is caught in the loop below
    double angleSum = 0.0;
    for (std::size_t j = 0; j < m; ++j) {
        const SbVec3f d = ring[closed ? (j + 1) % k : j]->to->position - P;
        const float len = std::sqrt(d.dot(d));
        if (!(len > 0.0f))
            return degenerateFit(n, rec); // a neighbour on top of the vertex
        const SbVec3f dir = d / len;
        const float c = std::max(-1.0f, std::min(1.0f, prevDir.dot(dir)));
        const double theta = std::acos(c); // single precision, as the offsets are
        angleSum += theta;
        A(j, 0) = d[0];
        A(j, 1) = d[1];
        A(j, 2) = d[2];
        B(j, 0) = theta;
        B(j, 1) = len;
        prevDir = dir;
    }

    // Chart: a closed fan is stretched to a full turn (discrete polar map), an open fan keeps
    // its own angles.
    if (closed && !(angleSum > 0.0))
        return degenerateFit(n, rec);
    const double scale = closed ? twoPi / angleSum : 1.0;
    double phi = 0.0;
    for (std::size_t j = 0; j < m; ++j) {
        phi += scale * B(j, 0);
        const double len = B(j, 1);
        const float cp = std::cos(float(phi)), sp = std::sin(float(phi));
        const double u = len * cp;
        const double w = len * sp;
        B(j, 0) = u;
        B(j, 1) = w;
        B(j, 2) = 0.5 * u * u;
        B(j, 3) = u * w;
        B(j, 4) = 0.5 * w * w;
    }

    // Solve B X = A: minimum norm when under-determined, exactly for five neighbours, least
    // squares by the normal equations for more.  Each square system is eliminated once, and a
    // determinant of exactly 0 from that elimination means no fit.
    matrixT<double> X;
    double det = 0.0;
    try {
        if (m < 5) {
            const matrixT<double> Y = (B * B.transpose()).solve(A, det); // (B B^T)^-1 A
            if (det == 0.0)
                return degenerateFit(n, rec);
            X = B.transposeTimes(Y);
        } else if (m == 5) {
            X = B.solve(A, det);
            if (det == 0.0)
                return degenerateFit(n, rec);
        } else {
            X = B.transposeTimes(B).solve(B.transposeTimes(A), det);
            if (det == 0.0)
                return degenerateFit(n, rec);
        }
    } catch (const math::matrix_error&) {
        return degenerateFit(n, rec); // not reached: the sizes always fit
    }
    const SbVec3f xu(float(X(0, 0)), float(X(0, 1)), float(X(0, 2)));
    const SbVec3f xw(float(X(1, 0)), float(X(1, 1)), float(X(1, 2)));
    const SbVec3f xuu(float(X(2, 0)), float(X(2, 1)), float(X(2, 2)));
    const SbVec3f xuw(float(X(3, 0)), float(X(3, 1)), float(X(3, 2)));
    const SbVec3f xww(float(X(4, 0)), float(X(4, 1)), float(X(4, 2)));

    // Fundamental forms.  The normal curvature along a xu + b xw is -II(a, b) / I(a, b).
    const double E = double(xu[0]) * xu[0] + double(xu[1]) * xu[1] + double(xu[2]) * xu[2];
    const double F = double(xu[0]) * xw[0] + double(xu[1]) * xw[1] + double(xu[2]) * xw[2];
    const double G = double(xw[0]) * xw[0] + double(xw[1]) * xw[1] + double(xw[2]) * xw[2];
    const double L = double(xuu[0]) * n[0] + double(xuu[1]) * n[1] + double(xuu[2]) * n[2];
    const double M = double(xuw[0]) * n[0] + double(xuw[1]) * n[1] + double(xuw[2]) * n[2];
    const double N = double(xww[0]) * n[0] + double(xww[1]) * n[1] + double(xww[2]) * n[2];

    // Shape operator in an orthonormal frame of span(xu, xw): with I = R^T R (Cholesky) and
    // Ri = R^-1 = [[a, b], [0, c]], the symmetric matrix Ri^T (-II) Ri = [[p, q], [q, r]].
    if (!(E > 0.0))
        return degenerateFit(n, rec);
    const double r11 = std::sqrt(E);
    const double r12 = F / r11;
    const double g = G - r12 * r12;
    if (!(g > 0.0))
        return degenerateFit(n, rec); // xu and xw parallel
    const double r22 = std::sqrt(g);
    const double a = 1.0 / r11;
    const double b = -r12 / (r11 * r22);
    const double c = 1.0 / r22;
    const double l = -L, mm = -M, nn = -N;
    const double p = l * a * a;
    const double q = a * (l * b + mm * c);
    const double r = l * b * b + 2.0 * mm * b * c + nn * c * c;

    const double mean = 0.5 * (p + r);
    const double rad = std::sqrt(0.25 * (p - r) * (p - r) + q * q);
    const double k1 = mean + rad;
    const double k2 = mean - rad;
    // Umbilic: every direction is principal, within a fraction of the curvature's size.
    if (!(2.0 * rad > umbilicTolerance * std::max(std::fabs(k1), std::fabs(k2))))
        return degenerateFit(n, rec);

    // Eigenvector of k1 in the orthonormal frame: the better conditioned of the two null-space
    // candidates of [[p - k1, q], [q, r - k1]]; the k2 eigenvector is perpendicular to it.
    double y0 = q, y1 = k1 - p;
    const double z0 = k1 - r, z1 = q;
    if (z0 * z0 + z1 * z1 > y0 * y0 + y1 * y1) {
        y0 = z0;
        y1 = z1;
    }
    rec->kMax = float(k1);
    rec->kMin = float(k2);
    rec->maxDirection = tangent(a * y0 + b * y1, c * y1, xu, xw);
    rec->minDirection = tangent(a * -y1 + b * y0, c * y0, xu, xw);
    rec->degenerate = false;
    return rec;
}
