#include "weldPoints.h"

#include "HeModel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

// Points are joined by gluing border edges: two border half-edges whose end points lie at the same
// two positions, in opposite directions, with no other half-edge of the model between those two
// positions, become the two sides of one edge, and their end points are joined pairwise.  Joining
// through shared edges never makes two parts that only touch at a point one, and an edge that
// three or more faces (or two faces in the same direction) run along is never glued.  The joined
// surface is then checked as a whole, since points joined through other edges may still meet badly;
// every glue at a point that fails is undone and the joining is repeated, until nothing fails.

namespace {

// Disjoint sets over ids; the smallest id of a set is its root.
class IdSets {
public:
    explicit IdSets(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }

    int32_t find(int32_t x)
    {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    }

    void unite(int32_t a, int32_t b)
    {
        a = find(a);
        b = find(b);
        if (a < b)
            parent[b] = a;
        else if (b < a)
            parent[a] = b;
    }

private:
    std::vector<int32_t> parent;
};

// The half-edges of the triangles, numbered 3 t + e for the edge from corner e of triangle t to
// corner e + 1.
int32_t originOf(const HeModel& model, int32_t h)
{
    return model.triangles[h / 3]->v[h % 3]->index;
}

int32_t targetOf(const HeModel& model, int32_t h)
{
    return model.triangles[h / 3]->v[(h % 3 + 1) % 3]->index;
}

uint64_t pairKey(int32_t a, int32_t b)
{
    return uint64_t(uint32_t(a)) << 32 | uint32_t(b);
}

struct KeyedEdge {
    uint64_t key;
    int32_t edge;
    bool operator<(const KeyedEdge& o) const { return key < o.key || (key == o.key && edge < o.edge); }
};

// For every vertex, the lowest id of the vertices at its bit-identical position.
std::vector<int32_t> positionIds(const HeModel& model)
{
    const std::size_t n = model.vertices.size();
    std::vector<std::array<uint32_t, 3>> bits(n);
    for (std::size_t v = 0; v < n; ++v)
        std::memcpy(bits[v].data(), model.vertices[v]->position, sizeof bits[v]);
    std::vector<int32_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return bits[a] < bits[b] || (bits[a] == bits[b] && a < b);
    });
    std::vector<int32_t> position(n);
    for (std::size_t i = 0; i < n; ++i)
        position[order[i]] = i > 0 && bits[order[i]] == bits[order[i - 1]] ? position[order[i - 1]] : order[i];
    return position;
}

// The pairs of half-edges that may be glued (see above).
std::vector<std::pair<int32_t, int32_t>> findGlues(const HeModel& model, const std::vector<int32_t>& position)
{
    const int32_t halfEdgeCount = int32_t(3 * model.triangles.size());
    std::vector<KeyedEdge> byPositions;
    byPositions.reserve(halfEdgeCount);
    for (int32_t h = 0; h < halfEdgeCount; ++h) {
        const int32_t p = position[originOf(model, h)], q = position[targetOf(model, h)];
        if (p != q) // an edge of length zero is never glued
            byPositions.push_back({pairKey(std::min(p, q), std::max(p, q)), h});
    }
    std::sort(byPositions.begin(), byPositions.end());

    auto isBorder = [&](int32_t h) {
        const HalfEdge* edge = model.triangles[h / 3]->first;
        for (int e = 0; e < h % 3; ++e)
            edge = edge->next;
        return edge->partner->face == nullptr;
    };
    std::vector<std::pair<int32_t, int32_t>> glues;
    for (std::size_t i = 0; i < byPositions.size();) {
        std::size_t end = i + 1;
        while (end < byPositions.size() && byPositions[end].key == byPositions[i].key)
            ++end;
        if (end - i == 2) {
            const int32_t a = byPositions[i].edge, b = byPositions[i + 1].edge;
            if (a / 3 != b / 3 && position[originOf(model, a)] == position[targetOf(model, b)] && isBorder(a) &&
                isBorder(b))
                glues.emplace_back(a, b);
        }
        i = end;
    }
    return glues;
}

