#pragma once
// Front-facing flags and silhouette edges of one mesh object for a perspective eye, with clusters
// of faces culled as a whole (after Sander et al. 2000 and Johnson and Cohen 2001).
//
// Faces are grouped into small connected clusters, and clusters into a tree of ever larger
// connected regions (sixteen children each).  Every interior edge belongs to one cluster: the
// cluster of one of its faces.  For each cluster a bound on the plane values n . eye - d of its
// faces and of the faces across its edges is kept, over every eye position: an axis a, the largest
// |n - a|, a centre and the range of n . centre - d; a region's bound covers all its clusters'.
// When the bound shows every one of those faces in front of the eye (or every one behind it), the
// cluster's faces are not tested one by one and none of its edges is a silhouette edge; a region
// shown so is skipped as a whole, and not even visited while it stays so.
//
// The flat arrays (16-byte face planes, 8-byte interior-edge face pairs) are made once per mesh
// and hold face slots and edge numbers, not record layouts.  The face records keep the front
// flags: a record is written only when its face's flag changes.  The flags last written are kept
// beside them as one bit a slot, so that the search reads a cluster's flags, and those across its
// edges, from a few words.
#include "lines/FacePair.h"

#include "base/support/HugePageAllocator.h"

#include <Inventor/SbVec3f.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class SbWEFace;

class FrontFaceClusters {
public:
    // A face plane: the face looks toward an eye when n . eye > d (d = n . a corner).
    struct Plane {
        float nx, ny, nz, d;
    };
    static bool facesEye(const Plane& p, const SbVec3f& eye)
    {
        return p.nx * eye[0] + p.ny * eye[1] + p.nz * eye[2] - p.d > 0.0f;
    }

    // The plane of a face through the first vertex of its first listed edge, and that vertex; a
    // face without one faces no eye: plane (0, 0, 0, 1) at the origin.
    static void planeOf(const SbWEFace& face, Plane& plane, SbVec3f& corner);

    // faces, planes and each plane's corner (the point it was made from) by face slot; pairs by
    // edge number.
    void build(const HugeVector<SbWEFace*>& faces, const HugeVector<Plane>& planes,
               const HugeVector<SbVec3f>& corners, const HugeVector<FacePair>& pairs);
    // The same clusters from the face records alone: normals and planes are read from the
    // records, the planes once the cluster order is known; faces and pairs are taken over and
    // given up as soon as they have been used, so the build never holds the face data twice.
    void build(HugeVector<SbWEFace*> faces, HugeVector<FacePair> pairs);
    // The next search writes every face record's flags, as if none had been written before.
    void invalidate();
    // Brings the front flags up to date for the eye (in the faces' space) and replaces `edges`
    // by the numbers of the edges between a front and a back face, in increasing order.
    void search(const SbVec3f& eye, std::vector<std::int32_t>& edges);

    // What the last search did: bounds (of regions and clusters), face planes and edges tested,
    // face records written.  A scan tests every face and every interior edge.
    struct Work {
        std::size_t boundsTested = 0, facesTested = 0, edgesTested = 0, flagsWritten = 0;
    };
    const Work& work() const { return lastWork; }

    std::size_t faceCount() const { return planes.size(); }
    std::size_t clusterCount() const { return clusters.size(); }
    std::size_t regionCount() const;
    // Bytes held by the arrays.
    std::size_t bytes() const;

