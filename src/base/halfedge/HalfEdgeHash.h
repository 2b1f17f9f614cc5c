#pragma once
// The half-edge model's map from an ordered vertex pair (origin, target) to the half-edge running
// from origin to target.
//
// Open addressing with linear probing over two arrays: a control byte per bucket (0 for an empty
// one, else seven bits of a hash of the pair) and the half-edge pointer.  Probes compare sixteen
// control bytes at a time and read a half-edge only where the seven bits agree.  A pair's home
// bucket comes from its origin's index, spread evenly over the buckets, so the half-edges leaving
// one vertex sit together and those of neighbouring vertices nearby: building a mesh strip by
// strip walks the buckets almost in order instead of jumping through them.  (Origins whose index
// lies outside the spread, or repeats, still work: their pairs are hashed to a bucket; the spread
// only keeps the runs short.)
//
// The pair itself is not stored: a half-edge of a triangle runs from the triangle's corner before
// its target, and a boundary half-edge from its partner's target.  Only a half-edge entered
// without either keeps its pair in a side record, marked in the control byte.  Entering a pair
// allocates nothing until the buckets grow.
//
// Iteration yields (pair, half-edge) values like a standard map's entries, in bucket order.
//
// A map filled the way a model's build fills it (the half-edges of its triangles in order, then
// the boundary half-edges the linking makes, none replaced) can give its buckets back once the
// model is linked: the records alone then say what it holds.  The first use afterwards enters the
// same half-edges again in the same order, which puts every one into the bucket it had.
#include "base/halfedge/HalfEdge.h"
#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeVertex.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

class HalfEdgeHash {
public:
    using key_type = std::pair<const HeVertex*, const HeVertex*>; // (origin, target)
    using mapped_type = HalfEdge*;
    using value_type = std::pair<key_type, HalfEdge*>;
    using size_type = std::size_t;

    // Reads the entry it stands on into itself, so that *it and it-> give a reference as a
    // standard map's iterators do (valid while the iterator stays where it is).
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = HalfEdgeHash::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = const value_type&;
        using pointer = const value_type*;

        const_iterator() = default;
        reference operator*() const { return entry; }
        pointer operator->() const { return &entry; }
        const_iterator& operator++()
        {
            index = map->occupiedFrom(index + 1);
            load();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& other) const { return index == other.index; }
        bool operator!=(const const_iterator& other) const { return index != other.index; }

