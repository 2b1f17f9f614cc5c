#include "lines/FrontFaceClusters.h"

#include "base/wingededge/SbWEEdge.h"
#include "base/wingededge/SbWEFace.h"
#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWEVertex.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

bool finite(const SbVec3f& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Seeds 0 .. count - 1, for the regions grown over all faces.
struct AllFaces {
    std::int32_t count;
    struct iterator {
        std::int32_t f;
        std::int32_t operator*() const { return f; }
        iterator& operator++()
        {
            ++f;
            return *this;
        }
        bool operator!=(const iterator& o) const { return f != o.f; }
    };
    iterator begin() const { return {0}; }
    iterator end() const { return {count}; }
};

// Seeds taken from a stretch of another array: the faces of one region of the level above.
struct SeedRange {
    const std::int32_t *first, *last;
    const std::int32_t* begin() const { return first; }
    const std::int32_t* end() const { return last; }
};

// Grows regions of connected faces: from each face not yet taken (in seed order), breadth first
// over the adjacency, up to `size` faces, among the faces whose `allowed` entry equals `key`.
// Appends the faces region by region to `order` and each region's start to `starts`.
template <class Seeds>
void growRegions(const Seeds& seeds, const HugeVector<std::int32_t>& offsets,
                 const HugeVector<std::int32_t>& neighbours, const HugeVector<std::int32_t>* allowed,
                 std::int32_t key, int size, HugeVector<std::int32_t>& regionOf,
                 HugeVector<std::int32_t>& order, HugeVector<std::int32_t>& starts)
{
    for (std::int32_t seed : seeds) {
        if (regionOf[seed] >= 0)
            continue;
        const std::int32_t region = std::int32_t(starts.size());
        starts.push_back(std::int32_t(order.size()));
        size_t head = order.size();
        regionOf[seed] = region;
        order.push_back(seed);
        int count = 1;
        while (head < order.size() && count < size) {
            const std::int32_t f = order[head++];
            for (std::int32_t k = offsets[f]; k < offsets[f + 1] && count < size; ++k) {
                const std::int32_t g = neighbours[k];
                if (regionOf[g] >= 0 || (allowed && (*allowed)[g] != key))
                    continue;
                regionOf[g] = region;
                order.push_back(g);
                ++count;
            }
        }
    }
}

// Asks for the cache lines of [begin, end) ahead of their use: every line the range touches, the
// first from its start.
template <class T>
void prefetchRange(const T* begin, const T* end)
{
    const char* p = reinterpret_cast<const char*>(std::uintptr_t(begin) & ~std::uintptr_t(63));
    const char* last = reinterpret_cast<const char*>(end);
    for (; p < last; p += 64)
        __builtin_prefetch(p);
}

// As growRegions, but each region grows by the neighbour whose normal (normal(f), the normal of
// its plane) is closest to the normal of the region's first face: regions then stretch where the
// surface curves least, and their normals stay close together.
template <class Seeds, class Normal>
void growByNormal(const Seeds& seeds, const HugeVector<std::int32_t>& offsets,
                  const HugeVector<std::int32_t>& neighbours, const HugeVector<std::int32_t>& allowed,
                  std::int32_t key, int size, const Normal& normal,
                  HugeVector<std::int32_t>& regionOf, HugeVector<std::int32_t>& order,
                  HugeVector<std::int32_t>& starts)
{
    HugeVector<std::pair<float, std::int32_t>> heap; // (closeness, face), largest first
    HugeVector<std::int32_t> queued;
    for (std::int32_t seed : seeds) {
        if (regionOf[seed] >= 0)
            continue;
        const std::int32_t region = std::int32_t(starts.size());
        starts.push_back(std::int32_t(order.size()));
        const SbVec3f n = normal(seed);
        auto closeness = [&](std::int32_t f) {
            const SbVec3f m = normal(f);
            const float c = m[0] * n[0] + m[1] * n[1] + m[2] * n[2];
            return std::isfinite(c) ? c : -3.0f;
        };
        heap.clear();
        queued.clear();
        heap.emplace_back(2.0f, seed);
        regionOf[seed] = -2; // queued
        queued.push_back(seed);
        int count = 0;
        while (!heap.empty() && count < size) {
            std::pop_heap(heap.begin(), heap.end());
            const std::int32_t f = heap.back().second;
            heap.pop_back();
            regionOf[f] = region;
            order.push_back(f);
            ++count;
            for (std::int32_t k = offsets[f]; k < offsets[f + 1]; ++k) {
                const std::int32_t g = neighbours[k];
                if (regionOf[g] != -1 || allowed[g] != key)
                    continue;
                regionOf[g] = -2;
                queued.push_back(g);
                heap.emplace_back(closeness(g), g);
                std::push_heap(heap.begin(), heap.end());
            }
        }
        for (std::int32_t f : queued)
            if (regionOf[f] == -2)
                regionOf[f] = -1; // not taken: free for the next region
    }
}

template <class T>
void release(HugeVector<T>& v)
{
    HugeVector<T>().swap(v);
}

// The faces with their planes and corners made beforehand (by slot).
struct GivenPlanes {
    const HugeVector<SbWEFace*>& faces;
    const HugeVector<FrontFaceClusters::Plane>& planes;
    const HugeVector<SbVec3f>& corners;

    std::int32_t size() const { return std::int32_t(faces.size()); }
    SbVec3f normal(std::int32_t f) const
    {
        return SbVec3f(planes[f].nx, planes[f].ny, planes[f].nz);
    }
    void grown() {}
    SbWEFace* face(std::int32_t f) const { return faces[f]; }
    void releaseFaces() {}
    void plane(std::int32_t f, const SbWEFace*, FrontFaceClusters::Plane& p, SbVec3f& corner) const
    {
        p = planes[f];
        corner = corners[f];
    }
};

// The faces alone: normals and planes are read from the records.  The normals are read once,
// in the records' own order, into a flat array kept while the regions grow; a face that has no
// plane (no first vertex) has a zero normal there, as its made-up plane has.
struct RecordPlanes {
    HugeVector<SbWEFace*> faces;
    HugeVector<SbVec3f> normals;

    explicit RecordPlanes(HugeVector<SbWEFace*> given) : faces(std::move(given))
    {
        normals.resize(faces.size());
        for (size_t f = 0; f < faces.size(); ++f)
            normals[f] = faces[f]->edges.empty() || !faces[f]->edges.front()->vertex1
                             ? SbVec3f(0, 0, 0)
                             : faces[f]->normal;
    }
    std::int32_t size() const { return std::int32_t(faces.size()); }
    SbVec3f normal(std::int32_t f) const { return normals[f]; }
    void grown() { release(normals); }
    SbWEFace* face(std::int32_t f) const { return faces[f]; }
    void releaseFaces() { release(faces); }
    void plane(std::int32_t, const SbWEFace* record, FrontFaceClusters::Plane& p,
               SbVec3f& corner) const
    {
        FrontFaceClusters::planeOf(*record, p, corner);
    }
};

} // namespace

