#pragma once
// The Gauss map of one mesh object for orthographic silhouettes: the arc of face normals that
// each interior edge spans, cut into pieces on the faces of the Gauss-map cube (GaussCube), kept in
// one list per cube face and, for large meshes, in the 31 x 31 cells of each cube face.
//
// The map only proposes candidates: the view's great circle is a line on each cube face, and the
// arc pieces that reach within a small margin of it (in the cells that the margin band meets)
// are tested with the exact sign test on the two face normals: one faces the viewer (n . d < 0)
// and the other does not.  So an arc that runs along a cube edge, or a view whose great circle
// does, loses no edge to rounding in the map.  Each edge is decided once per search, however
// many pieces or cells propose it.
//
// Storage is flat and sized by what it holds: cells that no arc meets take no room, so many small
// objects cost no more than their arcs.
#include "lines/FacePair.h"
#include "lines/GaussCube.h"

#include "base/support/HugePageAllocator.h"

#include <Inventor/SbVec3f.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class SbWEEdge;

class GaussArcMap {
public:
    // The view's great circle on the six cube faces, made once per frame for every object.
    struct View {
        SbVec3f direction;
        bool meets[GaussCube::faces];
        GaussCube::Line lines[GaussCube::faces];
        std::vector<int> cells[GaussCube::faces]; // the cells along the line, in walk order
        std::vector<int> rank[GaussCube::faces];  // a cell's place in `cells`, or -1
        void set(const SbVec3f& d);
    };

    // Distance from the view line, in face coordinates (side values), within which an arc piece
    // is proposed.
    static constexpr float margin = 1e-5f;

    // normals by face slot; pairs and edge directions (second vertex minus first) by edge number.
    // With cells, pieces are also filed in the cells they pass through.
    void build(const HugeVector<SbVec3f>& normals, const HugeVector<FacePair>& pairs,
               const HugeVector<SbVec3f>& edgeDirections, bool cells);
    // The same map read from the edge records: an edge's normals are its two faces' normals, its
    // direction its second vertex's position minus its first's.  The pairs (by edge number) say
    // which edges have both faces in the object; they are given up as soon as they are read.
    void build(const HugeVector<SbWEEdge*>& edges, HugeVector<FacePair>&& pairs, bool cells);
    // Replaces `edges` by the numbers of the silhouette edges for the view, in the order the map
    // proposes them: cube faces in index order; on each face its list, or its cells along the
    // view line; then edges whose arc is undefined (a zero or almost opposite normal pair).
    void search(const View& view, std::vector<std::int32_t>& edges);

    // The exact test: one normal faces the viewer and the other does not.  A face seen exactly
    // edge-on (n . d = 0) counts as facing away, as the perspective test counts it: so the
    // silhouette of a wall parallel to the view runs along one of its rims, where it meets the
    // front faces, and not around every triangle of the wall (whose edges would all be
    // silhouettes, every triangle a chunk that the repair then takes out whole).
    static bool opposite(const SbVec3f& nA, const SbVec3f& nB, const SbVec3f& d)
    {
        const float a = nA.dot(d), b = nB.dot(d);
        return (a < 0.0f) != (b < 0.0f);
    }

    // What the last search did: blocks of pieces whose boxes were tested, arc pieces looked at
    // (the lanes of the blocks whose boxes met the view band), edges given the exact test.
    struct Work {
        std::size_t blocksTested = 0, piecesTested = 0, edgesTested = 0;
    };
    const Work& work() const { return lastWork; }

