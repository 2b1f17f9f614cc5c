#pragma once
// Comparing vertex positions as sets, for tests against peer libraries whose vertex order differs
// from ours: every point of one set has a partner within eps in the other, one to one; or, for
// sets that only match in the large (strokes placed anew), the share of points that have one of
// the other set's within a reach.
#include <Inventor/SbVec3f.h>

#include <gtest/gtest.h>

#include <vector>

class SbWEObject;

std::vector<SbVec3f> positions(const SbWEObject& object);

::testing::AssertionResult samePointSets(std::vector<SbVec3f> ours, std::vector<SbVec3f> theirs, float eps);

// The share of a's points that have one of b's, scaled by `factor`, within `reach` (0 for an
// empty a).
double matchedShare(const std::vector<SbVec3f>& a, const std::vector<SbVec3f>& b, double reach,
                    float factor = 1.0f);