FrontFaceClusters::Bound FrontFaceClusters::makeBound(std::int32_t begin, std::int32_t end,
                                                      const HugeVector<std::int32_t>& extra,
                                                      const HugeVector<SbVec3f>& corners) const
{
    Bound b{};
    b.spread = -1.0f;
    const size_t count = size_t(end - begin) + extra.size();
    if (count == 0)
        return b;
    double sx = 0, sy = 0, sz = 0, cx = 0, cy = 0, cz = 0;
    auto sum = [&](std::int32_t s) {
        sx += planes[s].nx;
        sy += planes[s].ny;
        sz += planes[s].nz;
        cx += corners[s][0];
        cy += corners[s][1];
        cz += corners[s][2];
    };
    for (std::int32_t s = begin; s < end; ++s)
        sum(s);
    for (std::int32_t s : extra)
        sum(s);
    // Centre and axis may be any point and vector: they are rounded first, and the rest is
    // computed from the rounded values.
    b.cx = float(cx / double(count));
    b.cy = float(cy / double(count));
    b.cz = float(cz / double(count));
    const double length = std::sqrt(sx * sx + sy * sy + sz * sz);
    if (length > 1e-12) {
        b.ax = float(sx / length);
        b.ay = float(sy / length);
        b.az = float(sz / length);
    }
    double spread = 0, gMin = 0, gMax = 0, dMax = 0;
    bool first = true;
    auto widen = [&](std::int32_t s) {
        const Plane& p = planes[s];
        const double nx = double(p.nx) - b.ax, ny = double(p.ny) - b.ay, nz = double(p.nz) - b.az;
        spread = std::max(spread, std::sqrt(nx * nx + ny * ny + nz * nz));
        const double g =
            double(p.nx) * b.cx + double(p.ny) * b.cy + double(p.nz) * b.cz - double(p.d);
        gMin = first ? g : std::min(gMin, g);
        gMax = first ? g : std::max(gMax, g);
        dMax = std::max(dMax, std::fabs(double(p.d)));
        first = false;
    };
    for (std::int32_t s = begin; s < end; ++s)
        widen(s);
    for (std::int32_t s : extra)
        widen(s);
    // Outward: a little more spread and a wider range than the doubles say.
    const double slack = 1e-6 * (std::fabs(gMin) + std::fabs(gMax)) + 1e-12;
    b.spread = float(spread * (1.0 + 1e-6) + 1e-9);
    b.gMin = float(gMin - slack);
    b.gMax = float(gMax + slack);
    b.dMax = float(dMax * (1.0 + 1e-6));
    if (!std::isfinite(double(b.cx) + b.cy + b.cz + b.spread + b.gMin + b.gMax + b.dMax))
        b.spread = -1.0f;
    return b;
}

