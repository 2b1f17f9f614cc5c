#pragma once
// An engine that maps a time to a position by key frames: the cycle fraction of `time` is looked
// up among the ascending `key` fractions and the two key values around it are blended linearly.
#include <Inventor/SbVec3f.h>
#include <Inventor/engines/SoEngine.h>
#include <Inventor/engines/SoSubEngine.h>
#include <Inventor/fields/SoMFFloat.h>
#include <Inventor/fields/SoMFVec3f.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFTime.h>
#include <Inventor/fields/SoSFVec3f.h>

class SoPositionInterpolator : public SoEngine {
    typedef SoEngine inherited;
    SO_ENGINE_HEADER(SoPositionInterpolator);

public:
    static void initClass();
    SoPositionInterpolator();

    SoSFTime time;           // absolute seconds
    SoSFFloat cycleInterval; // cycle length in seconds
    SoMFFloat key;           // ascending fractions of the cycle
    SoMFVec3f keyValue;      // one position per key

    SoEngineOutput vector; // (SoSFVec3f)

protected:
    ~SoPositionInterpolator() override;

private:
    void evaluate() override;
    // The blended key value at cycle fraction u (key and keyValue equally long, not empty).
    SbVec3f interpolate(double u) const;

    // Each kind of unusable input is reported once per engine.
    bool reportedInterval = false;
    bool reportedKeys = false;
};
