#include "buildStrips.h"

#include "HeModel.h"

#include <algorithm>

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

std::vector<int32_t> buildStrips(const HeModel& model)
{
    const std::size_t triangleCount = model.triangles.size();
    std::vector<bool> visited(triangleCount, false);
    std::vector<int32_t> indices;
    // A strip of k triangles takes at most k + 4 entries with its degenerate triangle and -1 (a
    // lone triangle 4), so this bound holds every list and appending never reallocates.
    indices.reserve(4 * triangleCount + 1);
    std::vector<int32_t> strip;
    strip.reserve(triangleCount + 5);

    for (std::size_t i = 0; i < triangleCount; ++i) {
        if (visited[i])
            continue;
        const HalfEdge* h = model.triangles[i]->first;

        // Walk forward from the start triangle, then backward from its (v[0], v[1]) edge.
        strip.clear();
        walkStrip(h, strip, visited, true);
        const std::size_t forward = strip.size();
        std::reverse(strip.begin(), strip.end());
        walkStrip(h->partner, strip, visited, false);

        // Repair the parity: the start triangle must stand at an even position as (v0, v1, v2) or at
        // an odd one as (v2, v1, v0).
        if (forward % 2 == 1) {
            if (strip.size() <= 4) {
                std::swap(strip[1], strip[2]);
            } else {
                std::reverse(strip.begin(), strip.end());
                if ((strip.size() - forward) % 2 == 1) {
                    const int32_t first = strip.front(); // a degenerate triangle in front
                    strip.insert(strip.begin(), first);
                }
            }
        }
        indices.insert(indices.end(), strip.begin(), strip.end());
        indices.push_back(-1);
    }
    return indices;
}
