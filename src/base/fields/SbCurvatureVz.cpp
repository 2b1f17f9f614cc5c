#include "base/fields/SbCurvatureVz.h"

#include "base/halfedge/HalfEdge.h"
#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeVertex.h"
#include "base/support/ProgressMeter.h"
#include "base/halfedge/SbHeModelVz.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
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

// |v| in double precision: no overflow for coordinates far beyond the square root of the float range.
double length(const SbVec3f& v)
{
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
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

// The sums over the chart rows that the fit takes, gathered row after row as the products of the
// chart matrix B (a row [u, w, u^2/2, u w, w^2/2] per neighbour) with itself and with the offsets
// A would gather them: every sum takes its terms in row order.
struct ChartSums {
    explicit ChartSums(double reach)
    {
        const double s1 = 1.0 / reach, s2 = s1 * s1;
        const double u[5] = {s1, s1, s2, s2 / std::sqrt(2.0), s2};
        std::copy(u, u + 5, unit);
    }

    // Fully unrolled: a handful of products per row, taken once per neighbour of every vertex.
    void add(const double b[5], const SbVec3f& d)
    {
        double row[5];
#pragma GCC unroll 5
        for (int c = 0; c < 5; ++c)
            row[c] = b[c] * unit[c];
#pragma GCC unroll 5
        for (int r = 0; r < 5; ++r)
#pragma GCC unroll 5
            for (int c = 0; c <= r; ++c)
                gram[r][c] += row[r] * row[c];
#pragma GCC unroll 5
        for (int r = 0; r < 5; ++r) {
            const double a = b[r];
#pragma GCC unroll 5
            for (int c = r; c < 5; ++c)
                btb[r][c] += a * b[c];
#pragma GCC unroll 3
            for (int c = 0; c < 3; ++c)
                bta[r][c] += a * double(d[c]);
        }
    }

    double unit[5];       // the chart in units of the reach, the mixed column weighted by 1/sqrt(2)
    double gram[5][5] = {}; // lower triangle: the Gram matrix of the rows in those units
    double btb[5][5] = {};  // upper triangle: B^T B
    double bta[5][3] = {};  // B^T A
};

// Whether the smallest eigenvalue of the chart system's Gram matrix, taken in units of the reach
// (the mixed column weighted by 1/sqrt(2), which makes the columns turn orthogonally with the
// chart), exceeds conditionLimit^2 times its trace, that is whether the shifted matrix
// G - conditionLimit^2 tr(G) I has a Cholesky factor.  Both sides are invariant under turning the
// chart, so the answer does not depend on where the walk around the vertex started.
bool wellConditioned(const ChartSums& sums)
{
    double g[5][5];
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            g[r][c] = sums.gram[r][c];
    const double trace = g[0][0] + g[1][1] + g[2][2] + g[3][3] + g[4][4];
    const double shift = SbCurvatureVz::conditionLimit * SbCurvatureVz::conditionLimit * trace;
    for (int r = 0; r < 5; ++r)
        g[r][r] -= shift;
    // Cholesky in place on the lower triangle; a pivot that is not positive means no factor.
    for (int c = 0; c < 5; ++c) {
        double pivot = g[c][c];
        for (int k = 0; k < c; ++k)
            pivot -= g[c][k] * g[c][k];
        if (!(pivot > 0.0))
            return false;
        const double root = std::sqrt(pivot);
        g[c][c] = root;
        for (int r = c + 1; r < 5; ++r) {
            double v = g[r][c];
            for (int k = 0; k < c; ++k)
                v -= g[r][k] * g[c][k];
            g[r][c] = v / root;
        }
    }
    return true;
}

// Solves a X = y for the 5 x 5 matrix a and three right-hand sides, eliminating both in place
// with partial pivoting (the row at or below the pivot with the largest magnitude), then
// substituting back; y becomes X.  Returns the determinant from the elimination: exactly 0 when
// a pivot column holds only zeros, and y is then of no use.
double solveFive(double a[5][5], double y[5][3])
{
    double det = 1.0;
#pragma GCC unroll 5
    for (int k = 0; k < 5; ++k) {
        int p = k;
        for (int r = k + 1; r < 5; ++r)
            if (std::abs(a[r][k]) > std::abs(a[p][k]))
                p = r;
        if (a[p][k] == 0.0)
            return 0.0;
        if (p != k) {
            std::swap_ranges(a[p], a[p] + 5, a[k]);
            std::swap_ranges(y[p], y[p] + 3, y[k]);
            det = -det;
        }
        const double pivot = a[k][k];
        det *= pivot;
#pragma GCC unroll 4
        for (int r = k + 1; r < 5; ++r) {
            const double f = a[r][k] / pivot;
            if (f == 0.0)
                continue;
#pragma GCC unroll 4
            for (int c = k + 1; c < 5; ++c)
                a[r][c] -= f * a[k][c];
#pragma GCC unroll 3
            for (int c = 0; c < 3; ++c)
                y[r][c] -= f * y[k][c];
        }
    }
#pragma GCC unroll 5
    for (int k = 5; k-- > 0;) {
        const double pivot = a[k][k];
        for (int c = 0; c < 3; ++c) {
            double v = y[k][c];
            for (int j = k + 1; j < 5; ++j)
                v -= a[k][j] * y[j][c];
            y[k][c] = v / pivot;
        }
    }
    return det;
}

// The angle step and distance of every neighbour of a ring and its offset from the vertex: room
// for the rings of most vertices in place, more on the heap.
class RingRows {
public:
    explicit RingRows(std::size_t m)
    {
        if (m > inlineRows) {
            heap.reset(new Row[m]);
            rows = heap.get();
        }
    }
    struct Row {
        double theta;
        double len;
        SbVec3f d;
    };
    Row& operator[](std::size_t j) { return rows[j]; }

private:
    static constexpr std::size_t inlineRows = 16;
    Row local[inlineRows];
    Row* rows = local;
    std::unique_ptr<Row[]> heap;
};

// Whether the fan's triangles surround the vertex in the tangent plane of its normal: each turns
// counter-clockwise about the normal from one neighbour to the next, by less than the fan angle
// limit.  A triangle folded over, or one so flat that the vertex lies on the rim of its own ring,
// leaves the patch to extrapolate on one side, where nothing holds it.  The m neighbours start
// at `first`; a closed fan's last triangle runs from the last neighbour back to the first.
bool surroundsVertex(const HalfEdge* first, std::size_t m, bool closed, const SbVec3f& P, const SbVec3f& n)
{
    const double limit = SbCurvatureVz::fanAngleLimit * twoPi / 360.0;
    auto offset = [&](const HalfEdge* h, double d[3]) {
        for (int c = 0; c < 3; ++c)
            d[c] = double(h->to->position[c]) - double(P[c]);
    };
    double a[3], b[3];
    const HalfEdge* h = first;
    offset(h, a);
    const std::size_t triangles = closed ? m : m - 1;
    for (std::size_t j = 0; j < triangles; ++j) {
        h = j + 1 < m ? h->ringNext : first;
        offset(h, b);
        const double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double an = a[0] * n[0] + a[1] * n[1] + a[2] * n[2];
        const double bn = b[0] * n[0] + b[1] * n[1] + b[2] * n[2];
        const double sine = cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2];
        const double cosine = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] - an * bn;
        // The turn lies below the limit (above a right angle) whenever its cosine is not negative.
        if (!(sine > 0.0) || (!(cosine >= 0.0) && !(std::atan2(sine, cosine) < limit)))
            return false;
        std::copy(b, b + 3, a);
    }
    return true;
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
    // Triangles per vertex, to tell a pinched vertex from one with a single fan.
    std::vector<int> triangleCount(std::size_t(std::max(n, 0)), 0);
    for (const HeTriangle* t : model.triangles)
        for (const HeVertex* v : t->v)
            if (v->index >= 0 && v->index < n)
                ++triangleCount[std::size_t(v->index)];
    for (int i = 0; i < n; ++i) {
        curvatures.push_back(fitVertex(*model.vertices[i], pool.alloc(), triangleCount[std::size_t(i)]));
        meter.step();
    }
    modelStamp = model.changeStamp;
    nextChangeStamp(changeStamp);
}

