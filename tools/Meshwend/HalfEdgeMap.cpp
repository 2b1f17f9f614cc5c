#include "HalfEdgeMap.h"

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

HalfEdgeMap::HalfEdgeMap(std::size_t sizeHint) : buckets(bucketsFor(sizeHint)) {}

uint32_t HalfEdgeMap::hash(const HeVertex* origin, const HeVertex* target)
{
    const auto o = static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(origin));
    const auto t = static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(target));
    return (t >> 16) ^ o;
}

HalfEdge* HalfEdgeMap::find(const HeVertex* origin, const HeVertex* target) const
{
    const std::size_t n = buckets.size();
    for (std::size_t i = hash(origin, target) % n;; i = i + 1 == n ? 0 : i + 1) {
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
        grow();
    const std::size_t n = buckets.size();
    for (std::size_t i = hash(origin, target) % n;; i = i + 1 == n ? 0 : i + 1) {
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

void HalfEdgeMap::grow()
{
    std::vector<Bucket> old(bucketsFor(buckets.size()));
    old.swap(buckets);
    const std::size_t n = buckets.size();
    for (const Bucket& b : old) {
        if (!b.origin)
            continue;
        std::size_t i = hash(b.origin, b.target) % n;
        while (buckets[i].origin)
            i = i + 1 == n ? 0 : i + 1;
        buckets[i] = b;
    }
}
