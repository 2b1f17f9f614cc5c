#include "base/halfedge/borderedComponents.h"

#include "base/halfedge/SbHeModelVz.h"

#include <cstdint>

void borderedComponents(const SbHeModelVz& model, std::vector<char>& bordered)
{
    bordered.clear();
    if (!model.hasLinks())
        return;
    const std::vector<HeTriangleLinks>& links = model.links;
    const std::size_t n = links.size();
    bordered.assign(n, 0);

    // Flood each piece from its first triangle, noting whether any of its triangles has an edge
    // without a neighbour; then mark the whole piece.
    std::vector<char> reached(n, 0);
    std::vector<std::int32_t> piece, stack;
    piece.reserve(n); // a piece may be the whole model: no copying as it grows
    for (std::size_t seed = 0; seed < n; ++seed) {
        if (reached[seed])
            continue;
        piece.clear();
        stack.assign(1, std::int32_t(seed));
        reached[seed] = 1;
        bool open = false;
        while (!stack.empty()) {
            const std::int32_t t = stack.back();
            stack.pop_back();
            piece.push_back(t);
            for (std::int32_t across : links[std::size_t(t)].neighbour) {
                if (across < 0 || std::size_t(across) >= n) {
                    open = true;
                    continue;
                }
                if (!reached[std::size_t(across)]) {
                    reached[std::size_t(across)] = 1;
                    stack.push_back(across);
                }
            }
        }
        if (open)
            for (std::int32_t t : piece)
                bordered[std::size_t(t)] = 1;
    }
}
