#pragma once
// An engine that maps a time to a rotation by key frames: the cycle fraction of `time` is looked
// up among the ascending `key` fractions and the two key rotations around it are blended by
// spherical linear interpolation.
#include <Inventor/SbRotation.h>
#include <Inventor/engines/SoEngine.h>
#include <Inventor/engines/SoSubEngine.h>
#include <Inventor/fields/SoMFFloat.h>
#include <Inventor/fields/SoMFRotation.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFRotation.h>
#include <Inventor/fields/SoSFTime.h>

class SoOrientationInterpolator : public SoEngine {
    typedef SoEngine inherited;
    SO_ENGINE_HEADER(SoOrientationInterpolator);

public:
    static void initClass();
    SoOrientationInterpolator();

    SoSFTime time;           // absolute seconds
    SoSFFloat cycleInterval; // cycle length in seconds
    SoMFFloat key;           // ascending fractions of the cycle
    SoMFRotation keyValue;   // one rotation per key

    SoEngineOutput orientation; // (SoSFRotation)

protected:
    ~SoOrientationInterpolator() override;

private:
    void evaluate() override;
    // The blended key rotation at cycle fraction u (key and keyValue equally long, not empty).
    SbRotation interpolate(double u) const;

    // Each kind of unusable input is reported once per engine.
    bool reportedInterval = false;
    bool reportedKeys = false;
};
