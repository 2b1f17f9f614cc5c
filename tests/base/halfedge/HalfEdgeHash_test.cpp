// The model's pair map against a std::map oracle: pairs of triangle half-edges, of boundary
// half-edges found through their partner and of half-edges entered with neither, replacements,
// growth from the smallest size, and origins whose indices repeat or lie outside the spread.
#include "base/halfedge/HalfEdgeHash.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <utility>

namespace {

using Key = HalfEdgeHash::key_type;

struct Fixture {
    std::deque<HeVertex> vertices;
    std::deque<HeTriangle> triangles;
    std::deque<HalfEdge> edges;

    HeVertex* vertex(int index)
    {
        vertices.emplace_back();
        HeVertex* v = &vertices.back();
        v->index = index;
        v->outgoing = nullptr;
        return v;
    }
    HeTriangle* triangle(HeVertex* a, HeVertex* b, HeVertex* c)
    {
        triangles.emplace_back();
        HeTriangle* t = &triangles.back();
        t->index = int(triangles.size()) - 1;
        t->v[0] = a;
        t->v[1] = b;
        t->v[2] = c;
        t->first = nullptr;
        return t;
    }
    HalfEdge* edge(HeVertex* to, HeTriangle* face, HalfEdge* partner)
    {
        edges.push_back(HalfEdge{to, nullptr, nullptr, partner, face});
        return &edges.back();
    }
};

void expectSame(const HalfEdgeHash& map, const std::map<Key, HalfEdge*>& oracle)
{
    ASSERT_EQ(map.size(), oracle.size());
    EXPECT_EQ(map.empty(), oracle.empty());
    std::map<Key, HalfEdge*> seen;
    for (auto& [key, edge] : map) // entries read like a standard map's
        EXPECT_TRUE(seen.emplace(key, edge).second) << "pair listed twice";
    EXPECT_EQ(seen, oracle);
    for (const auto& [key, edge] : oracle) {
        EXPECT_EQ(map.get(key.first, key.second), edge);
        EXPECT_EQ(map.count(key), 1u);
        const auto it = map.find(key);
        ASSERT_NE(it, map.end());
        EXPECT_EQ(it->first, key);
        EXPECT_EQ(it->second, edge);
        EXPECT_EQ(map.at(key), edge);
        EXPECT_EQ(map[key], edge);
        EXPECT_EQ(map.hash_function()(key), HalfEdgeHash::hash(key.first, key.second));
    }
}

} // namespace

TEST(HalfEdgeHash, AgreesWithAnOrderedMapThroughGrowthAndReplacement)
{
    struct Case {
        const char* name;
        int vertices;
        int spread;       // vertex count the homes are spread over
        bool repeatIndex; // every vertex has index 0
    };
    const Case cases[] = {
        {"spread over every vertex", 300, 300, false},
        {"spread over the first tenth", 300, 30, false},
        {"no spread", 300, 0, false},
        {"repeated index", 60, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (int i = 0; i < c.vertices; ++i)
            f.vertex(c.repeatIndex ? 0 : i);
        HalfEdgeHash map(1);
        std::map<Key, HalfEdge*> oracle;
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pick(0, c.vertices - 1);
        for (int step = 0; step < 3000; ++step) {
            HeVertex* a = &f.vertices[std::size_t(pick(random))];
            HeVertex* b = &f.vertices[std::size_t(pick(random))];
            HeVertex* d = &f.vertices[std::size_t(pick(random))];
            if (a == b || b == d || d == a)
                continue;
            HalfEdge* e = nullptr;
            switch (step % 3) {
            case 0: // a triangle's half-edge: its origin is the corner before its target
                e = f.edge(b, f.triangle(a, b, d), nullptr);
                break;
            case 1: // a boundary half-edge: its origin is its partner's target
                e = f.edge(b, nullptr, f.edge(a, nullptr, nullptr));
                break;
            default: // neither: the map keeps the pair itself
                e = f.edge(b, nullptr, nullptr);
                break;
            }
            map.makeRoomFor(0, std::size_t(c.spread));
            HalfEdge* const before = oracle.count(Key(a, b)) ? oracle[Key(a, b)] : nullptr;
            EXPECT_EQ(map.assign(a, b, e), before);
            oracle[Key(a, b)] = e;
        }
        expectSame(map, oracle);
        EXPECT_EQ(map.get(&f.vertices[0], &f.vertices[0]), nullptr);
        EXPECT_EQ(map.find(Key(&f.vertices[0], &f.vertices[0])), map.end());
        EXPECT_THROW(map.at(Key(&f.vertices[0], &f.vertices[0])), std::out_of_range);

        // Sized anew for the entries, and spread over all vertices, nothing is lost.
        map.fit(map.size(), f.vertices.size());
        expectSame(map, oracle);

        // The three-half-edge path of a triangle: probes first, then the entries.
        map.clear();
        oracle.clear();
        expectSame(map, oracle);
        for (int t = 0; t + 2 < c.vertices; t += 3) {
            HeVertex* v[3] = {&f.vertices[std::size_t(t)], &f.vertices[std::size_t(t + 1)],
                              &f.vertices[std::size_t(t + 2)]};
            HeTriangle* face = f.triangle(v[0], v[1], v[2]);
            map.makeRoomFor(3, f.vertices.size());
            HalfEdgeHash::Probe probe[3];
            for (int k = 0; k < 3; ++k) {
                probe[k] = map.probe(v[k], v[(k + 1) % 3]);
                ASSERT_FALSE(probe[k].found);
            }
            for (int k = 0; k < 3; ++k) {
                HalfEdge* e = f.edge(v[(k + 1) % 3], face, nullptr);
                map.place(probe[k], e);
                oracle[Key(v[k], v[(k + 1) % 3])] = e;
            }
        }
        expectSame(map, oracle);
        for (const auto& [key, edge] : oracle) {
            HalfEdge *ab = nullptr, *ba = nullptr;
            map.get2(key.first, key.second, key.first, ab, ba);
            EXPECT_EQ(ab, edge);
            EXPECT_EQ(ba, nullptr);
        }
    }
}
