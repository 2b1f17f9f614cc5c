#include "HalfEdgeMap.h"

#include <algorithm>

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

// The bucket count for at least n entries at most half full.
std::size_t bucketsFor(std::size_t n)
{
    std::size_t size = 2 * n + 1;
    while (!isPrime(size))
        ++size;
    return size;
}

} // namespace

uint32_t HalfEdgeMap::mix(uint32_t h)
{
    // The finalising steps of MurmurHash3: every input bit reaches every output bit.
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

std::size_t HalfEdgeMap::home(const HeVertex* origin, const HeVertex* target, std::size_t n)
{
    // The pair hash keeps the pattern of the records' addresses (a vertex's edges towards nearby
    // targets share one hash, records allocated in turn step evenly), which piles up into long
    // runs in the buckets as the reader fills them; mixed, the homes scatter.
    // Bucket counts stay far below 2^32: a 32-bit division is enough and quicker.
    return mix(hash(origin, target)) % static_cast<uint32_t>(n);
}

HalfEdgeMap::HalfEdgeMap(std::size_t sizeHint) : buckets(bucketsFor(sizeHint)) {}

void HalfEdgeMap::reserve(std::size_t n)
{
    // At least doubling: a reader that reserves once per object of a many-object file then
    // rebuilds the buckets a logarithmic number of times, not once per object.
    if (2 * n > buckets.size())
        rehash(bucketsFor(std::max(n, buckets.size())));
}

uint32_t HalfEdgeMap::hash(const HeVertex* origin, const HeVertex* target)
{
    const auto o = static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(origin));
    const auto t = static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(target));
    return (t >> 16) ^ o;
}

HalfEdge* HalfEdgeMap::find(const HeVertex* origin, const HeVertex* target) const
{
    const std::size_t n = buckets.size();
    for (std::size_t i = home(origin, target, n);; i = i + 1 == n ? 0 : i + 1) {
        const Bucket& b = buckets[i];
        if (!b.origin)
            return nullptr;
        if (b.origin == origin && b.target == target)
            return b.edge;
    }
}

bool HalfEdgeMap::insert(const HeVertex* origin, const HeVertex* target, HalfEdge* edge)
{
    if (2 * (count + 1) > buckets.size())
        rehash(bucketsFor(buckets.size()));
    const std::size_t n = buckets.size();
    for (std::size_t i = home(origin, target, n);; i = i + 1 == n ? 0 : i + 1) {
        Bucket& b = buckets[i];
        if (!b.origin) {
            b = Bucket{origin, target, edge};
            ++count;
            return true;
        }
        if (b.origin == origin && b.target == target)
            return false;
    }
}

void HalfEdgeMap::rehash(std::size_t bucketCount)
{
    std::vector<Bucket> old(bucketCount);
    old.swap(buckets);
    const std::size_t n = buckets.size();
    for (const Bucket& b : old) {
        if (!b.origin)
            continue;
        std::size_t i = home(b.origin, b.target, n);
        while (buckets[i].origin)
            i = i + 1 == n ? 0 : i + 1;
        buckets[i] = b;
    }
}
