// The half-edge map under the hash's worst case: every edge leaving a vertex towards targets in the
// same 64 KB hashes alike.
#include "HalfEdge.h"
#include "HalfEdgeMap.h"
#include "HeVertex.h"

#include <gtest/gtest.h>

#include <set>

TEST(HalfEdgeMap, HashOfThePair)
{
    const auto* origin = reinterpret_cast<const HeVertex*>(std::uintptr_t(0x12345678));
    const auto* target = reinterpret_cast<const HeVertex*>(std::uintptr_t(0xabcdef00));
    EXPECT_EQ(HalfEdgeMap::hash(origin, target), 0x12345678u ^ 0xabcdu);
    EXPECT_EQ(HalfEdgeMap(100).bucketCount(), 211u); // a prime, at most half full at 100 entries
}

TEST(HalfEdgeMap, FindsEveryPairThroughCollisionsAndGrowth)
{
    std::vector<HeVertex> vertices(400);
    std::vector<HalfEdge> edges(400 * 8);
    HalfEdgeMap map(100);
    std::size_t entered = 0;
    // Eight targets per origin, all close together: eight equal hashes per origin.
    for (int o = 0; o < 400; ++o)
        for (int k = 0; k < 8; ++k) {
            const int t = (o + 1 + k) % 400;
            ASSERT_TRUE(map.insert(&vertices[o], &vertices[t], &edges[8 * o + k]));
            ++entered;
        }
    EXPECT_EQ(map.size(), entered);
    EXPECT_GE(map.bucketCount(), 2 * entered);
    for (int o = 0; o < 400; ++o) {
        for (int k = 0; k < 8; ++k) {
            const int t = (o + 1 + k) % 400;
            EXPECT_EQ(map.find(&vertices[o], &vertices[t]), &edges[8 * o + k]);
            EXPECT_FALSE(map.insert(&vertices[o], &vertices[t], nullptr)) << "a pair is entered once";
        }
        EXPECT_EQ(map.find(&vertices[o], &vertices[o]), nullptr);
        EXPECT_EQ(map.find(&vertices[(o + 1) % 400], &vertices[o]), nullptr) << "pairs are ordered";
    }
    EXPECT_EQ(map.size(), entered);
    std::set<HalfEdge*> seen;
    map.forEach([&](HalfEdge* h) { seen.insert(h); });
    EXPECT_EQ(seen.size(), entered);
}

TEST(HalfEdgeMap, ReserveMakesRoomOnce)
{
    std::vector<HeVertex> vertices(1001);
    std::vector<HalfEdge> edges(1000);
    HalfEdgeMap map(100);
    map.reserve(1000);
    const std::size_t buckets = map.bucketCount();
    EXPECT_GE(buckets, 2000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(map.insert(&vertices[i], &vertices[i + 1], &edges[i]));
    EXPECT_EQ(map.bucketCount(), buckets);
    map.reserve(10); // never shrinks
    EXPECT_EQ(map.bucketCount(), buckets);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(map.find(&vertices[i], &vertices[i + 1]), &edges[i]);
}


// A reader that reserves room once per object of a many-object file: the buckets are rebuilt a
// few times (each rebuild at least doubles them), not once per object, which made big files
// take time quadratic in their number of objects.
TEST(HalfEdgeMap, ReservingPerObjectRebuildsRarely)
{
    const int objects = 64, perObject = 3000;
    std::vector<HeVertex> vertices(std::size_t(objects) * perObject + 1);
    std::vector<HalfEdge> edges(vertices.size());
    HalfEdgeMap map(100);
    int rebuilds = 0;
    std::size_t k = 0;
    for (int o = 0; o < objects; ++o) {
        const std::size_t before = map.bucketCount();
        map.reserve(map.size() + perObject);
        rebuilds += map.bucketCount() != before;
        for (int i = 0; i < perObject; ++i, ++k)
            ASSERT_TRUE(map.insert(&vertices[k], &vertices[k + 1], &edges[k]));
    }
    EXPECT_LE(rebuilds, 8);
    for (std::size_t i = 0; i < k; ++i)
        ASSERT_EQ(map.find(&vertices[i], &vertices[i + 1]), &edges[i]);
}
