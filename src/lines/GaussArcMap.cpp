#include "lines/GaussArcMap.h"

#include "base/wingededge/SbWEObject.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// Lists of fewer pieces than this on a cube face are kept as they are, not in blocks.
const size_t blockedList = 32;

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

namespace {

// The edges' normals and directions from flat arrays: normals by face slot, the rest by edge
// number.
struct ArraySource {
    const HugeVector<SbVec3f>& normals;
    const HugeVector<FacePair>& pairs;
    const HugeVector<SbVec3f>& directions;

    bool read(size_t e, SbVec3f& nA, SbVec3f& nB) const
    {
        const FacePair& p = pairs[e];
        const std::int32_t faceCount = std::int32_t(normals.size());
        if (p.a < 0 || p.b < 0 || p.a >= faceCount || p.b >= faceCount)
            return false;
        nA = normals[p.a];
        nB = normals[p.b];
        return true;
    }
    SbVec3f direction(size_t e) const
    {
        return e < directions.size() ? directions[e] : SbVec3f(0, 0, 0);
    }
    void done() {}
};

// The same read from the edge records; the pairs only say which edges have both faces in the
// object, and go once every edge is read.
struct RecordSource {
    const HugeVector<SbWEEdge*>& edges;
    HugeVector<FacePair> pairs;

    bool read(size_t e, SbVec3f& nA, SbVec3f& nB) const
    {
        if (e >= pairs.size() || pairs[e].a < 0 || pairs[e].b < 0)
            return false;
        nA = edges[e]->face1->normal;
        nB = edges[e]->face2->normal;
        return true;
    }
    SbVec3f direction(size_t e) const
    {
        const SbWEEdge* edge = edges[e];
        return edge->vertex1 && edge->vertex2 ? edge->vertex2->position - edge->vertex1->position
                                              : SbVec3f(0, 0, 0);
    }
    void done() { HugeVector<FacePair>().swap(pairs); }
};

} // namespace

void GaussArcMap::build(const HugeVector<SbVec3f>& normals, const HugeVector<FacePair>& pairs,
                        const HugeVector<SbVec3f>& edgeDirections, bool cells)
{
    ArraySource source{normals, pairs, edgeDirections};
    buildFrom(pairs.size(), source, cells);
}

void GaussArcMap::build(const HugeVector<SbWEEdge*>& edges, HugeVector<FacePair>&& pairs,
                        bool cells)
{
    RecordSource source{edges, std::move(pairs)};
    buildFrom(edges.size(), source, cells);
}

