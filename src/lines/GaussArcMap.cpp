#include "lines/GaussArcMap.h"

#include <algorithm>
#include <cmath>

namespace {

// How far (in face coordinates) beyond its own cells a piece or the view's band is filed or
// looked up, against rounding at cell borders.
const float cellMargin = 1e-5f;
// A whole-arc piece whose ends lie this far (in side values) on opposite sides of the view line
// is a silhouette edge without a look at its normals: its ends are the unit normals projected,
// so their products with the view direction are at least this over the square root of 3 away
// from zero, far beyond rounding.
const float clearSide = 1e-4f;
// Objects with more occupied cells than this on a cube face look cells up directly.
const size_t denseCells = 64;

bool finite(const SbVec3f& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

void GaussArcMap::View::set(const SbVec3f& d)
{
    direction = d;
    for (int k = 0; k < GaussCube::faces; ++k) {
        lines[k] = GaussCube::viewLine(k, d);
        meets[k] = GaussCube::lineMeetsFace(lines[k], margin);
        cells[k].clear();
        if (meets[k])
            GaussCube::lineCells(lines[k], margin, cellMargin, cells[k]);
        rank[k].assign(GaussCube::cellsPerFace, -1);
        for (size_t i = 0; i < cells[k].size(); ++i)
            if (rank[k][cells[k][i]] < 0)
                rank[k][cells[k][i]] = int(i);
    }
}

void GaussArcMap::build(const HugeVector<SbVec3f>& inNormals, const HugeVector<FacePair>& inPairs,
                        const HugeVector<SbVec3f>& edgeDirections, bool cells)
{
    *this = GaussArcMap();
    const HugeVector<SbVec3f>& normals = inNormals;
    HugeVector<FacePair> pairs = inPairs;
    withCells = cells;
    edgeNormals.assign(pairs.size(), EdgeNormals{SbVec3f(0, 0, 0), SbVec3f(0, 0, 0)});
    decided.assign((pairs.size() + 63) / 64, 0);

    struct Filed {
        int cell;
        Piece piece;
    };
    HugeVector<Filed> filed[GaussCube::faces];
    std::vector<GaussCube::ArcPiece> arc;
    std::vector<int> cellList;
    const std::int32_t faceCount = std::int32_t(normals.size());
    for (size_t e = 0; e < pairs.size(); ++e) {
        FacePair& p = pairs[e];
        if (p.a < 0 || p.b < 0 || p.a >= faceCount || p.b >= faceCount) {
            p = FacePair{-1, -1};
            continue;
        }
        const SbVec3f& nA = normals[p.a];
        const SbVec3f& nB = normals[p.b];
        if (!finite(nA) || !finite(nB)) {
            p = FacePair{-1, -1}; // no facing to decide on
            continue;
        }
        edgeNormals[e].a = nA;
        edgeNormals[e].b = nB;
        // The arc on the great circle perpendicular to the edge, between the two normals or
        // between their opposites, as the edge's direction orients it.
        const SbVec3f& de = e < edgeDirections.size() ? edgeDirections[e] : SbVec3f(0, 0, 0);
        const bool flip = finite(de) && nA.cross(de).dot(nB) < 0.0f;
        if (!GaussCube::arcPieces(flip ? -nA : nA, flip ? -nB : nB, arc)) {
            undefined.push_back(std::int32_t(e));
            continue;
        }
        const std::uint32_t tag = std::uint32_t(e) | (arc.size() == 1 ? wholeArc : 0u);
        for (const GaussCube::ArcPiece& a : arc) {
            const Piece piece{a.a[0], a.a[1], a.b[0], a.b[1], tag};
            if (!cells) {
                faces[a.face].pieces.push_back(piece);
                continue;
            }
            GaussCube::segmentCells(a.a, a.b, cellMargin, cellList);
            for (int c : cellList)
                filed[a.face].push_back({c, piece});
        }
    }
    if (!cells)
        return;

    // File the pieces by cell, keeping edge order within a cell.
    for (int k = 0; k < GaussCube::faces; ++k) {
        Face& f = faces[k];
        if (filed[k].empty()) {
            f.cellStart.push_back(0);
            continue;
        }
        HugeVector<std::int32_t> count(GaussCube::cellsPerFace + 1, 0);
        for (const Filed& x : filed[k])
            ++count[x.cell + 1];
        for (int c = 0; c < GaussCube::cellsPerFace; ++c)
            count[c + 1] += count[c];
        f.pieces.resize(filed[k].size());
        HugeVector<std::int32_t> fill(count.begin(), count.end() - 1);
        for (const Filed& x : filed[k])
            f.pieces[fill[x.cell]++] = x.piece;
        for (int c = 0; c < GaussCube::cellsPerFace; ++c)
            if (count[c + 1] > count[c]) {
                f.cellIds.push_back(c);
                f.cellStart.push_back(count[c]);
            }
        f.cellStart.push_back(count[GaussCube::cellsPerFace]);
        if (f.cellIds.size() > denseCells)
            f.denseStart = count;
        HugeVector<Filed>().swap(filed[k]);
    }
}

void GaussArcMap::propose(std::int32_t edge, bool clear, const SbVec3f& d,
                          std::vector<std::int32_t>& edges)
{
    // The edge's normals lie anywhere in memory: proposals are decided in batches, the normals
    // that will be read asked for ahead.
    if (!clear)
        __builtin_prefetch(&edgeNormals[edge]);
    proposed.push_back(std::uint32_t(edge) | (clear ? wholeArc : 0u));
    if (proposed.size() == batch)
        decide(d, edges);
}

void GaussArcMap::decide(const SbVec3f& d, std::vector<std::int32_t>& edges)
{
    for (std::uint32_t x : proposed) {
        const std::int32_t e = std::int32_t(x & ~wholeArc);
        std::uint64_t& bits = decided[size_t(e) >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (e & 63);
        if (bits & bit)
            continue;
        bits |= bit;
        decidedList.push_back(e);
        ++lastWork.edgesTested;
        if (x & wholeArc) {
            edges.push_back(e);
            continue;
        }
        const EdgeNormals& n = edgeNormals[e];
        if (opposite(n.a, n.b, d))
            edges.push_back(e);
    }
    proposed.clear();
}

void GaussArcMap::testPieces(const Piece* begin, const Piece* end, const GaussCube::Line& line,
                             const SbVec3f& d, std::vector<std::int32_t>& edges)
{
    lastWork.piecesTested += size_t(end - begin);
    for (const Piece* p = begin; p != end; ++p) {
        const float s0 = line.side(p->au, p->av), s1 = line.side(p->bu, p->bv);
        const float lo = std::min(s0, s1), hi = std::max(s0, s1);
        if (lo <= margin && hi >= -margin)
            propose(std::int32_t(p->tag & ~wholeArc),
                    (p->tag & wholeArc) && lo < -clearSide && hi > clearSide, d, edges);
    }
}

void GaussArcMap::search(const View& view, std::vector<std::int32_t>& edges)
{
    lastWork = Work();
    edges.clear();
    proposed.clear();
    const SbVec3f& d = view.direction;
    for (int k = 0; k < GaussCube::faces; ++k) {
        const Face& f = faces[k];
        if (!view.meets[k] || f.pieces.empty())
            continue;
        const Piece* pieces = f.pieces.data();
        const GaussCube::Line& line = view.lines[k];
        if (!withCells) {
            testPieces(pieces, pieces + f.pieces.size(), line, d, edges);
        } else if (!f.denseStart.empty()) {
            for (int c : view.cells[k])
                testPieces(pieces + f.denseStart[c], pieces + f.denseStart[c + 1], line, d, edges);
        } else {
            // Few occupied cells: those along the view line, in the line's walk order.
            scratch.clear();
            for (size_t i = 0; i < f.cellIds.size(); ++i) {
                const int r = view.rank[k][f.cellIds[i]];
                if (r >= 0)
                    scratch.emplace_back(r, int(i));
            }
            std::sort(scratch.begin(), scratch.end());
            for (const auto& x : scratch)
                testPieces(pieces + f.cellStart[x.second], pieces + f.cellStart[x.second + 1],
                           line, d, edges);
        }
    }
    for (std::int32_t e : undefined)
        propose(e, false, d, edges);
    decide(d, edges);
    for (std::int32_t e : decidedList)
        decided[size_t(e) >> 6] = 0;
    decidedList.clear();
}

std::size_t GaussArcMap::pieceCount() const
{
    std::size_t n = 0;
    for (const Face& f : faces)
        n += f.pieces.size();
    return n;
}

std::size_t GaussArcMap::bytes() const
{
    std::size_t n = edgeNormals.capacity() * sizeof(EdgeNormals) + undefined.capacity() * 4 +
                    decided.capacity() * 8;
    for (const Face& f : faces)
        n += f.pieces.capacity() * sizeof(Piece) +
             (f.cellIds.capacity() + f.cellStart.capacity() + f.denseStart.capacity()) * 4;
    return n;
}
