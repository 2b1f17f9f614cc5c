/*
 * Compares lists of vertex positions as unordered sets. samePointSets requires a one-to-one
 * pairing within eps, measured as the largest difference along any axis. matchedShare measures
 * what share of one set's points have a point of the other within a Euclidean reach. Both accept
 * their lists in any order, and positions copies an object's vertex positions in list order.
 */
#include "PointSets.h"

#include "base/wingededge/SbWEObject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

std::vector<SbVec3f> positions(const SbWEObject& object)
{
    std::vector<SbVec3f> out;
    for (const SbWEVertex& v : object.vertices)
        out.push_back(v.position);
    return out;
}

::testing::AssertionResult samePointSets(std::vector<SbVec3f> ours, std::vector<SbVec3f> theirs, float eps)
{
    // Different counts fail at once, since no one-to-one pairing can exist.
    if (ours.size() != theirs.size())
        return ::testing::AssertionFailure() << ours.size() << " points against " << theirs.size();
    // Sorted by x, each of ours takes the nearest unused partner within eps.
    auto byX = [](const SbVec3f& a, const SbVec3f& b) { return a[0] < b[0]; };
    std::sort(theirs.begin(), theirs.end(), byX);
    std::vector<bool> used(theirs.size(), false);
    for (const SbVec3f& p : ours) {
        // lower_bound finds the first point with x at least p.x - eps, and the loop stops past p.x
        // + eps, so only that slab is examined.
        auto from = std::lower_bound(theirs.begin(), theirs.end(), SbVec3f(p[0] - eps, 0, 0), byX);
        std::size_t best = theirs.size();
        float bestDistance = eps;
        for (auto it = from; it != theirs.end() && (*it)[0] <= p[0] + eps; ++it) {
            const std::size_t i = std::size_t(it - theirs.begin());
            // Distance is the largest difference along any axis, so eps bounds each coordinate
            // separately: (0, 0, 0) and (0.1, 0.1, 0.1) count as 0.1 apart.
            const float d = std::max({std::fabs((*it)[0] - p[0]), std::fabs((*it)[1] - p[1]), std::fabs((*it)[2] - p[2])});
            // Greedy: the nearest unused candidate wins, and because of <= a tie goes to the later
            // point in x order; a pairing, once made, is never revisited.
            if (!used[i] && d <= bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        if (best == theirs.size())
            return ::testing::AssertionFailure()
                   << "no partner within " << eps << " for (" << p[0] << ", " << p[1] << ", " << p[2] << ")";
        used[best] = true;
    }
    return ::testing::AssertionSuccess();
}

double matchedShare(const std::vector<SbVec3f>& a, const std::vector<SbVec3f>& b, double reach, float factor)
{
    // b's points in cells of the reach, so each of a's looks at 27 cells only.
    std::map<std::array<long, 3>, std::vector<SbVec3f>> grid;
    // floor gives cells of side reach on both sides of zero: with reach 0.5, x = -0.1 falls in
    // cell -1 and x = 0.7 in cell 1.
    auto cellOf = [&](const SbVec3f& p, int k) { return long(std::floor(p[k] / reach)); };
    for (const SbVec3f& q : b) {
        // b is scaled before it is binned, so reach is measured in a's units.
        const SbVec3f p = q * factor;
        grid[{cellOf(p, 0), cellOf(p, 1), cellOf(p, 2)}].push_back(p);
    }
    int matched = 0;
    for (const SbVec3f& p : a) {
        bool found = false;
        // Any point within reach lies in p's cell or an adjacent one, so the 27 cells around p
        // cover it; all three loops stop at the first hit.
        for (long x = -1; x <= 1 && !found; ++x)
            for (long y = -1; y <= 1 && !found; ++y)
                for (long z = -1; z <= 1 && !found; ++z) {
                    const auto it = grid.find({cellOf(p, 0) + x, cellOf(p, 1) + y, cellOf(p, 2) + z});
                    if (it == grid.end())
                        continue;
                    for (const SbVec3f& q : it->second)
                        if ((q - p).length() <= reach) {
                            found = true;
                            break;
                        }
                }
        matched += found ? 1 : 0;
    }
    return a.empty() ? 0.0 : double(matched) / double(a.size());
}