void FrontFaceClusters::outsideFaces(std::int32_t first, std::int32_t last, std::int32_t begin,
                                     std::int32_t end, HugeVector<std::int32_t>& extra) const
{
    extra.clear();
    if (first >= last)
        return;
    for (std::int32_t k = clusters[first].edgeBegin; k < clusters[last - 1].edgeEnd; ++k)
        if (pairs[k].b < begin || pairs[k].b >= end)
            extra.push_back(pairs[k].b);
    std::sort(extra.begin(), extra.end());
    extra.erase(std::unique(extra.begin(), extra.end()), extra.end());
}

void FrontFaceClusters::planeOf(const SbWEFace& f, Plane& plane, SbVec3f& corner)
{
    if (f.edges.empty() || !f.edges.front()->vertex1) {
        plane = Plane{0, 0, 0, 1};
        corner = SbVec3f(0, 0, 0);
        return;
    }
    const SbVec3f& p = f.edges.front()->vertex1->position;
    const SbVec3f& n = f.normal;
    corner = p;
    plane = Plane{n[0], n[1], n[2],
                  float(double(n[0]) * p[0] + double(n[1]) * p[1] + double(n[2]) * p[2])};
}

template <class Source>
void FrontFaceClusters::buildFrom(Source& source, const HugeVector<FacePair>& inPairs,
                                  HugeVector<FacePair>* owned)
{
    const std::int32_t n = source.size();
    *this = FrontFaceClusters();

    // Face adjacency across interior edges.
    HugeVector<std::int32_t> offsets(n + 1, 0), neighbours;
    auto valid = [&](const FacePair& p) {
        return p.a >= 0 && p.b >= 0 && p.a < n && p.b < n;
    };
    for (const FacePair& p : inPairs)
        if (valid(p) && p.a != p.b) {
            ++offsets[p.a + 1];
            ++offsets[p.b + 1];
        }
    for (std::int32_t f = 0; f < n; ++f)
        offsets[f + 1] += offsets[f];
    neighbours.resize(offsets[n]);
    {
        HugeVector<std::int32_t> fill(offsets.begin(), offsets.end() - 1);
        for (const FacePair& p : inPairs)
            if (valid(p) && p.a != p.b) {
                neighbours[fill[p.a]++] = p.b;
                neighbours[fill[p.b]++] = p.a;
            }
    }

    // Region sizes from a cluster up to the roots, a few of which cover the object.
    HugeVector<int> sizes{clusterFaces};
    while (sizes.size() < 2 || double(sizes.back()) * 4.0 < double(n))
        sizes.push_back(sizes.back() * fanOut);

    // Connected regions grown breadth first, the largest over all faces, each smaller size
    // inside the regions of the size above it.  starts[l] are where the regions of size l begin
    // in their order, childStarts[l] where the regions of size l - 1 inside each begin.
    const int top = int(sizes.size()) - 1;
    HugeVector<HugeVector<std::int32_t>> starts(sizes.size()), childStarts(sizes.size());
    HugeVector<std::int32_t> order, regionOf(n, -1);
    order.reserve(size_t(n));
    growRegions(AllFaces{n}, offsets, neighbours, nullptr, 0, sizes[top], regionOf, order,
                starts[top]);
    const auto normal = [&](std::int32_t f) { return source.normal(f); };
    HugeVector<std::int32_t> parentOrder, parentOf;
    for (int l = top - 1; l >= 0; --l) {
        parentOrder.swap(order);
        parentOf.swap(regionOf);
        order.clear();
        order.reserve(size_t(n));
        regionOf.assign(n, -1);
        const HugeVector<std::int32_t>& parentStarts = starts[l + 1];
        for (size_t r = 0; r < parentStarts.size(); ++r) {
            childStarts[l + 1].push_back(std::int32_t(starts[l].size()));
            const std::int32_t end =
                r + 1 < parentStarts.size() ? parentStarts[r + 1] : std::int32_t(parentOrder.size());
            const SeedRange inside{parentOrder.data() + parentStarts[r], parentOrder.data() + end};
            if (l <= 2)
                growByNormal(inside, offsets, neighbours, parentOf, std::int32_t(r), sizes[l],
                             normal, regionOf, order, starts[l]);
            else
                growRegions(inside, offsets, neighbours, &parentOf, std::int32_t(r), sizes[l],
                            regionOf, order, starts[l]);
        }
        childStarts[l + 1].push_back(std::int32_t(starts[l].size()));
    }
    starts[0].push_back(n);
    source.grown();
    release(parentOrder);
    release(parentOf);
    release(regionOf);
    release(offsets);
    release(neighbours);

    // The face records in cluster order.
    HugeVector<std::int32_t> slotOf(n);
    records.resize(n);
    for (std::int32_t s = 0; s < n; ++s) {
        const std::int32_t f = order[s];
        slotOf[f] = s;
        records[s] = source.face(f);
    }
    source.releaseFaces();
    release(order);
    clusters.resize(starts[0].size() - 1);
    HugeVector<std::int32_t> clusterOfSlot(n);
    for (size_t c = 0; c < clusters.size(); ++c)
        for (std::int32_t s = starts[0][c]; s < starts[0][c + 1]; ++s)
            clusterOfSlot[s] = std::int32_t(c);

    // Every interior edge goes to the cluster of its first face, in edge order within a cluster.
    HugeVector<std::int32_t> firstPair(clusters.size() + 1, 0);
    auto home = [&](const FacePair& p) { return clusterOfSlot[slotOf[p.a]]; };
    for (const FacePair& p : inPairs)
        if (valid(p))
            ++firstPair[home(p) + 1];
    for (size_t c = 0; c < clusters.size(); ++c)
        firstPair[c + 1] += firstPair[c];
    pairs.resize(firstPair.back());
    pairFace.resize(firstPair.back());
    for (size_t c = 0; c < clusters.size(); ++c) {
        Cluster& cl = clusters[c];
        cl.faceBegin = starts[0][c];
        cl.faceEnd = starts[0][c + 1];
        cl.edgeBegin = firstPair[c];
        cl.edgeEnd = firstPair[c];
    }
    clusterStates.assign(clusters.size(), UNKNOWN);
    for (size_t e = 0; e < inPairs.size(); ++e)
        if (valid(inPairs[e])) {
            Cluster& cl = clusters[home(inPairs[e])];
            pairs[cl.edgeEnd] = Pair{slotOf[inPairs[e].b], std::int32_t(e)};
            pairFace[cl.edgeEnd] = std::uint8_t(slotOf[inPairs[e].a] - cl.faceBegin);
            ++cl.edgeEnd;
        }
    release(clusterOfSlot);
    if (owned)
        release(*owned);

    // The face planes in cluster order, read face by face in the faces' own order (the order
    // their records were made in).
    HugeVector<SbVec3f> corners(n);
    planes.resize(n);
    for (std::int32_t f = 0; f < n; ++f) {
        const std::int32_t s = slotOf[f];
        Plane p;
        SbVec3f corner;
        source.plane(f, records[s], p, corner);
        if (!std::isfinite(p.nx) || !std::isfinite(p.ny) || !std::isfinite(p.nz) ||
            !std::isfinite(p.d) || !finite(corner)) {
            p = Plane{0, 0, 0, 1}; // faces no eye
            corner = SbVec3f(0, 0, 0);
        }
        planes[s] = p;
        corners[s] = corner;
    }
    release(slotOf);
    frontBits.assign((size_t(n) + 63) / 64, 0);

    // Bounds: a cluster's faces and those across its edges; a region's, all its clusters'.
    HugeVector<std::int32_t> extra;
    clusterBounds.resize(clusters.size());
    for (size_t c = 0; c < clusters.size(); ++c) {
        const Cluster& cl = clusters[c];
        outsideFaces(std::int32_t(c), std::int32_t(c + 1), cl.faceBegin, cl.faceEnd, extra);
        clusterBounds[c] = makeBound(cl.faceBegin, cl.faceEnd, extra, corners);
    }
    levels.resize(sizes.size() - 1);
    // clusterRange[r]: the clusters under region r of the level being made.
    HugeVector<std::pair<std::int32_t, std::int32_t>> below(clusters.size());
    for (size_t c = 0; c < clusters.size(); ++c)
        below[c] = {std::int32_t(c), std::int32_t(c + 1)};
    for (int l = 1; l <= top; ++l) {
        HugeVector<Region>& level = levels[l - 1];
        const HugeVector<std::int32_t>& children = childStarts[l];
        level.resize(children.size() - 1);
        HugeVector<std::pair<std::int32_t, std::int32_t>> ranges(level.size());
        for (size_t r = 0; r < level.size(); ++r) {
            Region& region = level[r];
            region.childBegin = children[r];
            region.childEnd = children[r + 1];
            region.state = UNKNOWN;
            if (region.childBegin == region.childEnd) {
                ranges[r] = {0, 0};
                region.bound = makeBound(0, 0, {}, corners);
                continue;
            }
            ranges[r] = {below[region.childBegin].first, below[region.childEnd - 1].second};
            const std::int32_t begin = clusters[ranges[r].first].faceBegin;
            const std::int32_t end = clusters[ranges[r].second - 1].faceEnd;
            outsideFaces(ranges[r].first, ranges[r].second, begin, end, extra);
            region.bound = makeBound(begin, end, extra, corners);
        }
        below.swap(ranges);
    }
    writeAll = true;
}