template <class Source>
void GaussArcMap::buildFrom(std::size_t edgeCount, Source& source, bool cells)
{
    *this = GaussArcMap();
    withCells = cells;
    edgeNormals.assign(edgeCount, EdgeNormals{SbVec3f(0, 0, 0), SbVec3f(0, 0, 0)});
    decided.assign((edgeCount + 63) / 64, 0);

    // Read every edge and count the pieces of each cube face's list, or of each of its cells
    // (from index 1); keep whether the edge has an arc and which way its direction orients it,
    // a bit each, to cut the same arc again when filing.
    HugeVector<std::uint64_t> hasArc((edgeCount + 63) / 64, 0), flipped(hasArc.size(), 0);
    HugeVector<std::int32_t> count[GaussCube::faces];
    std::int32_t listCount[GaussCube::faces] = {};
    if (cells)
        for (HugeVector<std::int32_t>& c : count)
            c.assign(GaussCube::cellsPerFace + 1, 0);
    std::vector<GaussCube::ArcPiece> arc;
    std::vector<int> cellList;
    for (size_t e = 0; e < edgeCount; ++e) {
        SbVec3f nA, nB;
        if (!source.read(e, nA, nB) || !finite(nA) || !finite(nB))
            continue; // no facing to decide on
        edgeNormals[e].a = nA;
        edgeNormals[e].b = nB;
        // The arc on the great circle perpendicular to the edge, between the two normals or
        // between their opposites, as the edge's direction orients it.
        const SbVec3f de = source.direction(e);
        const bool flip = finite(de) && nA.cross(de).dot(nB) < 0.0f;
        if (!GaussCube::arcPieces(flip ? -nA : nA, flip ? -nB : nB, arc)) {
            undefined.push_back(std::int32_t(e));
            continue;
        }
        const std::uint64_t bit = std::uint64_t(1) << (e & 63);
        hasArc[e >> 6] |= bit;
        if (flip)
            flipped[e >> 6] |= bit;
        for (const GaussCube::ArcPiece& a : arc) {
            if (!cells) {
                ++listCount[a.face];
                continue;
            }
            GaussCube::segmentCells(a.a, a.b, cellMargin, cellList);
            for (int c : cellList)
                ++count[a.face][c + 1];
        }
    }
    source.done();

    // Lay each cube face out at its final size: a short list as it is, a longer one in blocks;
    // with cells, each cell's pieces in blocks of their own, from blockStart[cell].
    Block empty{};
    std::fill(std::begin(empty.tag), std::end(empty.tag), noPiece);
    HugeVector<std::int32_t> blockStart[GaussCube::faces];
    for (int k = 0; k < GaussCube::faces; ++k) {
        Face& f = faces[k];
        if (!cells) {
            if (listCount[k] >= std::int32_t(blockedList)) {
                f.blocks.assign(size_t(listCount[k] + blockSize - 1) / blockSize, empty);
                f.boxes.resize(f.blocks.size());
            } else {
                f.pieces.reserve(size_t(listCount[k]));
            }
            listCount[k] = 0; // now the pieces filed
            continue;
        }
        HugeVector<std::int32_t>& n = count[k];
        blockStart[k].assign(GaussCube::cellsPerFace + 1, 0);
        std::int32_t blocks = 0;
        for (int c = 0; c < GaussCube::cellsPerFace; ++c) {
            blockStart[k][c] = blocks;
            blocks += (n[c + 1] + blockSize - 1) / blockSize;
            n[c] = 0; // now the pieces filed in cell c
        }
        blockStart[k][GaussCube::cellsPerFace] = blocks;
        f.blocks.assign(size_t(blocks), empty);
        f.boxes.resize(f.blocks.size());
    }

    // Cut the arcs again and file their pieces, keeping edge order within a list or cell.
    for (size_t e = 0; e < edgeCount; ++e) {
        const std::uint64_t bit = std::uint64_t(1) << (e & 63);
        if (!(hasArc[e >> 6] & bit))
            continue;
        const bool flip = (flipped[e >> 6] & bit) != 0;
        const EdgeNormals& en = edgeNormals[e];
        GaussCube::arcPieces(flip ? -en.a : en.a, flip ? -en.b : en.b, arc);
        const std::uint32_t tag = std::uint32_t(e) | (arc.size() == 1 ? wholeArc : 0u);
        for (const GaussCube::ArcPiece& a : arc) {
            const Piece piece{a.a[0], a.a[1], a.b[0], a.b[1], tag};
            Face& f = faces[a.face];
            if (!cells) {
                if (f.blocks.empty())
                    f.pieces.push_back(piece);
                else
                    f.place(0, listCount[a.face]++, piece);
                continue;
            }
            GaussCube::segmentCells(a.a, a.b, cellMargin, cellList);
            for (int c : cellList)
                f.place(blockStart[a.face][c], count[a.face][c]++, piece);
        }
    }
    HugeVector<std::uint64_t>().swap(hasArc);
    HugeVector<std::uint64_t>().swap(flipped);

    for (int k = 0; k < GaussCube::faces; ++k) {
        Face& f = faces[k];
        f.finishBlocks();
        if (!cells || f.blocks.empty())
            continue;
        // The cell index: the occupied cells and where their blocks start, or, with many,
        // where every cell's blocks start.
        const HugeVector<std::int32_t>& start = blockStart[k];
        HugeVector<std::int32_t> occupied;
        for (int c = 0; c < GaussCube::cellsPerFace; ++c)
            if (start[c + 1] > start[c])
                occupied.push_back(c);
        if (occupied.size() > denseCells) {
            f.cells = std::move(blockStart[k]);
        } else {
            f.cells.reserve(2 * occupied.size() + 1);
            f.cells.assign(occupied.begin(), occupied.end());
            for (int c : occupied)
                f.cells.push_back(start[c]);
            f.cells.push_back(start[GaussCube::cellsPerFace]);
        }
    }
}

void GaussArcMap::Face::place(std::int32_t first, std::int32_t i, const Piece& piece)
{
    Block& b = blocks[size_t(first + i / blockSize)];
    const int lane = i % blockSize;
    b.au[lane] = piece.au;
    b.av[lane] = piece.av;
    b.bu[lane] = piece.bu;
    b.bv[lane] = piece.bv;
    b.tag[lane] = piece.tag;
}

