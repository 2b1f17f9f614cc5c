#pragma once
// Comparing vertex positions as sets, for tests against peer libraries whose vertex order differs
// from ours: every point of one set has a partner within eps in the other, one to one.
#include <Inventor/SbVec3f.h>

#include <gtest/gtest.h>

#include <vector>

class SbWEObject;

std::vector<SbVec3f> positions(const SbWEObject& object);

::testing::AssertionResult samePointSets(std::vector<SbVec3f> ours, std::vector<SbVec3f> theirs, float eps);