    // Faces per cluster and children per region the build aims at.
    static const int clusterFaces = 64;
    static const int fanOut = 16;
    static_assert(clusterFaces <= 256, "a pair keeps its face as a byte offset in its cluster");
    static_assert(clusterFaces <= 64, "a cluster's front flags are one 64-bit pattern");

private:
    enum State : std::uint8_t { BACK = 0, FRONT = 1, MIXED = 2, UNKNOWN = 3 };
    // Bound of n . eye - d over a set of faces: for v = eye - centre it lies within
    // a . v -+ spread |v| + [gMin, gMax].  Stored in floats, rounded outward, so it holds as
    // stored; a bound that cannot be trusted (non-finite data) has a negative spread.
    struct Bound {
        float cx, cy, cz;
        float ax, ay, az;
        float spread, gMin, gMax;
        float dMax; // largest |d|, for the rounding allowance
    };
    // A cluster's faces and edges; its bound and state are kept in arrays of their own, since
    // most clusters visited are only classified, and a frame then reads their bounds alone.
    struct Cluster {
        std::int32_t faceBegin, faceEnd;
        std::int32_t edgeBegin, edgeEnd; // its edges in `pairs`
    };
    // A region: its children are regions of the level below, or clusters on the first level.
    struct Region {
        Bound bound;
        std::int32_t childBegin, childEnd;
        State state;
    };

    // The build behind both build calls; Source gives the faces, their normals while regions
    // grow, and their planes.  owned, when given, is inPairs, given up once the pairs are made.
    template <class Source>
    void buildFrom(Source& source, const HugeVector<FacePair>& inPairs,
                   HugeVector<FacePair>* owned);
    // The bound of the faces at slots [begin, end) and at the extra slots.
    Bound makeBound(std::int32_t begin, std::int32_t end, const HugeVector<std::int32_t>& extra,
                    const HugeVector<SbVec3f>& corners) const;
    // The faces across the edges of clusters [first, last) that lie outside slots [begin, end).
    void outsideFaces(std::int32_t first, std::int32_t last, std::int32_t begin, std::int32_t end,
                      HugeVector<std::int32_t>& extra) const;
    void visit(int level, std::int32_t index, State inherited, const double eye[3], double eyeSize,
               const SbVec3f& eyePoint);
    static State classify(const Bound& b, const double eye[3], double eyeSize);
    void setUniform(const Cluster& c, bool all, State s);
    void testFaces(const Cluster& c, bool all, const SbVec3f& eye);
    // Stores the front flags of slots [begin, end) (bit i of pattern for slot begin + i) and
    // queues the slots whose flag changed, or all of them.
    void storeFlags(std::int32_t begin, std::int32_t end, std::uint64_t pattern, bool all);
    bool isFront(std::int32_t slot) const { return (frontBits[slot >> 6] >> (slot & 63)) & 1u; }
    void testPairs(const Cluster& c, std::vector<std::int32_t>& edges) const;
    // Asks for the cache lines of a cluster's pairs ahead of testPairs.
    void fetchPairs(const Cluster& c) const;
    void writeChanged();
    // Records waiting to be written are written once this many have gathered: the batch is
    // long enough for the writes to be fetched ahead, and its buffer stays small.
    static const std::size_t changedBatch = 16384;
    void sortEdges(std::vector<std::int32_t>& edges);

    HugeVector<Plane> planes;          // by slot, in cluster order
    HugeVector<SbWEFace*> records;     // by slot
    HugeVector<std::uint64_t> frontBits; // bit by slot: the flag last written
    HugeVector<Cluster> clusters;
    HugeVector<Bound> clusterBounds;  // by cluster
    HugeVector<State> clusterStates;  // by cluster
    // levels[0] are the regions whose children are clusters; the last level holds the roots.
    HugeVector<HugeVector<Region>> levels;
    // An interior edge, cluster by cluster: the slot of the face across it and its number.  Its
    // own face is in its cluster, so its slot is kept apart as an offset from the cluster's
    // first face (a cluster holds at most clusterFaces faces).
    struct Pair {
        std::int32_t b, edge;
    };
    HugeVector<Pair> pairs;
    HugeVector<std::uint8_t> pairFace; // by pair: its face's slot less its cluster's faceBegin
    HugeVector<std::int32_t> changed;  // slots whose record is to be written, in batches
    HugeVector<std::int32_t> mixed;    // clusters that are not all one way, this search
    std::vector<std::int32_t> sorted;  // sorting scratch
    bool writeAll = true;
    Work lastWork;
};