void FrontFaceClusters::build(const HugeVector<SbWEFace*>& faces, const HugeVector<Plane>& inPlanes,
                              const HugeVector<SbVec3f>& inCorners,
                              const HugeVector<FacePair>& inPairs)
{
    GivenPlanes source{faces, inPlanes, inCorners};
    buildFrom(source, inPairs, nullptr);
}

void FrontFaceClusters::build(HugeVector<SbWEFace*> faces, HugeVector<FacePair> pairs)
{
    RecordPlanes source(std::move(faces));
    buildFrom(source, pairs, &pairs);
}

void FrontFaceClusters::invalidate()
{
    writeAll = true;
}

FrontFaceClusters::State FrontFaceClusters::classify(const Bound& b, const double eye[3],
                                                     double eyeSize)
{
    if (b.spread < 0.0f)
        return MIXED;
    const double vx = eye[0] - b.cx, vy = eye[1] - b.cy, vz = eye[2] - b.cz;
    const double along = double(b.ax) * vx + double(b.ay) * vy + double(b.az) * vz;
    // What rounding in a face's own float test can move its value by.
    const double allowance = 1e-6 * (2.0 * eyeSize + b.dMax) + 1e-30;
    // Front when along + gMin - allowance > spread |v|, back when -(along + gMax) - allowance
    // does; both sides compared squared.
    const double reach = double(b.spread) * double(b.spread) * (vx * vx + vy * vy + vz * vz);
    const double frontBy = along + b.gMin - allowance;
    if (frontBy > 0.0 && frontBy * frontBy > reach)
        return FRONT;
    const double backBy = -(along + b.gMax) - allowance;
    if (backBy > 0.0 && backBy * backBy > reach)
        return BACK;
    return MIXED;
}