    private:
        friend class HalfEdgeHash;
        const_iterator(const HalfEdgeHash* map, std::size_t index) : map(map), index(index) { load(); }
        void load()
        {
            if (index < map->buckets)
                entry = map->entryAt(index);
        }
        const HalfEdgeHash* map = nullptr;
        std::size_t index = 0;
        value_type entry{};
    };
    using iterator = const_iterator;

    // Room for sizeHint entries before the buckets first grow.
    explicit HalfEdgeHash(size_type sizeHint = 100);
    HalfEdgeHash(const HalfEdgeHash&) = delete;
    HalfEdgeHash& operator=(const HalfEdgeHash&) = delete;

    // (target >> 16) XOR origin over the addresses taken as unsigned 32-bit values: the hash of
    // a pair whose origin lies outside the spread, mixed before it is reduced to a bucket (the
    // addresses' pattern would otherwise pile up into long runs).
    static std::uint32_t hash(const HeVertex* origin, const HeVertex* target)
    {
        return (low32(target) >> 16) ^ low32(origin);
    }
    struct hasher {
        std::size_t operator()(const key_type& key) const { return hash(key.first, key.second); }
    };
    hasher hash_function() const { return hasher(); }

    // The half-edge entered under (origin, target), or null.
    HalfEdge* get(const HeVertex* origin, const HeVertex* target) const
    {
        const Probe p = probe(origin, target);
        return p.found ? edgeAt(p.index) : nullptr;
    }
    // The half-edges entered under (origin, a) and (origin, b), or null: a single walk along the
    // buckets when both pairs share the origin's home.
    void get2(const HeVertex* origin, const HeVertex* a, const HeVertex* b, HalfEdge*& ea,
              HalfEdge*& eb) const;

    const_iterator find(const key_type& key) const
    {
        const Probe p = probe(key.first, key.second);
        return p.found ? const_iterator(this, p.index) : end();
    }
    size_type count(const key_type& key) const { return probe(key.first, key.second).found ? 1 : 0; }
    // The half-edge entered under key; throws std::out_of_range when there is none.
    HalfEdge* at(const key_type& key) const;
    // The half-edge entered under key, or null; reading only, nothing is entered.
    HalfEdge* operator[](const key_type& key) const { return get(key.first, key.second); }

    // Enters edge under (origin, target), replacing the half-edge of an existing entry for the
    // pair, which is returned (null when the pair was new).
    HalfEdge* assign(const HeVertex* origin, const HeVertex* target, HalfEdge* edge);

    // Where a pair sits, or where entering it would put it.
    struct Probe {
        std::size_t index;
        std::uint8_t tag;
        bool found;
    };
    Probe probe(const HeVertex* origin, const HeVertex* target) const;
    // Enters a pair that probe reported absent, with no entry made or grown since other than
    // ones entered through place; edge must run from origin to target with its pair derivable
    // (see isDerivable).
    void place(const Probe& p, HalfEdge* edge);
    // Makes room for n more entries, and spreads the homes over the indices 0 .. vertexCount - 1
    // when more vertices have come since the last spread (sizing the buckets for six half-edges a
    // vertex, as a closed mesh has, since the pairs to come are not known yet); probes taken
    // afterwards stay valid for place.
    void makeRoomFor(size_type n, size_type vertexCount)
    {
        refillIfReleased();
        if (count_ + n > capacity || vertexCount > spreadLimit || longRun)
            grow(count_ + n, vertexCount);
    }

    // True when edge's own records give (origin, target): it ends at target and either belongs
    // to a triangle whose corner before target is origin, or has a partner ending at origin.
    static bool isDerivable(const HeVertex* origin, const HeVertex* target, const HalfEdge* edge)
    {
        return edge->to == target && derivedOrigin(edge) == origin;
    }

    // Bucket arrays of this size and more are mapped from the system in whole huge pages of this
    // size rather than taken from the heap (see Array below).
    static constexpr std::size_t mappedArrayBytes = std::size_t(2) << 20;

    size_type size() const { return count_; }
    bool empty() const { return count_ == 0; }
    size_type bucket_count() const { return buckets; }
    const_iterator begin() const
    {
        refillIfReleased();
        return const_iterator(this, occupiedFrom(0));
    }
    const_iterator end() const { return const_iterator(this, buckets); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Calls f(edge) for every half-edge entered, in bucket order.
    template <class F>
    void forEachEdge(F&& f) const
    {
        refillIfReleased();
        for (std::size_t i = 0; i < buckets; ++i)
            if (control[i])
                f(edgeAt(i));
    }

    // Removes every entry; the buckets stay for the next fill.  A map whose buckets are given back
    // forgets its triangles and takes new buckets at its next use.
    void clear();
    // Makes room for n entries in all; never shrinks.
    void reserve(size_type n) { makeRoomFor(n > count_ ? n - count_ : 0, spread); }
    // Sizes the buckets for n entries whose origins have the indices 0 .. vertexCount - 1: grows
    // them, or gives them back when they are far larger.
    void fit(size_type n, size_type vertexCount);

    // Where the map stands in the fill that release checks for: entries, and buckets grown since
    // it was last empty.
    struct FillMark {
        size_type entries;
        std::size_t growths;
    };
    FillMark fillMark() const { return FillMark{count_, growths}; }
    // Gives the buckets back when the map holds exactly what a build enters, which the caller
    // vouches for with the mark it took before linking: then it held the three half-edges of
    // every triangle (in the triangles' order, entered by probe and place), nothing keyed and no
    // growth since it was empty, and the linking added only boundary half-edges, each the partner
    // of a triangle's half-edge (entered last triangle first, in corner order).  The triangles
    // must be linked and stay as they are until the map is next used or cleared.  Returns whether
    // the buckets were given back.
    bool releaseBuckets(const std::vector<HeTriangle*>& triangles, const FillMark& beforeLinking);
    // True while the map keeps no buckets: from giving them back (the records then hold the
    // entries) or clearing such a map, until its next use.
    bool bucketsReleased() const { return !control; }

private:
    // The pair of a half-edge whose own records do not give it.
    struct KeyedEntry {
        const HeVertex* origin;
        const HeVertex* target;
        HalfEdge* edge;
    };
    union Slot {
        HalfEdge* edge;
        KeyedEntry* keyed;
    };
    static constexpr std::uint8_t keyedBit = 0x80;
    static constexpr std::uint8_t tagMask = 0x7f;
    // Probes read the control bytes sixteen at a time; the first sixteen are repeated after the
    // last, so a group starting at any bucket reads on around the end.
    static constexpr std::size_t group = 16;

    static std::uint32_t low32(const void* p)
    {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
    }
    // Seven bits of a second hash of the whole pair, never 0.
    static std::uint8_t tagOf(const HeVertex* origin, const HeVertex* target)
    {
        const std::uint64_t x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(origin)) *
                                    0x9e3779b97f4a7c15ull ^
                                static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(target)) *
                                    0xc2b2ae3d27d4eb4full;
        const auto tag = static_cast<std::uint8_t>(x >> 57);
        return tag ? tag : 1;
    }
    // The origin the records give: the corner before the target in the triangle, or the partner's
    // target for a half-edge without a triangle; null when neither is there.
    static const HeVertex* derivedOrigin(const HalfEdge* edge)
    {
        if (const HeTriangle* t = edge->face) {
            const HeVertex* to = edge->to;
            return t->v[1] == to ? t->v[0] : t->v[2] == to ? t->v[1] : t->v[0] == to ? t->v[2] : nullptr;
        }
        return edge->partner ? edge->partner->to : nullptr;
    }
    // Buckets are at most seven eighths full, so every probe meets an empty one.
    static std::size_t capacityOf(std::size_t buckets) { return buckets - (buckets + 7) / 8; }
    // The home bucket of a pair: its origin's index times buckets / spread, or the mixed hash
    // modulo the bucket count for an origin outside the spread.
    std::size_t home(const HeVertex* origin, const HeVertex* target) const
    {
        const auto index = static_cast<std::uint32_t>(origin->index);
        if (index < spread)
            return static_cast<std::size_t>((static_cast<unsigned __int128>(index) * spreadMultiplier) >> 32);
        std::uint32_t h = hash(origin, target);
        // The finalising steps of MurmurHash3: every input bit reaches every output bit.
        h ^= h >> 16;
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        h *= 0xc2b2ae35u;
        h ^= h >> 16;
        // h modulo the bucket count by multiplication (Lemire, Kaser and Kurz 2019).
        const std::uint64_t lowBits = modMultiplier * h;
        return static_cast<std::size_t>((static_cast<unsigned __int128>(lowBits) * buckets) >> 64);
    }
    std::size_t wrap(std::size_t i) const { return i >= buckets ? i - buckets : i; }
    // Bit k set where the control byte of bucket i + k holds tag, and in empty where it is 0.
    std::uint32_t matchGroup(std::size_t i, std::uint8_t tag, std::uint32_t& empty) const;
    // The bits of mask before the first empty bucket of a group.
    static std::uint32_t beforeEmpty(std::uint32_t mask, std::uint32_t empty)
    {
        return empty ? mask & ((empty & (0u - empty)) - 1) : mask;
    }
    void setControl(std::size_t i, std::uint8_t c) const
    {
        control[i] = c;
        if (i < group)
            control[buckets + i] = c;
    }
    // Notes an entry placed far from where its probe started: the homes crowd (vertices filled
    // much denser than the spread assumes), and the next room made grows the buckets.
    void noteRun(std::size_t from, std::size_t to) const
    {
        if ((to >= from ? to - from : to + buckets - from) > maxRun)
            longRun = true;
    }
    static constexpr std::size_t maxRun = 96;
    HalfEdge* edgeAt(std::size_t i) const
    {
        return control[i] & keyedBit ? slots[i].keyed->edge : slots[i].edge;
    }
    value_type entryAt(std::size_t i) const;
    std::size_t occupiedFrom(std::size_t i) const
    {
        while (i < buckets && !control[i])
            ++i;
        return i;
    }
    bool matches(std::size_t i, const HeVertex* origin, const HeVertex* target) const
    {
        if (control[i] & keyedBit) {
            const KeyedEntry* e = slots[i].keyed;
            return e->origin == origin && e->target == target;
        }
        return isDerivable(origin, target, slots[i].edge);
    }
    // Enters a pair known to be absent from buckets with room for it.
    void enter(std::size_t home, std::uint8_t tag, Slot slot) const;
    // Takes buckets again after they were given back, entering the released half-edges anew.
    void refillIfReleased() const
    {
        if (!control)
            refill();
    }
    void refill() const;
    void grow(size_type n, size_type vertexCount);
    void rehash(std::size_t bucketCount, size_type vertexCount);

    std::size_t buckets = 0;
    size_type capacity = 0;
    std::uint64_t modMultiplier = 0;
    std::uint32_t spread = 0;    // origins with an index below it have their home by index
    std::size_t spreadLimit = 0; // vertex count beyond which the homes are spread anew
    std::uint64_t spreadMultiplier = 0;
    // The buckets, their flag of crowded homes and the triangles whose records hold the entries
    // while the buckets are given back change when a reading use takes the buckets again.
    mutable bool longRun = false;
    size_type count_ = 0;
    std::size_t growths = 0; // bucket arrays rebuilt holding entries since the map was last empty
    // Zeroed arrays; large ones are mapped from the system and unmapped when freed, so that
    // giving the buckets back returns their pages at once and leaves the heap's own sizing alone.
    struct ArrayDeleter {
        ArrayDeleter() noexcept : bytes(0) {}
        explicit ArrayDeleter(std::size_t bytes) noexcept : bytes(bytes) {}
        void operator()(void* p) const;
        std::size_t bytes;
    };
    template <class T>
    using Array = std::unique_ptr<T[], ArrayDeleter>;
    template <class T>
    static Array<T> zeroedArray(std::size_t n)
    {
        return Array<T>(static_cast<T*>(zeroedBytes(n * sizeof(T))), ArrayDeleter{n * sizeof(T)});
    }
    static void* zeroedBytes(std::size_t bytes);
    mutable Array<std::uint8_t> control; // buckets + group bytes; null while given back
    mutable Array<Slot> slots;           // read only where the control byte is set
    mutable const std::vector<HeTriangle*>* releasedFrom = nullptr;
    bool releasedLongRun = false;
    std::vector<std::unique_ptr<KeyedEntry>> keyedEntries;
};