VertexCurvature* SbCurvatureVz::fitVertex(const HeVertex& vertex, VertexCurvature* rec)
{
    return fitVertex(vertex, rec, -1);
}

VertexCurvature* SbCurvatureVz::fitVertex(const HeVertex& vertex, VertexCurvature* rec, int triangleCount)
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
    const std::size_t limit = static_cast<std::size_t>(SbHeModelVz::hePool.live());
    std::size_t k = 0;
    const HalfEdge* h = h0;
    do {
        ++k;
        h = h->ringNext;
    } while (h && h != h0 && k < limit);
    const bool closed = h != nullptr;
    // A pinched vertex joins several fans, of which the walk reaches only one: which one depends
    // on the order of the triangles, so no fan stands for the vertex.
    const int fanTriangles = int(closed ? k : k - 1);
    if (triangleCount >= 0 && fanTriangles != triangleCount)
        return degenerateFit(n, rec);
    // The patch has five unknowns: fewer neighbours leave it to chance (and to the order of the
    // triangles, which decides where the walk starts).
    const std::size_t m = k;
    if (m < 5)
        return degenerateFit(n, rec);
    // Where a closed walk starts depends on the order of the triangles; it starts at the
    // neighbour with the lowest index instead, so that the chart and every rounding in it are the
    // same whatever the order.  (An open fan starts at its border.)
    if (closed) {
        const HalfEdge* start = h0;
        h = h0;
        for (std::size_t j = 1; j < k; ++j) {
            h = h->ringNext;
            if (h->to->index < start->to->index)
                start = h;
        }
        h0 = start;
    }

    if (!surroundsVertex(closed ? h0->ringNext : h0, m, closed, P, n))
        return degenerateFit(n, rec);

    // The offsets d(j), each neighbour's angle step and distance.
    RingRows rows(m);
    SbVec3f prevDir = h0->to->position - P;
    const double firstLen = length(prevDir);
    if (!(firstLen > 0.0))
        return degenerateFit(n, rec); // a neighbour on top of the vertex
    prevDir /= float(firstLen);
    double angleSum = 0.0;
    double reach = 0.0; // the farthest neighbour: the length scale of the chart
    const HalfEdge* e = closed ? h0->ringNext : h0;
    for (std::size_t j = 0; j < m; ++j, e = e->ringNext) {
        const SbVec3f d = e->to->position - P;
        const double len = length(d);
        if (!(len > 0.0))
            return degenerateFit(n, rec); // a neighbour on top of the vertex
        const SbVec3f dir = d / float(len);
        const float c = std::max(-1.0f, std::min(1.0f, prevDir.dot(dir)));
        const double theta = std::acos(c); // single precision, as the offsets are
        angleSum += theta;
        reach = std::max(reach, double(len));
        rows[j] = RingRows::Row{theta, len, d};
        prevDir = dir;
    }

    // Chart: a closed fan is stretched to a full turn (discrete polar map), an open fan keeps
    // its own angles.  Each neighbour's chart row [u, w, u^2/2, u w, w^2/2] goes into the sums;
    // a ring of five keeps its rows for the square system.
    if (closed && !(angleSum > 0.0))
        return degenerateFit(n, rec);
    const double scale = closed ? twoPi / angleSum : 1.0;
    ChartSums sums(reach);
    double square[5][5];
    double phi = 0.0;
    for (std::size_t j = 0; j < m; ++j) {
        phi += scale * rows[j].theta;
        const double len = rows[j].len;
        const float cp = std::cos(float(phi)), sp = std::sin(float(phi));
        const double u = len * cp;
        const double w = len * sp;
        const double b[5] = {u, w, 0.5 * u * u, u * w, 0.5 * w * w};
        sums.add(b, rows[j].d);
        if (m == 5)
            std::copy(b, b + 5, square[j]);
    }

    // Conditioning, free of the model's scale and of where the walk started: the chart in units
    // of the farthest neighbour, the mixed term weighted so that turning the chart turns the
    // columns orthogonally.  Neighbours that almost coincide in the chart (a sliver), or lie on a
    // conic through the vertex (two rows along a rim), leave the patch undetermined however the
    // system is solved.
    if (!wellConditioned(sums))
        return degenerateFit(n, rec);

    // Solve B X = A: exactly for five neighbours, least squares by the normal equations for more.
    // Each square system is eliminated once, and a determinant of exactly 0 from that elimination
    // means no fit.
    double X[5][3];
    double det = 0.0;
    if (m == 5) {
        for (std::size_t j = 0; j < 5; ++j)
            for (int c = 0; c < 3; ++c)
                X[j][c] = double(rows[j].d[c]);
        det = solveFive(square, X);
    } else {
        double normal[5][5];
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                normal[r][c] = c >= r ? sums.btb[r][c] : sums.btb[c][r];
        std::copy(&sums.bta[0][0], &sums.bta[0][0] + 15, &X[0][0]);
        det = solveFive(normal, X);
    }
    if (det == 0.0)
        return degenerateFit(n, rec);
    const SbVec3f xu(static_cast<float>(X[0][0]), static_cast<float>(X[0][1]), static_cast<float>(X[0][2]));
    const SbVec3f xw(static_cast<float>(X[1][0]), static_cast<float>(X[1][1]), static_cast<float>(X[1][2]));
    const SbVec3f xuu(static_cast<float>(X[2][0]), static_cast<float>(X[2][1]), static_cast<float>(X[2][2]));
    const SbVec3f xuw(static_cast<float>(X[3][0]), static_cast<float>(X[3][1]), static_cast<float>(X[3][2]));
    const SbVec3f xww(static_cast<float>(X[4][0]), static_cast<float>(X[4][1]), static_cast<float>(X[4][2]));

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
    // The fitted frame leans a little off the vertex normal; the directions are laid into the
    // normal's tangent plane.  A frame more than 60 degrees off stands for no surface around the
    // normal (a spike or a fold in the ring) and gives no fit.
    SbVec3f frameNormal = xu.cross(xw);
    normalizeOrZero(frameNormal);
    if (!(std::fabs(frameNormal.dot(n)) >= 0.5f))
        return degenerateFit(n, rec);
    SbVec3f maxDirection = tangent(a * y0 + b * y1, c * y1, xu, xw);
    const SbVec3f fittedMin = tangent(a * -y1 + b * y0, c * y0, xu, xw);
    maxDirection -= maxDirection.dot(n) * n;
    normalizeOrZero(maxDirection); // at least half a unit long, by the test above
    SbVec3f minDirection = n.cross(maxDirection);
    normalizeOrZero(minDirection);
    if (minDirection.dot(fittedMin) < 0.0f)
        minDirection = -minDirection;
    rec->kMax = float(k1);
    rec->kMin = float(k2);
    rec->maxDirection = maxDirection;
    rec->minDirection = minDirection;
    rec->degenerate = false;
    return rec;
}