// Marks, by their roots, the sets of joined points at which the joined surface is no consistently
// oriented 2-manifold: a triangle with two corners in the set, a directed edge that two triangles
// share, or triangles around the point that do not form one fan.  Only sets of two or more used
// vertices are looked at; the model itself passed these checks when it was read (but for the fan,
// which it may have split at one of its own vertices, and which is then left so).
std::vector<char> failingPoints(const HeModel& model, IdSets& points)
{
    const std::size_t n = model.vertices.size();
    const int32_t halfEdgeCount = int32_t(3 * model.triangles.size());
    std::vector<int32_t> corner(halfEdgeCount); // the point of each corner, by its half-edge's origin
    for (int32_t h = 0; h < halfEdgeCount; ++h)
        corner[h] = points.find(originOf(model, h));
    std::vector<int32_t> members(n, 0);
    for (const HeVertex* v : model.vertices)
        if (v->outgoing)
            ++members[points.find(v->index)];
    auto next = [](int32_t h) { return h % 3 == 2 ? h - 2 : h + 1; };

    std::vector<char> failing(n, 0);

    // Two corners of one triangle in one point.
    for (int32_t h = 0; h < halfEdgeCount; h += 3)
        for (int e = 0; e < 3; ++e)
            if (corner[h + e] == corner[h + (e + 1) % 3])
                failing[corner[h + e]] = 1;

    // A directed edge twice: three faces on an edge, or neighbours of opposite orientation.
    std::vector<KeyedEdge> directed(halfEdgeCount);
    for (int32_t h = 0; h < halfEdgeCount; ++h)
        directed[h] = {pairKey(corner[h], corner[next(h)]), h};
    std::sort(directed.begin(), directed.end());
    for (std::size_t i = 1; i < directed.size(); ++i)
        if (directed[i].key == directed[i - 1].key) {
            failing[corner[directed[i].edge]] = 1;
            failing[corner[next(directed[i].edge)]] = 1;
        }

    // One fan per point: the corners at a point are linked across every edge whose other side is
    // there, and all of them must end up linked.
    IdSets fans(halfEdgeCount);
    for (int32_t h = 0; h < halfEdgeCount; ++h) {
        if (members[corner[h]] < 2)
            continue;
        const uint64_t opposite = pairKey(corner[next(h)], corner[h]);
        const auto found = std::lower_bound(directed.begin(), directed.end(), KeyedEdge{opposite, -1});
        if (found != directed.end() && found->key == opposite)
            fans.unite(h, next(found->edge)); // the corner of the other side at this point
    }
    std::vector<int32_t> fanOf(n, -1);
    for (int32_t h = 0; h < halfEdgeCount; ++h) {
        if (members[corner[h]] < 2)
            continue;
        const int32_t fan = fans.find(h);
        int32_t& first = fanOf[corner[h]];
        if (first < 0)
            first = fan;
        else if (first != fan)
            failing[corner[h]] = 1;
    }
    return failing;
}

} // namespace

std::vector<int32_t> weldMap(const HeModel& model)
{
    const std::size_t n = model.vertices.size();
    std::vector<int32_t> map(n);
    std::iota(map.begin(), map.end(), 0);
    const std::vector<int32_t> position = positionIds(model);
    bool doubled = false; // a used vertex where another lies
    for (std::size_t v = 0; v < n && !doubled; ++v)
        doubled = position[v] != int32_t(v) && model.vertices[v]->outgoing;
    if (!doubled)
        return map;
    const std::vector<std::pair<int32_t, int32_t>> glues = findGlues(model, position);
    if (glues.empty())
        return map;

    // Glue, check, and undo the glues at every failing point, until nothing fails.
    std::vector<char> undone(glues.size(), 0);
    IdSets points(n);
    for (;;) {
        points = IdSets(n);
        for (std::size_t g = 0; g < glues.size(); ++g)
            if (!undone[g]) {
                const auto& [a, b] = glues[g];
                points.unite(originOf(model, a), targetOf(model, b));
                points.unite(targetOf(model, a), originOf(model, b));
            }
        const std::vector<char> failing = failingPoints(model, points);
        if (std::find(failing.begin(), failing.end(), 1) == failing.end())
            break;
        bool changed = false;
        for (std::size_t g = 0; g < glues.size(); ++g)
            if (!undone[g] && (failing[points.find(originOf(model, glues[g].first))] ||
                               failing[points.find(targetOf(model, glues[g].first))])) {
                undone[g] = 1;
                changed = true;
            }
        if (!changed) { // a failure no glue made; the model as read stands
            std::fill(undone.begin(), undone.end(), 1);
            points = IdSets(n);
            break;
        }
    }

    // Number the points by their first vertex; a set's root is its lowest id.
    int32_t next = 0;
    for (std::size_t v = 0; v < n; ++v) {
        const int32_t root = points.find(int32_t(v));
        map[v] = root == int32_t(v) ? next++ : map[root];
    }
    return map;
}

int32_t weldPoints(std::unique_ptr<HeModel>& model)
{
    const std::vector<int32_t> map = weldMap(*model);
    const int32_t count = map.empty() ? 0 : *std::max_element(map.begin(), map.end()) + 1;
    const int32_t joined = int32_t(model->vertices.size()) - count;
    if (joined == 0)
        return 0;

    // What the joined model is built from: the points, the triangles' corners as joined, and the
    // number of half-edges, borders included, which the joined model cannot exceed.
    std::vector<std::array<float, 3>> points(count);
    for (const HeVertex* v : model->vertices)
        std::copy(v->position, v->position + 3, points[map[v->index]].begin());
    std::vector<std::array<int32_t, 3>> corners;
    corners.reserve(model->triangles.size());
    for (const HeTriangle* t : model->triangles)
        corners.push_back({map[t->v[0]->index], map[t->v[1]->index], map[t->v[2]->index]});
    const std::size_t halfEdges = model->halfEdges.size();
    model.reset();

    model = std::make_unique<HeModel>();
    model->halfEdges.reserve(halfEdges);
    for (int32_t v = 0; v < count; ++v)
        model->add(points[v].data(), v);
    for (std::size_t t = 0; t < corners.size(); ++t)
        model->add(corners[t][0], corners[t][1], corners[t][2], int32_t(t));
    model->finalize();
    return joined;
}
