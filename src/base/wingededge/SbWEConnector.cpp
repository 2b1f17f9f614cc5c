#include "base/wingededge/SbWEConnector.h"

#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWingedEdge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace {

// The weld grid: the object's bounding box cut into the same number of cells along every axis.
// An axis of zero extent is one cell thick.  The resolution is capped, so that the 64-bit cell
// keys cannot overflow; larger cells only make the neighbourhood search look at more vertices.
class WeldGrid {
public:
    static constexpr std::int64_t maxCells = std::int64_t(1) << 20;

    WeldGrid(const SbVec3f& lo, const SbVec3f& hi, double tolerance) : lo(lo)
    {
        double n = 0.0;
        for (int a = 0; a < 3; ++a)
            n = std::max(n, std::trunc((double(hi[a]) - double(lo[a])) / tolerance));
        cells = n >= double(maxCells) ? maxCells : std::max<std::int64_t>(1, std::int64_t(n));
        for (int a = 0; a < 3; ++a)
            size[a] = float((double(hi[a]) - double(lo[a])) / double(cells));
    }

    // The cell of a position along one axis, 0 .. cells.
    std::int64_t index(const SbVec3f& p, int a) const
    {
        if (!(size[a] > 0.0f))
            return 0;
        const double x = (double(p[a]) - double(lo[a])) / double(size[a]);
        if (!(x > 0.0))
            return 0;
        return x >= double(cells) ? cells : std::int64_t(x);
    }

    // The key of a cell, its indices clamped to the grid.
    std::int64_t key(std::int64_t i, std::int64_t j, std::int64_t k) const
    {
        auto clamp = [this](std::int64_t x) { return std::min(std::max<std::int64_t>(x, 0), cells); };
        const std::int64_t row = cells + 1;
        return (clamp(i) * row + clamp(j)) * row + clamp(k);
    }

private:
    SbVec3f lo;
    float size[3];
    std::int64_t cells;
};

// The 27 neighbour offsets in search order: the cell itself, then the layer below (dk = -1), the
// rest of its own layer, and the layer above, each layer with dj outer and di inner.
struct Offset {
    int di, dj, dk;
};

std::vector<Offset> neighbourOffsets()
{
    std::vector<Offset> out = {{0, 0, 0}};
    for (int dk = -1; dk <= 1; ++dk)
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di)
                if (di || dj || dk)
                    out.push_back({di, dj, dk});
    return out;
}

} // namespace

void SbWEConnector::connect(SbWingedEdge& mesh)
{
    bool found = false;
    double shortest = 0.0;
    for (const SbWEObject& o : mesh.objects)
        for (const SbWEEdge& e : o.edges) {
            if (!e.vertex1 || !e.vertex2)
                continue;
            const double length = (e.vertex1->position - e.vertex2->position).length();
            if (!found || length < shortest)
                shortest = length;
            found = true;
        }
    if (!found)
        return;
    connectWithTolerance(mesh, 0.5 * shortest);
}

void SbWEConnector::connectWithTolerance(SbWingedEdge& mesh, double tolerance)
{
    if (mesh.objects.empty())
        return;
    mergeObjects(mesh);
    weldVertices(mesh.objects.front(), tolerance);
}

void SbWEConnector::mergeObjects(SbWingedEdge& mesh)
{
    if (mesh.objects.empty())
        return;
    SbWEObject& first = mesh.objects.front();
    first.renumberVertices();
    first.renumberEdges();
    first.renumberFaces();
    std::int32_t nextVertex = first.numVertices;
    std::int32_t nextEdge = first.numEdges;
    std::int32_t nextFace = first.numFaces;
    for (auto o = std::next(mesh.objects.begin()); o != mesh.objects.end(); ++o) {
        for (SbWEVertex& v : o->vertices)
            v.id = nextVertex++;
        first.vertices.splice_back(o->vertices);
        for (SbWEFace& f : o->faces)
            f.id = nextFace++;
        first.faces.splice_back(o->faces);
        for (SbWEEdge& e : o->edges)
            e.id = nextEdge++;
        first.edges.splice_back(o->edges);
    }
    mesh.objects.erase(std::next(mesh.objects.begin()), mesh.objects.end());
    first.numVertices = nextVertex;
    first.numEdges = nextEdge;
    first.numFaces = nextFace;
    first.stampObjectId();
}

void SbWEConnector::weldVertices(SbWEObject& object, double tolerance)
{
    if (object.vertices.empty() || !(tolerance > 0.0) || !std::isfinite(tolerance))
        return;

    // Bounding box of the vertices.
    SbVec3f lo = object.vertices.front().position;
    SbVec3f hi = lo;
    for (const SbWEVertex& v : object.vertices)
        for (int a = 0; a < 3; ++a) {
            if (v.position[a] < lo[a])
                lo[a] = v.position[a];
            if (v.position[a] > hi[a])
                hi[a] = v.position[a];
        }
    const WeldGrid grid(lo, hi, tolerance);
    const std::vector<Offset> offsets = neighbourOffsets();

    // Registered vertices, chained per cell, the latest registration first.
    std::unordered_map<std::int64_t, std::int32_t> head;
    head.reserve(object.vertices.size());
    std::vector<SbWEVertex*> registered;
    std::vector<std::int32_t> chain;
    registered.reserve(object.vertices.size());
    chain.reserve(object.vertices.size());

    // Match every vertex with a registered one nearby, or register it.
    for (SbWEVertex& v : object.vertices) {
        const std::int64_t i = grid.index(v.position, 0);
        const std::int64_t j = grid.index(v.position, 1);
        const std::int64_t k = grid.index(v.position, 2);
        bool matched = false;
        for (const Offset& d : offsets) {
            const auto cell = head.find(grid.key(i + d.di, j + d.dj, k + d.dk));
            if (cell == head.end())
                continue;
            for (std::int32_t r = cell->second; r >= 0 && !matched; r = chain[r]) {
                const SbWEVertex* other = registered[r];
                if (double((other->position - v.position).length()) <= tolerance) {
                    v.id = other->id;
                    matched = true;
                }
            }
            if (matched)
                break;
        }
        if (matched)
            continue;
        auto [cell, inserted] = head.try_emplace(grid.key(i, j, k), -1);
        (void)inserted;
        chain.push_back(cell->second);
        cell->second = std::int32_t(registered.size());
        registered.push_back(&v);
    }

    // Edges with both faces need no pairing.  The border wings are set up anew after linking,
    // so none may keep naming a half that the linking frees.
    for (SbWEEdge& e : object.edges) {
        if (e.face1 && e.face2) {
            e.flags |= SbWEEdgeFlags::SHARED_IN_PATCH;
        } else if (e.face1) {
            e.prev2 = e.next2 = nullptr;
        } else if (e.face2) {
            e.prev1 = e.next1 = nullptr;
        }
    }

    // Rebuild the adjacency around the joined vertices.
    object.mergeDuplicateVertices();
    object.linkEdges();
    object.renumber();
    object.finishObject();
}