inline std::uint32_t HalfEdgeHash::matchGroup(std::size_t i, std::uint8_t tag, std::uint32_t& empty) const
{
#ifdef __SSE2__
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(control.get() + i));
    empty = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(g, _mm_setzero_si128())));
    const __m128i tags = _mm_and_si128(g, _mm_set1_epi8(static_cast<char>(tagMask)));
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(tags, _mm_set1_epi8(static_cast<char>(tag)))));
#else
    std::uint32_t m = 0;
    empty = 0;
    for (std::size_t k = 0; k < group; ++k) {
        const std::uint8_t c = control[i + k];
        empty |= std::uint32_t(c == 0) << k;
        m |= std::uint32_t((c & tagMask) == tag) << k;
    }
    return m;
#endif
}

inline HalfEdgeHash::Probe HalfEdgeHash::probe(const HeVertex* origin, const HeVertex* target) const
{
    refillIfReleased();
    const std::uint8_t tag = tagOf(origin, target);
    for (std::size_t i = home(origin, target);; i = wrap(i + group)) {
        std::uint32_t empty;
        const std::uint32_t found = matchGroup(i, tag, empty);
        for (std::uint32_t m = beforeEmpty(found, empty); m; m &= m - 1) {
            const std::size_t j = wrap(i + static_cast<std::size_t>(__builtin_ctz(m)));
            if (matches(j, origin, target))
                return Probe{j, tag, true};
        }
        if (empty)
            return Probe{wrap(i + static_cast<std::size_t>(__builtin_ctz(empty))), tag, false};
    }
}

