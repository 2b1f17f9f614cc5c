#include "PointSets.h"

#include "base/wingededge/SbWEObject.h"

#include <algorithm>
#include <cmath>

std::vector<SbVec3f> positions(const SbWEObject& object)
{
    std::vector<SbVec3f> out;
    for (const SbWEVertex& v : object.vertices)
        out.push_back(v.position);
    return out;
}

::testing::AssertionResult samePointSets(std::vector<SbVec3f> ours, std::vector<SbVec3f> theirs, float eps)
{
    if (ours.size() != theirs.size())
        return ::testing::AssertionFailure() << ours.size() << " points against " << theirs.size();
    // Sorted by x, each of ours takes the nearest unused partner within eps.
    auto byX = [](const SbVec3f& a, const SbVec3f& b) { return a[0] < b[0]; };
    std::sort(theirs.begin(), theirs.end(), byX);
    std::vector<bool> used(theirs.size(), false);
    for (const SbVec3f& p : ours) {
        auto from = std::lower_bound(theirs.begin(), theirs.end(), SbVec3f(p[0] - eps, 0, 0), byX);
        std::size_t best = theirs.size();
        float bestDistance = eps;
        for (auto it = from; it != theirs.end() && (*it)[0] <= p[0] + eps; ++it) {
            const std::size_t i = std::size_t(it - theirs.begin());
            const float d = std::max({std::fabs((*it)[0] - p[0]), std::fabs((*it)[1] - p[1]), std::fabs((*it)[2] - p[2])});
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