    bool usesCells() const { return withCells; }
    std::size_t pieceCount() const;
    std::size_t bytes() const;

private:
    // A piece's tag is its edge number, with wholeArc set when the piece is the edge's whole arc
    // (its ends are the projections of the two normals).
    static constexpr std::uint32_t wholeArc = 0x80000000u;
    // The tag of a lane that holds no piece (the end of a run); no edge has this number.
    static constexpr std::uint32_t noPiece = 0xffffffffu;
    struct Piece {
        float au, av, bu, bv;
        std::uint32_t tag;
    };
    // Pieces are stored in blocks of consecutive ones, coordinate by coordinate so that one block
    // is tested at once, each block with the bounding box of its pieces' ends.  Consecutive pieces
    // follow the edge numbers and so the strips: their normals lie close together, the boxes are
    // small, and the blocks whose boxes lie clear of the view band (about half of those in the
    // cells along it) are passed over without reading their pieces.
    static constexpr int blockSize = 8;
    struct alignas(32) Block {
        float au[blockSize], av[blockSize], bu[blockSize], bv[blockSize];
        std::uint32_t tag[blockSize];
    };
    struct Box {
        float u[2], v[2]; // smallest, largest
    };
    // The pieces of one cube face: a short list (by edge number) as it is; a longer one, or the
    // pieces by cell, in blocks, a cell's pieces starting a new block.  The cell index holds,
    // for objects with few occupied cells, the occupied cells, increasing, then where their
    // blocks start (2n + 1 entries); for the others where every cell's blocks start
    // (cellsPerFace + 1 entries, an even number).
    struct Face {
        HugeVector<Piece> pieces;
        HugeVector<Block> blocks;
        HugeVector<Box> boxes; // by block
        HugeVector<std::int32_t> cells;
        bool dense() const { return cells.size() == size_t(GaussCube::cellsPerFace) + 1; }
        // Puts the i-th piece of a run that starts at block `first` in its lane.
        void place(std::int32_t first, std::int32_t i, const Piece& piece);
        // Fills the empty lanes of every block and makes the boxes.
        void finishBlocks();
    };

    // Makes the map from what `source` tells of each edge: source.read(e, nA, nB) gives the
    // normals of an edge that has both faces (false for the others), source.direction(e) its
    // direction.  The arcs are cut twice, once to count the pieces of each list or cell and
    // once to file them, so that everything is allocated at its final size.
    template <class Source>
    void buildFrom(std::size_t edgeCount, Source& source, bool cells);

    // Queues an edge for the exact test, or, when `clear`, as found; decide() goes through the
    // queue in order, each edge once.
    void propose(std::int32_t edge, bool clear, const SbVec3f& d, std::vector<std::int32_t>& edges);
    // Proposes the edge of a piece that reaches the view band, whose ends have the side values
    // s0 and s1: a whole arc whose ends lie clearly on both sides is found without the exact test.
    void proposePiece(std::uint32_t tag, float s0, float s1, const SbVec3f& d,
                      std::vector<std::int32_t>& edges);
    void decide(const SbVec3f& d, std::vector<std::int32_t>& edges);
    void testPieces(const Piece* begin, const Piece* end, const GaussCube::Line& line,
                    const SbVec3f& d, std::vector<std::int32_t>& edges);
    // Tests the blocks of `runs` on one cube face, in order: first their boxes, then the pieces
    // of the blocks whose boxes meet the view band.
    void testBlocks(const Face& face, const GaussCube::Line& line, const SbVec3f& d,
                    std::vector<std::int32_t>& edges);

    // What the exact test reads, in one half cache line: an edge's two face normals.
    struct alignas(32) EdgeNormals {
        SbVec3f a, b;
    };
    HugeVector<EdgeNormals> edgeNormals; // by edge number
    // The edges this search has decided, one bit each (a small array that stays in the caches,
    // unlike the normals), and their numbers, to clear the bits after.
    HugeVector<std::uint64_t> decided;
    HugeVector<std::int32_t> decidedList;
    HugeVector<std::int32_t> undefined; // edges with no arc, tested every time
    Face faces[GaussCube::faces];
    bool withCells = false;
    // The runs of blocks (first, end) of one cube face that a search looks at; for a small
    // object first its cells along the view line as (rank, place in the cell index).
    HugeVector<std::pair<std::int32_t, std::int32_t>> runs;
    HugeVector<std::int32_t> hits; // the blocks among them whose boxes meet the view band
    static const size_t batch = 64;
    HugeVector<std::uint32_t> proposed; // edge numbers, tagged wholeArc when found already
    Work lastWork;
};