void FrontFaceClusters::storeFlags(std::int32_t begin, std::int32_t end, std::uint64_t pattern,
                                   bool all)
{
    // At most two words: a cluster holds at most 64 faces.  Changed bits are queued in slot order.
    std::int32_t slot = begin;
    while (slot < end) {
        const int offset = slot & 63;
        const int count = std::min(end - slot, 64 - offset);
        const std::uint64_t mask = (count == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1)
                                   << offset;
        std::uint64_t& word = frontBits[size_t(slot) >> 6];
        const std::uint64_t value = (pattern << offset) & mask;
        std::uint64_t diff = all ? mask : (word ^ value) & mask;
        word = (word & ~mask) | value;
        const std::int32_t base = slot - offset;
        for (; diff; diff &= diff - 1)
            changed.push_back(base + __builtin_ctzll(diff));
        pattern = count == 64 ? 0 : pattern >> count;
        slot += count;
    }
}

void FrontFaceClusters::setUniform(const Cluster& c, bool all, State s)
{
    const int count = c.faceEnd - c.faceBegin;
    const std::uint64_t ones = count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
    storeFlags(c.faceBegin, c.faceEnd, s == FRONT ? ones : 0, all);
}

void FrontFaceClusters::testFaces(const Cluster& c, bool all, const SbVec3f& eye)
{
    std::uint64_t pattern = 0;
    for (std::int32_t f = c.faceBegin; f < c.faceEnd; ++f)
        pattern |= std::uint64_t(facesEye(planes[f], eye)) << (f - c.faceBegin);
    storeFlags(c.faceBegin, c.faceEnd, pattern, all);
}

