#pragma once
// Triangle meshes of analytic surfaces, added straight into a half-edge model and finalized.
#include "base/halfedge/SbHeModelVz.h"

#include <Inventor/SbVec3f.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace testsurfaces {

constexpr double pi = 3.14159265358979323846;

// A grid of nu x nv vertices at pos(i, j), each cell split into two triangles along the same
// diagonal, or with `alternate` along the two diagonals in a checkerboard (cells with i + j odd
// take the other one; wrapped grids need even sizes); closedU / closedV wrap the grid around.
// Triangles are counter-clockwise about d pos / di x d pos / dj.  Vertex (i, j) gets index
// j * nu + i.
inline void addGrid(SbHeModelVz& model, int nu, int nv, bool closedU, bool closedV,
                    const std::function<SbVec3f(int, int)>& pos, bool alternate = false)
{
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            model.add(pos(i, j), j * nu + i);
    auto id = [&](int i, int j) { return (j % nv) * nu + (i % nu); };
    const int cu = closedU ? nu : nu - 1;
    const int cv = closedV ? nv : nv - 1;
    int t = 0;
    for (int j = 0; j < cv; ++j)
        for (int i = 0; i < cu; ++i) {
            if (alternate && (i + j) % 2 == 1) {
                model.add(id(i, j), id(i + 1, j), id(i, j + 1), t++);
                model.add(id(i + 1, j), id(i + 1, j + 1), id(i, j + 1), t++);
            } else {
                model.add(id(i, j), id(i + 1, j), id(i + 1, j + 1), t++);
                model.add(id(i, j), id(i + 1, j + 1), id(i, j + 1), t++);
            }
        }
    model.finalize();
}

// Cylinder of radius R about the z axis, open at both ends, n around by m along.
inline void cylinder(SbHeModelVz& model, double R, int n, int m, double length)
{
    addGrid(model, n, m, true, false, [=](int i, int j) {
        const double a = 2 * pi * i / n;
        return SbVec3f(float(R * std::cos(a)), float(R * std::sin(a)), float(length * j / (m - 1)));
    });
}

// Torus about the z axis: tube centre radius R, tube radius r; nu around the axis, nv around the tube.
inline double torusU(int i, int nu) { return 2 * pi * i / nu; }
inline double torusV(int j, int nv) { return 2 * pi * j / nv; }
inline SbVec3f torusPoint(double R, double r, double u, double v)
{
    return SbVec3f(float((R + r * std::cos(v)) * std::cos(u)), float((R + r * std::cos(v)) * std::sin(u)),
                   float(r * std::sin(v)));
}
inline void torus(SbHeModelVz& model, double R, double r, int nu, int nv)
{
    addGrid(model, nu, nv, true, true,
            [=](int i, int j) { return torusPoint(R, r, torusU(i, nu), torusV(j, nv)); });
}
// The same torus with the cell diagonals in a checkerboard (nu and nv even): every stencil is
// symmetric, so a one-way diagonal biases no measure taken with uniform edge weights.
inline void checkeredTorus(SbHeModelVz& model, double R, double r, int nu, int nv)
{
    addGrid(model, nu, nv, true, true,
            [=](int i, int j) { return torusPoint(R, r, torusU(i, nu), torusV(j, nv)); }, true);
}

// The torus with every vertex moved within its cell, by up to `amount` of a cell in u and in v,
// in a fixed pseudo-random pattern: still on the surface, but with irregular triangles.
inline double jitter(int i, int salt)
{
    const double s = std::sin(12.9898 * i + 78.233 * salt) * 43758.5453;
    return 2.0 * (s - std::floor(s)) - 1.0;
}
inline void jitteredTorus(SbHeModelVz& model, double R, double r, int nu, int nv, double amount = 0.3)
{
    addGrid(model, nu, nv, true, true, [=](int i, int j) {
        const int k = j * nu + i;
        return torusPoint(R, r, torusU(i, nu) + amount * jitter(k, 1) * 2 * pi / nu,
                          torusV(j, nv) + amount * jitter(k, 2) * 2 * pi / nv);
    });
}

// Catenoid (c cosh(z/c) cos a, c cosh(z/c) sin a, z), z in [-h, h]: a minimal surface with
// principal curvatures +-1 / (c cosh^2(z/c)).
inline double catenoidZ(int j, int m, double h) { return -h + 2 * h * j / (m - 1); }
inline void catenoid(SbHeModelVz& model, double c, double h, int n, int m)
{
    addGrid(model, n, m, true, false, [=](int i, int j) {
        const double a = 2 * pi * i / n, z = catenoidZ(j, m, h);
        return SbVec3f(float(c * std::cosh(z / c) * std::cos(a)),
                       float(c * std::cosh(z / c) * std::sin(a)), float(z));
    });
}

// Flat n x n patch in the z = 0 plane with unit spacing.
inline void flatPatch(SbHeModelVz& model, int n)
{
    addGrid(model, n, n, false, false, [](int i, int j) { return SbVec3f(float(i), float(j), 0.0f); });
}

// Icosahedron split `levels` times one to four, its vertices pushed onto the sphere of the radius.
inline void icosphere(SbHeModelVz& model, double radius, int levels)
{
    const double g = (1 + std::sqrt(5.0)) / 2;
    std::vector<std::array<double, 3>> p = {{-1, g, 0}, {1, g, 0},   {-1, -g, 0}, {1, -g, 0},
                                            {0, -1, g}, {0, 1, g},   {0, -1, -g}, {0, 1, -g},
                                            {g, 0, -1}, {g, 0, 1},   {-g, 0, -1}, {-g, 0, 1}};
    std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                         {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                         {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                         {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    auto unit = [&](std::array<double, 3> v) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<double, 3>{v[0] / l, v[1] / l, v[2] / l};
    };
    for (auto& v : p)
        v = unit(v);
    for (int level = 0; level < levels; ++level) {
        std::map<std::pair<int, int>, int> mid;
        auto midpoint = [&](int a, int b) {
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = mid.find(key);
            if (it != mid.end())
                return it->second;
            p.push_back(unit({p[a][0] + p[b][0], p[a][1] + p[b][1], p[a][2] + p[b][2]}));
            return mid[key] = int(p.size()) - 1;
        };
        std::vector<std::array<int, 3>> next;
        for (const auto& t : f) {
            const int ab = midpoint(t[0], t[1]), bc = midpoint(t[1], t[2]), ca = midpoint(t[2], t[0]);
            next.push_back({t[0], ab, ca});
            next.push_back({t[1], bc, ab});
            next.push_back({t[2], ca, bc});
            next.push_back({ab, bc, ca});
        }
        f.swap(next);
    }
    for (std::size_t i = 0; i < p.size(); ++i)
        model.add(SbVec3f(float(radius * p[i][0]), float(radius * p[i][1]), float(radius * p[i][2])),
                  int(i));
    for (std::size_t i = 0; i < f.size(); ++i)
        model.add(f[i][0], f[i][1], f[i][2], int(i));
    model.finalize();
}

// True for a vertex on a border (its ring ends at a boundary half-edge).
inline bool onBorder(const HeVertex& v)
{
    const HalfEdge* h = v.outgoing;
    for (int k = v.valence(); h && k > 1; --k)
        h = h->ringNext;
    return h && !h->ringNext;
}

} // namespace testsurfaces