void GaussArcMap::Face::finishBlocks()
{
    for (size_t k = 0; k < blocks.size(); ++k) {
        Block& b = blocks[k];
        Box box{{b.au[0], b.au[0]}, {b.av[0], b.av[0]}};
        for (int i = 0; i < blockSize; ++i) {
            // Lanes past the run repeat its first piece, so that they compute what a real
            // piece does; their tags mark them as empty.
            if (b.tag[i] == noPiece) {
                b.au[i] = b.au[0];
                b.av[i] = b.av[0];
                b.bu[i] = b.bu[0];
                b.bv[i] = b.bv[0];
            }
            for (int j = 0; j < 2; ++j) {
                const float u = j ? b.bu[i] : b.au[i], v = j ? b.bv[i] : b.av[i];
                box.u[0] = std::min(box.u[0], u);
                box.u[1] = std::max(box.u[1], u);
                box.v[0] = std::min(box.v[0], v);
                box.v[1] = std::max(box.v[1], v);
            }
        }
        boxes[k] = box;
    }
}

void GaussArcMap::propose(std::int32_t edge, bool clear, const SbVec3f& d,
                          std::vector<std::int32_t>& edges)
{
    // The edge's normals and its decided bit lie anywhere in memory: proposals are decided in
    // batches, what will be read asked for ahead.
    __builtin_prefetch(&decided[size_t(edge) >> 6]);
    if (!clear)
        __builtin_prefetch(&edgeNormals[edge]);
    proposed.push_back(std::uint32_t(edge) | (clear ? wholeArc : 0u));
    if (proposed.size() == batch)
        decide(d, edges);
}

void GaussArcMap::proposePiece(std::uint32_t tag, float s0, float s1, const SbVec3f& d,
                               std::vector<std::int32_t>& edges)
{
    const float lo = std::min(s0, s1), hi = std::max(s0, s1);
    propose(std::int32_t(tag & ~wholeArc), (tag & wholeArc) && lo < -clearSide && hi > clearSide, d,
            edges);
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

namespace {

// The lanes of a block whose pieces reach within the margin of the view line: a bit per lane.
// The side values are computed as GaussCube::Line::side does, in the same order of operations.
template <class Block>
unsigned laneMask(const Block& b, const GaussCube::Line& line, float margin)
{
    unsigned mask = 0;
#if defined(__SSE2__)
    const __m128 du = _mm_set1_ps(line.du), dv = _mm_set1_ps(line.dv), c = _mm_set1_ps(line.c);
    const __m128 hiLimit = _mm_set1_ps(margin), loLimit = _mm_set1_ps(-margin);
    for (int h = 0; h < int(sizeof(b.au) / sizeof(float)); h += 4) {
        const __m128 s0 = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(du, _mm_load_ps(b.au + h)), _mm_mul_ps(dv, _mm_load_ps(b.av + h))),
            c);
        const __m128 s1 = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(du, _mm_load_ps(b.bu + h)), _mm_mul_ps(dv, _mm_load_ps(b.bv + h))),
            c);
        const __m128 pass = _mm_and_ps(_mm_cmple_ps(_mm_min_ps(s0, s1), hiLimit),
                                       _mm_cmpge_ps(_mm_max_ps(s0, s1), loLimit));
        mask |= unsigned(_mm_movemask_ps(pass)) << h;
    }
#else
    for (int i = 0; i < int(sizeof(b.au) / sizeof(float)); ++i) {
        const float s0 = line.side(b.au[i], b.av[i]), s1 = line.side(b.bu[i], b.bv[i]);
        mask |= unsigned(std::min(s0, s1) <= margin && std::max(s0, s1) >= -margin) << i;
    }
#endif
    return mask;
}

} // namespace

void GaussArcMap::testPieces(const Piece* begin, const Piece* end, const GaussCube::Line& line,
                             const SbVec3f& d, std::vector<std::int32_t>& edges)
{
    lastWork.piecesTested += size_t(end - begin);
    for (const Piece* p = begin; p != end; ++p) {
        const float s0 = line.side(p->au, p->av), s1 = line.side(p->bu, p->bv);
        if (std::min(s0, s1) <= margin && std::max(s0, s1) >= -margin)
            proposePiece(p->tag, s0, s1, d, edges);
    }
}

