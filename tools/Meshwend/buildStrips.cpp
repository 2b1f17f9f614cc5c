#include "buildStrips.h"

#include "HeModel.h"

#include <algorithm>
#include <memory>

void walkStrip(const HalfEdge* h, std::vector<int32_t>& strip, std::vector<bool>& visited, bool emitFirst)
{
    if (!h->face || visited[h->face->index])
        return;
    // Corners are compared as records, which is the same as comparing their ids; only the ids that
    // go into the strip are read.
    const HeVertex* prev = h->to;
    if (emitFirst) {
        strip.push_back(h->partner->to->index); // the origin of h
        strip.push_back(prev->index);
    }
    for (;;) {
        // The triangle's third corner.
        const HalfEdge* next = h->next;
        const HeVertex* c = next->to;
        strip.push_back(c->index);
        visited[h->face->index] = true;

        // Leave the triangle across the edge (prev, c).
        const HalfEdge* across = nullptr;
        if (h->to == prev) {
            across = next->partner;
        } else {
            const HalfEdge* q = next->next;
            if (q->to == prev)
                across = q->partner;
        }
        prev = c;
        if (!across || !across->face || visited[across->face->index])
            return;
        h = across;
    }
}

namespace {

int nextCorner(int k)
{
    return k == 2 ? 0 : k + 1;
}

// What the walks read, copied once in triangle id order into flat arrays that stay in cache: the
// corners of each triangle and, across each of its half-edges, the neighbouring triangle (-1 on
// the border).  Half-edge k of triangle t runs from corner k to corner k + 1 (mod 3), as the
// model's `first`, `next`, `next` do.  walk() is walkStrip on these arrays: the walks then jump
// between neighbours within the arrays instead of from record to record across the whole model,
// which does not fit the cache of larger models.  Corners are compared as records; only the ids
// that go into a strip are read.
class FlatTriangles {
public:
    // Reads the model's triangles and their half-edges once, in id order.
    explicit FlatTriangles(const HeModel& model)
        : n(model.triangles.size()), corner(new const HeVertex*[3 * n]), across(new int32_t[3 * n]),
          visited(new bool[n]())
    {
        const HeTriangle* const* triangles = model.triangles.data();
        for (std::size_t i = 0; i < n; ++i) {
            // Ask for the records well ahead: a triangle's record and what the model allocates
            // right after it (its half-edges) first, then, once those are in, the corners and
            // partners they point to.
            if (i + 2 * ahead < n) {
                const char* p = reinterpret_cast<const char*>(triangles[i + 2 * ahead]);
                for (int line = 0; line < 4; ++line)
                    __builtin_prefetch(p + 64 * line);
            }
            if (i + ahead < n) {
                const HeTriangle* u = triangles[i + ahead];
                const HalfEdge* h = u->first;
                for (int k = 0; k < 3; ++k, h = h->next) {
                    __builtin_prefetch(u->v[k]);
                    __builtin_prefetch(h->partner);
                }
            }
            const HeTriangle* t = triangles[i];
            const HalfEdge* h = t->first;
            for (int k = 0; k < 3; ++k, h = h->next) {
                corner[3 * i + k] = t->v[k];
                const HalfEdge* partner = h->partner;
                across[3 * i + k] = partner && partner->face ? partner->face->index : -1;
            }
        }
    }

    bool isVisited(std::size_t t) const { return visited[t]; }

    // walkStrip from half-edge k of triangle t (t < 0: a border half-edge), writing from out on;
    // returns the end of what it wrote.
    int32_t* walk(int32_t t, int k, int32_t* out, bool emitFirst)
    {
        if (t < 0 || visited[t])
            return out;
        const HeVertex* prev = corner[3 * t + nextCorner(k)];
        if (emitFirst) {
            *out++ = corner[3 * t + k]->index;
            *out++ = prev->index;
        }
        for (;;) {
            // The triangle's third corner.
            const HeVertex* const* v = &corner[3 * t];
            const int k1 = nextCorner(k), k2 = nextCorner(k1);
            const HeVertex* c = v[k2];
            *out++ = c->index;
            visited[t] = true;

            // Leave the triangle across the edge (prev, c): half-edge k1 (from prev to c) or k2
            // (from c to prev).
            int leave;
            if (v[k1] == prev)
                leave = k1;
            else if (v[k] == prev)
                leave = k2;
            else
                return out;
            prev = c;
            const int32_t u = across[3 * t + leave];
            if (u < 0 || visited[u])
                return out;
            // The partner runs the other way: in u it starts at the corner where `leave` ends.
            const int k0 = cornerOf(u, v[nextCorner(leave)]);
            if (k0 < 0)
                return out;
            t = u;
            k = k0;
        }
    }

    // The start of the backward walk: the partner of half-edge 0 of t, as (triangle, half-edge);
    // the half-edge is -1 on the border.
    std::pair<int32_t, int> partnerOfFirst(int32_t t) const
    {
        const int32_t u = across[3 * t];
        return {u, u < 0 ? -1 : cornerOf(u, corner[3 * t + 1])};
    }

private:
    // The position of vertex `x` among u's corners, -1 if it is none of them.
    int cornerOf(int32_t u, const HeVertex* x) const
    {
        const HeVertex* const* v = &corner[3 * u];
        return v[0] == x ? 0 : v[1] == x ? 1 : v[2] == x ? 2 : -1;
    }

    // How many triangles ahead the corners and partners are asked for (the records twice as far).
    static const std::size_t ahead = 16;
    std::size_t n;
    std::unique_ptr<const HeVertex*[]> corner;
    std::unique_ptr<int32_t[]> across;
    std::unique_ptr<bool[]> visited;
};

} // namespace

std::vector<int32_t> buildStrips(const HeModel& model)
{
    const std::size_t triangleCount = model.triangles.size();
    FlatTriangles flat(model);
    // A strip of k triangles takes at most k + 4 entries with its degenerate triangle and -1 (a
    // lone triangle 4), so this bound holds every list.  Each strip is built in place at the end
    // of the list; its forward walk goes to the scratch first, as it is written reversed.
    std::unique_ptr<int32_t[]> list(new int32_t[4 * triangleCount + 1]);
    std::unique_ptr<int32_t[]> scratch(new int32_t[triangleCount + 5]);
    int32_t* end = list.get();

    for (std::size_t i = 0; i < triangleCount; ++i) {
        if (flat.isVisited(i))
            continue;
        const int32_t t = int32_t(i);

        // Walk forward from the start triangle's first half-edge (v[0], v[1]), reverse, then walk
        // backward from its partner.
        int32_t* strip = end;
        int32_t* forwardEnd = flat.walk(t, 0, scratch.get(), true);
        const std::size_t forward = std::size_t(forwardEnd - scratch.get());
        end = std::reverse_copy(scratch.get(), forwardEnd, strip);
        const std::pair<int32_t, int> back = flat.partnerOfFirst(t);
        if (back.second >= 0)
            end = flat.walk(back.first, back.second, end, false);
        const std::size_t length = std::size_t(end - strip);

        // Repair the parity: the start triangle must stand at an even position as (v0, v1, v2) or at
        // an odd one as (v2, v1, v0).
        if (forward % 2 == 1) {
            if (length <= 4) {
                std::swap(strip[1], strip[2]);
            } else {
                std::reverse(strip, end);
                if ((length - forward) % 2 == 1) {
                    // A degenerate triangle in front: a copy of the first id.
                    std::copy_backward(strip, end, end + 1);
                    ++end;
                }
            }
        }
        *end++ = -1;
    }
    return std::vector<int32_t>(list.get(), end);
}