void FrontFaceClusters::writeChanged()
{
    // The records lie elsewhere in memory: ask for each record's flags word well ahead of its
    // write (a record is longer than a cache line and the word sits near its end, so asking for
    // the record's start fetches the wrong line), and for the slot's record pointer further
    // ahead still, so that asking costs no wait either.
    lastWork.flagsWritten += changed.size();
    const size_t ahead = 32;
    for (size_t i = 0; i < changed.size(); ++i) {
        if (i + 2 * ahead < changed.size())
            __builtin_prefetch(&records[changed[i + 2 * ahead]]);
        if (i + ahead < changed.size())
            __builtin_prefetch(&records[changed[i + ahead]]->flags, 1);
        const std::int32_t f = changed[i];
        records[f]->flags = isFront(f) ? SbWEFaceFlags::FRONT : 0;
    }
    changed.clear();
}

void FrontFaceClusters::testPairs(const Cluster& c, std::vector<std::int32_t>& edges) const
{
    if (c.edgeBegin == c.edgeEnd)
        return;
    // Silhouette edges come and go at random: appended without a branch.
    const size_t old = edges.size();
    edges.resize(old + size_t(c.edgeEnd - c.edgeBegin));
    std::int32_t* out = edges.data() + old;
    // The cluster's own flags as one pattern, bit i for its slot faceBegin + i.
    const int offset = c.faceBegin & 63;
    const size_t word = size_t(c.faceBegin) >> 6;
    std::uint64_t own = frontBits[word] >> offset;
    if (offset && c.faceEnd > c.faceBegin - offset + 64)
        own |= frontBits[word + 1] << (64 - offset);
    for (std::int32_t k = c.edgeBegin; k < c.edgeEnd; ++k) {
        const Pair& p = pairs[k];
        *out = p.edge;
        out += ((own >> pairFace[k]) & 1u) != std::uint64_t(isFront(p.b));
    }
    edges.resize(size_t(out - edges.data()));
}

void FrontFaceClusters::fetchPairs(const Cluster& c) const
{
    prefetchRange(pairs.data() + c.edgeBegin, pairs.data() + c.edgeEnd);
    prefetchRange(pairFace.data() + c.edgeBegin, pairFace.data() + c.edgeEnd);
}

void FrontFaceClusters::visit(int level, std::int32_t index, State inherited, const double eye[3],
                              double eyeSize, const SbVec3f& eyePoint)
{
    Region& region = levels[level][index];
    if (inherited == MIXED)
        ++lastWork.boundsTested;
    const State s = inherited != MIXED ? inherited : classify(region.bound, eye, eyeSize);
    if (s != MIXED && s == region.state)
        return; // everything below is that way already
    region.state = s;
    // The children's bounds are read one after the other below, each behind the branches on
    // the one before: ask for them all at once.
    if (s == MIXED) {
        if (level > 0) {
            prefetchRange(&levels[level - 1][region.childBegin], &levels[level - 1][region.childEnd]);
        } else {
            prefetchRange(&clusterBounds[region.childBegin], &clusterBounds[region.childEnd]);
            prefetchRange(&clusterStates[region.childBegin], &clusterStates[region.childEnd]);
        }
    }
    if (level > 0) {
        for (std::int32_t child = region.childBegin; child < region.childEnd; ++child)
            visit(level - 1, child, s, eye, eyeSize, eyePoint);
        return;
    }
    const size_t firstMixed = mixed.size();
    for (std::int32_t i = region.childBegin; i < region.childEnd; ++i) {
        if (s == MIXED)
            ++lastWork.boundsTested;
        const State cs = s != MIXED ? s : classify(clusterBounds[i], eye, eyeSize);
        const State was = clusterStates[i];
        if (cs == MIXED) {
            // Its planes are tested below: have them on the way meanwhile.  The state it had
            // is kept until then.
            mixed.push_back(i);
            prefetchRange(&planes[clusters[i].faceBegin], &planes[clusters[i].faceEnd]);
            fetchPairs(clusters[i]);
            continue;
        }
        if (cs != was || writeAll)
            setUniform(clusters[i], writeAll || was == UNKNOWN, cs);
        clusterStates[i] = cs;
    }
    for (size_t k = firstMixed; k < mixed.size(); ++k) {
        const std::int32_t i = mixed[k];
        const Cluster& c = clusters[i];
        testFaces(c, writeAll || clusterStates[i] == UNKNOWN, eyePoint);
        lastWork.facesTested += size_t(c.faceEnd - c.faceBegin);
        clusterStates[i] = MIXED;
    }
    if (changed.size() >= changedBatch)
        writeChanged();
}