void GaussArcMap::testBlocks(const Face& face, const GaussCube::Line& line, const SbVec3f& d,
                             std::vector<std::int32_t>& edges)
{
    // The runs lie apart in memory, and the blocks that meet the band lie apart within them: each
    // is asked for a little ahead of its test, so that the memory reads overlap.
    const int runsAhead = 2, hitsAhead = 8;
    const Box* boxes = face.boxes.data();
    const Block* blocks = face.blocks.data();
    auto fetch = [](const void* begin, const void* end) {
        for (const char* p = static_cast<const char*>(begin); p < end; p += 64)
            __builtin_prefetch(p);
        __builtin_prefetch(static_cast<const char*>(end) - 1);
    };

    // Find the blocks whose boxes meet the band.  A box's corner with the least side value, and
    // the one with the largest: side values are rounded monotonically, so no piece end in the box
    // has a smaller or larger one.
    const int uLo = line.du >= 0.0f ? 0 : 1, vLo = line.dv >= 0.0f ? 0 : 1;
    const GaussCube::Line l = line;
    hits.clear();
    for (size_t r = 0; r < runs.size(); ++r) {
        if (r + runsAhead < runs.size()) {
            const auto& next = runs[r + runsAhead];
            if (next.second > next.first)
                fetch(boxes + next.first, boxes + next.second);
        }
        lastWork.blocksTested += size_t(runs[r].second - runs[r].first);
        for (std::int32_t i = runs[r].first; i < runs[r].second; ++i) {
            const Box& box = boxes[i];
            if (l.side(box.u[uLo], box.v[vLo]) <= margin &&
                l.side(box.u[1 - uLo], box.v[1 - vLo]) >= -margin)
                hits.push_back(i);
        }
    }

    // Test their pieces, proposing the edges of the pieces that reach the band, in block order.
    lastWork.piecesTested += hits.size() * blockSize;
    for (size_t h = 0; h < hits.size(); ++h) {
        if (h + hitsAhead < hits.size())
            fetch(blocks + hits[h + hitsAhead], blocks + hits[h + hitsAhead] + 1);
        const Block& b = blocks[hits[h]];
        for (unsigned mask = laneMask(b, l, margin); mask; mask &= mask - 1) {
            const int lane = __builtin_ctz(mask);
            const std::uint32_t tag = b.tag[lane];
            if (tag == noPiece)
                continue;
            proposePiece(tag, l.side(b.au[lane], b.av[lane]), l.side(b.bu[lane], b.bv[lane]), d,
                         edges);
        }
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
        if (!view.meets[k])
            continue;
        if (!f.pieces.empty()) {
            testPieces(f.pieces.data(), f.pieces.data() + f.pieces.size(), view.lines[k], d, edges);
            continue;
        }
        if (f.blocks.empty())
            continue;
        runs.clear();
        if (!withCells) {
            runs.emplace_back(0, std::int32_t(f.blocks.size()));
        } else if (f.dense()) {
            for (int c : view.cells[k])
                runs.emplace_back(f.cells[c], f.cells[c + 1]);
        } else {
            // Few occupied cells: those along the view line, in the line's walk order.
            const std::int32_t n = std::int32_t(f.cells.size() / 2);
            for (std::int32_t i = 0; i < n; ++i) {
                const int r = view.rank[k][f.cells[i]];
                if (r >= 0)
                    runs.emplace_back(r, i);
            }
            std::sort(runs.begin(), runs.end());
            for (auto& x : runs)
                x = {f.cells[n + x.second], f.cells[n + x.second + 1]};
        }
        testBlocks(f, view.lines[k], d, edges);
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
    for (const Face& f : faces) {
        n += f.pieces.size();
        for (const Block& b : f.blocks)
            n += size_t(std::count_if(b.tag, b.tag + blockSize,
                                      [](std::uint32_t t) { return t != noPiece; }));
    }
    return n;
}

std::size_t GaussArcMap::bytes() const
{
    std::size_t n = edgeNormals.capacity() * sizeof(EdgeNormals) + undefined.capacity() * 4 +
                    decided.capacity() * 8;
    for (const Face& f : faces)
        n += f.pieces.capacity() * sizeof(Piece) + f.blocks.capacity() * sizeof(Block) +
             f.boxes.capacity() * sizeof(Box) + f.cells.capacity() * 4;
    return n;
}
