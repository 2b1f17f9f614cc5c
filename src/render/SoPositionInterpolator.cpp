/*
  SoPositionInterpolator: key-framed position over a repeating cycle.

  FILE FORMAT/DEFAULTS:
    SoPositionInterpolator {
        time 0
        cycleInterval 0
        key 0
        keyValue 0 0 0
    }

  time: absolute seconds, usually connected to the real-time field.
  cycleInterval: cycle length in seconds; at or below 0 the fraction is 0 (reported once).
  key: ascending fractions of the cycle (0 to 1).
  keyValue: one position per key.

  Output: vector (SoSFVec3f).  Key and value counts that differ print
  "values not same nKey = %d, and nKeyValues = %d" and leave the output as it was; so do empty
  key lists (reported once).
*/
#include "render/SoPositionInterpolator.h"

#include "base/support/Warning.h"
#include "render/KeyFrame.h"

SO_ENGINE_SOURCE(SoPositionInterpolator);

void SoPositionInterpolator::initClass()
{
    SO_ENGINE_INIT_CLASS(SoPositionInterpolator, SoEngine, "Engine");
}

SoPositionInterpolator::SoPositionInterpolator()
{
    SO_ENGINE_CONSTRUCTOR(SoPositionInterpolator);
    SO_ENGINE_ADD_INPUT(time, (SbTime::zero()));
    SO_ENGINE_ADD_INPUT(cycleInterval, (0.0f));
    SO_ENGINE_ADD_INPUT(key, (0.0f));
    SO_ENGINE_ADD_INPUT(keyValue, (SbVec3f(0.0f, 0.0f, 0.0f)));
    SO_ENGINE_ADD_OUTPUT(vector, SoSFVec3f);
}

SoPositionInterpolator::~SoPositionInterpolator() {}

void SoPositionInterpolator::evaluate()
{
    // Cycle fraction of the absolute time.
    const double interval = cycleInterval.getValue();
    if (!(interval > 0.0) && !reportedInterval) {
        reportedInterval = true;
        warn("SoPositionInterpolator::evaluate",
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
            warn("SoPositionInterpolator::evaluate", "no keys: the output is left as it was");
        }
        return;
    }
    const SbVec3f value = interpolate(u);
    SO_ENGINE_OUTPUT(vector, SoSFVec3f, setValue(value));
}

SbVec3f SoPositionInterpolator::interpolate(double u) const
{
    const KeyFrame frame = findKeyFrame(key.getValues(0), key.getNum(), u);
    const SbVec3f& a = keyValue[frame.index];
    if (frame.weight == 0.0f)
        return a;
    const SbVec3f& b = keyValue[frame.index + 1];
    return a + (b - a) * frame.weight;
}