void FrontFaceClusters::search(const SbVec3f& eye, std::vector<std::int32_t>& edges)
{
    lastWork = Work();
    edges.clear();
    mixed.clear();
    if (writeAll) {
        for (HugeVector<Region>& level : levels)
            for (Region& r : level)
                r.state = UNKNOWN;
        std::fill(clusterStates.begin(), clusterStates.end(), UNKNOWN);
    }
    const double e[3] = {eye[0], eye[1], eye[2]};
    const double eyeSize = std::fabs(e[0]) + std::fabs(e[1]) + std::fabs(e[2]);

    // Front flags: a region or cluster shown all one way is written only when that changes.
    if (!levels.empty()) {
        const int top = int(levels.size()) - 1;
        for (std::int32_t r = 0; r < std::int32_t(levels[top].size()); ++r)
            visit(top, r, MIXED, e, eyeSize, eye);
    }
    writeAll = false;
    writeChanged();

    // Silhouette edges: only in clusters that are not all one way, with the faces across them.
    // Their pairs were asked for when the clusters were found mixed, and may have left the
    // nearest caches since: asked for again a few clusters ahead.
    const size_t ahead = 4;
    for (size_t k = 0; k < mixed.size(); ++k) {
        if (k + ahead < mixed.size())
            fetchPairs(clusters[mixed[k + ahead]]);
        testPairs(clusters[mixed[k]], edges);
        lastWork.edgesTested += size_t(clusters[mixed[k]].edgeEnd - clusters[mixed[k]].edgeBegin);
    }
    sortEdges(edges);
}

void FrontFaceClusters::sortEdges(std::vector<std::int32_t>& edges)
{
    // Radix sort by 11-bit digits: edge numbers are small non-negative integers.
    std::int32_t largest = 0;
    for (std::int32_t e : edges)
        largest = std::max(largest, e);
    sorted.resize(edges.size());
    for (int shift = 0; shift == 0 || (largest >> shift) > 0; shift += 11) {
        std::uint32_t count[2049] = {0};
        for (std::int32_t e : edges)
            ++count[((std::uint32_t(e) >> shift) & 2047u) + 1];
        for (int i = 0; i < 2048; ++i)
            count[i + 1] += count[i];
        for (std::int32_t e : edges)
            sorted[count[(std::uint32_t(e) >> shift) & 2047u]++] = e;
        edges.swap(sorted);
    }
}

std::size_t FrontFaceClusters::regionCount() const
{
    std::size_t count = 0;
    for (const HugeVector<Region>& level : levels)
        count += level.size();
    return count;
}

std::size_t FrontFaceClusters::bytes() const
{
    std::size_t regions = 0;
    for (const HugeVector<Region>& level : levels)
        regions += level.capacity() * sizeof(Region);
    return planes.capacity() * sizeof(Plane) + records.capacity() * sizeof(SbWEFace*) +
           frontBits.capacity() * sizeof(std::uint64_t) + clusters.capacity() * sizeof(Cluster) +
           clusterBounds.capacity() * sizeof(Bound) + clusterStates.capacity() + regions +
           pairs.capacity() * sizeof(Pair) + pairFace.capacity() +
           (changed.capacity() + mixed.capacity()) * sizeof(std::int32_t);
}