inline void HalfEdgeHash::get2(const HeVertex* origin, const HeVertex* a, const HeVertex* b,
                               HalfEdge*& ea, HalfEdge*& eb) const
{
    ea = eb = nullptr;
    refillIfReleased();
    if (static_cast<std::uint32_t>(origin->index) >= spread) {
        ea = get(origin, a);
        eb = get(origin, b);
        return;
    }
    const std::uint8_t tagA = tagOf(origin, a), tagB = tagOf(origin, b);
    bool openA = true, openB = true;
    for (std::size_t i = home(origin, a);; i = wrap(i + group)) {
        std::uint32_t empty;
        const std::uint32_t inA = matchGroup(i, tagA, empty);
        std::uint32_t emptyB;
        const std::uint32_t inB = matchGroup(i, tagB, emptyB);
        for (std::uint32_t m = openA ? beforeEmpty(inA, empty) : 0; m; m &= m - 1) {
            const std::size_t j = wrap(i + static_cast<std::size_t>(__builtin_ctz(m)));
            if (matches(j, origin, a)) {
                ea = edgeAt(j);
                openA = false;
                break;
            }
        }
        for (std::uint32_t m = openB ? beforeEmpty(inB, empty) : 0; m; m &= m - 1) {
            const std::size_t j = wrap(i + static_cast<std::size_t>(__builtin_ctz(m)));
            if (matches(j, origin, b)) {
                eb = edgeAt(j);
                openB = false;
                break;
            }
        }
        if (empty || (!openA && !openB))
            return;
    }
}

inline void HalfEdgeHash::place(const Probe& p, HalfEdge* edge)
{
    // Entries placed since the probe may have taken its bucket; the pair's place is then the next
    // free one along the same run.
    std::size_t i = p.index;
    while (control[i])
        i = wrap(i + 1);
    noteRun(p.index, i);
    setControl(i, p.tag);
    slots[i].edge = edge;
    ++count_;
}
