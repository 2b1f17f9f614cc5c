/*
  SoOrientationInterpolator: key-framed rotation over a repeating cycle.

  FILE FORMAT/DEFAULTS:
    SoOrientationInterpolator {
        time 0
        cycleInterval 0
        key 0
        keyValue 0 1 0  3.14159
    }

  time: absolute seconds, usually connected to the real-time field.
  cycleInterval: cycle length in seconds; at or below 0 the fraction is 0 (reported once).
  key: ascending fractions of the cycle (0 to 1).
  keyValue: one rotation per key; the default is the half turn about y, quaternion (0, 1, 0, 0).

  Output: orientation (SoSFRotation), the spherical blend of the two key rotations around the
  fraction.  Key and value counts that differ print
  "values not same nKey = %d, and nKeyValues = %d" and leave the output as it was; so do empty
  key lists (reported once).
*/
#include "render/SoOrientationInterpolator.h"

#include "base/support/Warning.h"
#include "render/KeyFrame.h"

SO_ENGINE_SOURCE(SoOrientationInterpolator);

void SoOrientationInterpolator::initClass()
{
    SO_ENGINE_INIT_CLASS(SoOrientationInterpolator, SoEngine, "Engine");
}

SoOrientationInterpolator::SoOrientationInterpolator()
{
    SO_ENGINE_CONSTRUCTOR(SoOrientationInterpolator);
    SO_ENGINE_ADD_INPUT(time, (SbTime::zero()));
    SO_ENGINE_ADD_INPUT(cycleInterval, (0.0f));
    SO_ENGINE_ADD_INPUT(key, (0.0f));
    SO_ENGINE_ADD_INPUT(keyValue, (SbRotation(0.0f, 1.0f, 0.0f, 0.0f)));
    SO_ENGINE_ADD_OUTPUT(orientation, SoSFRotation);
}

SoOrientationInterpolator::~SoOrientationInterpolator() {}

void SoOrientationInterpolator::evaluate()
{
    // Cycle fraction of the absolute time.
    const double interval = cycleInterval.getValue();
    if (!(interval > 0.0) && !reportedInterval) {
        reportedInterval = true;
        warn("SoOrientationInterpolator::evaluate",
             "cycleInterval %g is not positive: the first key value is used", interval);
    }
    const double u = cycleFraction(time.getValue().getValue(), interval);

    // One value per key, and at least one key.
    if (key.getNum() != keyValue.getNum()) {
        warn(nullptr, "values not same nKey = %d, and nKeyValues = %d\n", key.getNum(),
             keyValue.getNum());
        return;
    }
    if (key.getNum() == 0) {
        if (!reportedKeys) {
            reportedKeys = true;
            warn("SoOrientationInterpolator::evaluate", "no keys: the output is left as it was");
        }
        return;
    }
    const SbRotation value = interpolate(u);
    SO_ENGINE_OUTPUT(orientation, SoSFRotation, setValue(value));
}

SbRotation SoOrientationInterpolator::interpolate(double u) const
{
    const KeyFrame frame = findKeyFrame(key.getValues(0), key.getNum(), u);
    const SbRotation& a = keyValue[frame.index];
    if (frame.weight == 0.0f)
        return a;
    return SbRotation::slerp(a, keyValue[frame.index + 1], frame.weight);
}
