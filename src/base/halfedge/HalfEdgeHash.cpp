#include "base/halfedge/HalfEdgeHash.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include <sys/mman.h>

namespace {

bool isPrime(std::size_t n)
{
    if (n < 2)
        return false;
    for (std::size_t d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

// The smallest prime bucket count, above one group of control bytes, that holds n entries at
// most seven eighths full.
std::size_t bucketsFor(std::size_t n)
{
    std::size_t b = std::max<std::size_t>(n + n / 7 + 2, 17);
    while (!isPrime(b) || b - (b + 7) / 8 < n)
        ++b;
    return b;
}

} // namespace

namespace {

// A mapped array's length: whole huge pages.
std::size_t mappedLength(std::size_t bytes)
{
    const std::size_t unit = HalfEdgeHash::mappedArrayBytes;
    return (bytes + unit - 1) / unit * unit;
}

} // namespace

void* HalfEdgeHash::zeroedBytes(std::size_t bytes)
{
    if (bytes >= mappedArrayBytes) {
        // Aligned to a huge page and offered as huge pages: a rebuilt map then takes its pages
        // back with a fault per 2 MB rather than one per 4 kB.
        const std::size_t length = mappedLength(bytes);
        const std::size_t unit = mappedArrayBytes;
        void* p = mmap(nullptr, length + unit, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t aligned = (start + unit - 1) / unit * unit;
        if (aligned > start)
            munmap(p, aligned - start);
        if (aligned + length < start + length + unit)
            munmap(reinterpret_cast<void*>(aligned + length), start + unit - aligned);
#ifdef MADV_HUGEPAGE
        madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
        return reinterpret_cast<void*>(aligned);
    }
    void* p = ::operator new(bytes ? bytes : 1);
    std::memset(p, 0, bytes);
    return p;
}

void HalfEdgeHash::ArrayDeleter::operator()(void* p) const
{
    if (bytes >= mappedArrayBytes)
        munmap(p, mappedLength(bytes));
    else
        ::operator delete(p);
}

HalfEdgeHash::HalfEdgeHash(size_type sizeHint)
{
    rehash(bucketsFor(sizeHint), 0);
}

HalfEdge* HalfEdgeHash::at(const key_type& key) const
{
    const Probe p = probe(key.first, key.second);
    if (!p.found)
        throw std::out_of_range("HalfEdgeHash::at: no half-edge for this vertex pair");
    return edgeAt(p.index);
}

HalfEdge* HalfEdgeHash::assign(const HeVertex* origin, const HeVertex* target, HalfEdge* edge)
{
    makeRoomFor(1, spread);
    const Probe p = probe(origin, target);
    const bool derivable = isDerivable(origin, target, edge);
    if (!p.found && derivable) {
        place(p, edge);
        return nullptr;
    }
    if (!p.found) {
        keyedEntries.push_back(std::make_unique<KeyedEntry>(KeyedEntry{origin, target, edge}));
        setControl(p.index, p.tag | keyedBit);
        slots[p.index].keyed = keyedEntries.back().get();
        ++count_;
        return nullptr;
    }
    HalfEdge* replaced = edgeAt(p.index);
    if (control[p.index] & keyedBit) {
        slots[p.index].keyed->edge = edge;
    } else if (derivable) {
        slots[p.index].edge = edge;
    } else {
        keyedEntries.push_back(std::make_unique<KeyedEntry>(KeyedEntry{origin, target, edge}));
        slots[p.index].keyed = keyedEntries.back().get();
        setControl(p.index, control[p.index] | keyedBit);
    }
    return replaced;
}

HalfEdgeHash::value_type HalfEdgeHash::entryAt(std::size_t i) const
{
    if (control[i] & keyedBit) {
        const KeyedEntry* e = slots[i].keyed;
        return value_type(key_type(e->origin, e->target), e->edge);
    }
    HalfEdge* edge = slots[i].edge;
    return value_type(key_type(derivedOrigin(edge), edge->to), edge);
}

void HalfEdgeHash::clear()
{
    if (count_ > 0 && control)
        std::fill(control.get(), control.get() + buckets + group, std::uint8_t(0));
    count_ = 0;
    growths = 0;
    longRun = false;
    releasedFrom = nullptr;
    keyedEntries.clear();
}

bool HalfEdgeHash::releaseBuckets(const std::vector<HeTriangle*>& triangles, const FillMark& beforeLinking)
{
    if (!control || !keyedEntries.empty() || beforeLinking.growths != 0 || growths != 0 ||
        beforeLinking.entries != 3 * triangles.size() || count_ < beforeLinking.entries)
        return false;
    releasedFrom = &triangles;
    releasedLongRun = longRun;
    control.reset();
    slots.reset();
    return true;
}

void HalfEdgeHash::refill() const
{
    control = zeroedArray<std::uint8_t>(buckets + group);
    slots = zeroedArray<Slot>(buckets);
    const std::vector<HeTriangle*>* triangles = releasedFrom;
    releasedFrom = nullptr;
    if (!triangles || count_ == 0)
        return;
    // The triangles' half-edges as their adds entered them, then the boundary half-edges as the
    // linking made them: for each triangle from the last, the one opposite the half-edge before
    // each corner's own, where that half-edge lies on a border.
    for (HeTriangle* t : *triangles) {
        HalfEdge* h = t->first;
        for (int c = 0; c < 3; ++c, h = h->next) {
            Slot slot;
            slot.edge = h;
            enter(home(t->v[c], h->to), tagOf(t->v[c], h->to), slot);
        }
    }
    for (auto it = triangles->rbegin(); it != triangles->rend(); ++it) {
        const HeTriangle* t = *it;
        const HalfEdge* own[3] = {t->first, t->first->next, t->first->next->next};
        for (int i = 0; i < 3; ++i) {
            HalfEdge* b = own[(i + 2) % 3]->partner;
            if (b && !b->face) {
                Slot slot;
                slot.edge = b;
                enter(home(t->v[i], b->to), tagOf(t->v[i], b->to), slot);
            }
        }
    }
    longRun = releasedLongRun;
}

void HalfEdgeHash::fit(size_type n, size_type vertexCount)
{
    const std::size_t wanted = bucketsFor(std::max(n, count_));
    const std::size_t b = wanted > buckets || buckets > 4 * wanted ? wanted : buckets;
    if (b != buckets || vertexCount != spread)
        rehash(b, vertexCount);
}

void HalfEdgeHash::grow(size_type n, size_type vertexCount)
{
    const bool respread = vertexCount > spreadLimit;
    std::size_t b = buckets;
    if (respread)
        b = std::max(b, bucketsFor(std::max(n, 6 * vertexCount)));
    // Growing at least doubles the buckets, so filling one entry at a time costs constant time
    // per entry.  Crowded homes double them too, unless they are already far more than the
    // entries need (origins that share an index crowd whatever the size).
    if (n > capacityOf(b) || (longRun && b < 4 * bucketsFor(n)))
        b = bucketsFor(std::max(n, 2 * capacityOf(b)));
    longRun = false;
    if (b != buckets || respread)
        rehash(b, respread ? vertexCount : spread);
}

void HalfEdgeHash::enter(std::size_t from, std::uint8_t tag, Slot slot) const
{
    std::size_t i = from;
    while (control[i])
        i = wrap(i + 1);
    noteRun(from, i);
    setControl(i, tag);
    slots[i] = slot;
}

void HalfEdgeHash::rehash(std::size_t bucketCount, size_type vertexCount)
{
    refillIfReleased();
    if (count_ > 0)
        ++growths;
    Array<std::uint8_t> oldControl = std::move(control);
    Array<Slot> oldSlots = std::move(slots);
    const std::size_t oldBuckets = buckets;
    buckets = bucketCount;
    capacity = capacityOf(buckets);
    // home(h) = floor(((2^64 / buckets + 1) * h mod 2^64) * buckets / 2^64) is h mod buckets for
    // every 32-bit h.
    modMultiplier = std::numeric_limits<std::uint64_t>::max() / buckets + 1;
    // Indices 0 .. spread - 1 cover the buckets evenly: index * buckets / spread in 32.32 fixed
    // point, which stays below buckets.  Vertices added later than an eighth beyond the spread
    // make the next room made spread the homes anew.
    spread = static_cast<std::uint32_t>(std::min<size_type>(vertexCount, 0x7fffffffu));
    spreadLimit = spread + spread / 8 + 16;
    spreadMultiplier = spread ? (static_cast<std::uint64_t>(buckets) << 32) / spread : 0;
    if (bucketCount == oldBuckets && count_ == 0) {
        control = std::move(oldControl); // empty already
        slots = std::move(oldSlots);
        return;
    }
    control = zeroedArray<std::uint8_t>(buckets + group);
    slots = zeroedArray<Slot>(buckets);
    longRun = false;
    for (std::size_t i = 0; i < oldBuckets; ++i) {
        const std::uint8_t c = oldControl[i];
        if (!c)
            continue;
        const Slot s = oldSlots[i];
        const HeVertex* origin;
        const HeVertex* target;
        if (c & keyedBit) {
            origin = s.keyed->origin;
            target = s.keyed->target;
        } else {
            origin = derivedOrigin(s.edge);
            target = s.edge->to;
        }
        enter(home(origin, target), c, s);
    }
}
