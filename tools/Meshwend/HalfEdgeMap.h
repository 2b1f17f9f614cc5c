#pragma once
// The half-edge model's map from an ordered vertex pair (origin, target) to the half-edge running
// from origin to target.  The hash of a pair is (target >> 16) XOR origin over the two records'
// addresses taken as unsigned 32-bit values, mixed and reduced modulo the bucket count (a prime).  The
// buckets are one array probed linearly, at most half full, so a look-up reads neighbouring
// entries instead of following list nodes, and entering a pair allocates nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

struct HalfEdge;
struct HeVertex;

class HalfEdgeMap {
public:
    explicit HalfEdgeMap(std::size_t sizeHint);

    static uint32_t hash(const HeVertex* origin, const HeVertex* target);
    // Spreads a pair hash over all 32 bits before it is reduced to a bucket.
    static uint32_t mix(uint32_t hash);

    // The half-edge entered under (origin, target), or null.
    HalfEdge* find(const HeVertex* origin, const HeVertex* target) const;
    // Enters the half-edge under (origin, target); false, entering nothing, when the pair is taken.
    bool insert(const HeVertex* origin, const HeVertex* target, HalfEdge* edge);

    // Makes room for n entries in all, so entering them does not rebuild the buckets; when it has
    // to rebuild them, it at least doubles their number.
    void reserve(std::size_t n);

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    std::size_t bucketCount() const { return buckets.size(); }

    // Calls f(edge) for every half-edge entered.
    template <class F>
    void forEach(F&& f) const
    {
        for (const Bucket& b : buckets)
            if (b.origin)
                f(b.edge);
    }

private:
    struct Bucket {
        const HeVertex* origin = nullptr; // null: empty
        const HeVertex* target = nullptr;
        HalfEdge* edge = nullptr;
    };

    static std::size_t home(const HeVertex* origin, const HeVertex* target, std::size_t n);
    void rehash(std::size_t bucketCount);

    std::vector<Bucket> buckets;
    std::size_t count = 0;
};
