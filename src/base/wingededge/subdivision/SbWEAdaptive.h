#pragma once
// Adaptive subdivision: the criteria that mark the faces (face flag MARKED) before every step of
// an adaptive Loop or Butterfly pass.
#include <cstdint>

class SbWEObject;

class SbWEAdaptive {
public:
    // Sets or clears MARKED on the object's faces by the criterion (auxiliary: the criterion's
    // extra data, or null; step: the index of the coming step, from 0).  No criterion is built
    // yet: every code leaves the marks as they are, as an unknown code does, so that the step
    // refines the faces marked before.
    static void markFacesByCriterion(SbWEObject& object, std::int32_t criterion, double threshold,
                                     const void* auxiliary, std::int32_t step);
};
