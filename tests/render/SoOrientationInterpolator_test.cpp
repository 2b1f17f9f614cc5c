// The orientation interpolator: spherical blends of key rotations over a cycle, read through a
// connected field.  Time is set through the input field only.
#include "CaptureStdout.h"

#include "render/SoOrientationInterpolator.h"

#include <Inventor/SbVec3f.h>
#include <Inventor/nodes/SoRotation.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Holds referenced copies of an engine and a rotation node, with the node's rotation field
// connected from the engine's orientation output. Reading that field gives the engine's result for
// the current inputs.
struct Driven {
    SoOrientationInterpolator* engine;
    SoRotation* target;

    Driven() : engine(new SoOrientationInterpolator), target(new SoRotation)
    {
        engine->ref();
        target->ref();
        target->rotation.connectFrom(&engine->orientation);
    }
    ~Driven()
    {
        // Disconnects before the references are dropped, so the rotation field no longer reads
        // from the engine as it is released.
        target->rotation.disconnect();
        target->unref();
        engine->unref();
    }
    // A copy would unref the same two nodes a second time in its destructor.
    Driven(const Driven&) = delete;
    Driven& operator=(const Driven&) = delete;

    // Time goes in only through the engine's time field; the result is read back through the
    // connected rotation.
    SbRotation at(double seconds)
    {
        engine->time.setValue(SbTime(seconds));
        return target->rotation.getValue();
    }
};

// Compares the quaternion components x, y, z, w, each within 1e-5.
void expectQuaternion(const SbRotation& r, float x, float y, float z, float w)
{
    float q[4];
    r.getValue(q[0], q[1], q[2], q[3]);
    EXPECT_NEAR(q[0], x, 1e-5);
    EXPECT_NEAR(q[1], y, 1e-5);
    EXPECT_NEAR(q[2], z, 1e-5);
    EXPECT_NEAR(q[3], w, 1e-5);
}

} // namespace

TEST(SoOrientationInterpolator, SlerpsBetweenKeyRotations)
{
    Driven d;
    d.engine->cycleInterval = 4.0f;
    const float keys[] = {0.0f, 1.0f};
    d.engine->key.setValues(0, 2, keys);
    const SbRotation values[] = {SbRotation::identity(),
                                 SbRotation(SbVec3f(0, 0, 1), float(M_PI / 2))};
    d.engine->keyValue.setValues(0, 2, values);
    // A quarter of the way: 22.5 degrees about z.
    expectQuaternion(d.at(1.0), 0.0f, 0.0f, 0.19509f, 0.98079f);
    expectQuaternion(d.at(0.0), 0.0f, 0.0f, 0.0f, 1.0f);
    // Just before the 4-second cycle ends, the fraction is about 1: 90° about z, so sin 45° = cos
    // 45° = 0.70711.
    expectQuaternion(d.at(3.999999), 0.0f, 0.0f, 0.70711f, 0.70711f);
}

TEST(SoOrientationInterpolator, DefaultInputsGiveTheHalfTurnAboutY)
{
    Driven d;
    CaptureStdout out; // the default interval 0 is reported
    // (0, 1, 0, 0) is a half turn about y. It is unchanged at 123 s because the interval is 0.
    expectQuaternion(d.at(0.0), 0.0f, 1.0f, 0.0f, 0.0f);
    expectQuaternion(d.at(123.0), 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(out.stop(),
              "SoOrientationInterpolator::evaluate: cycleInterval 0 is not positive: the first "
              "key value is used\n");
}

TEST(SoOrientationInterpolator, CountMismatchOrNoKeysKeepTheLastOutput)
{
    Driven d;
    d.engine->cycleInterval = 4.0f;
    // This first evaluation sets the output that the mismatch and empty cases below leave
    // unchanged.
    expectQuaternion(d.at(0.0), 0.0f, 1.0f, 0.0f, 0.0f);
    const float keys[] = {0.0f, 0.5f, 1.0f};
    d.engine->key.setValues(0, 3, keys);
    {
        CaptureStdout out;
        expectQuaternion(d.at(1.0), 0.0f, 1.0f, 0.0f, 0.0f);
        EXPECT_EQ(out.stop(), "values not same nKey = 3, and nKeyValues = 1\n");
    }
    // Both counts go to zero, so the evaluation takes the no-keys path rather than the mismatch
    // path.
    d.engine->key.setNum(0);
    d.engine->keyValue.setNum(0);
    CaptureStdout out;
    expectQuaternion(d.at(2.0), 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(out.stop(),
              "SoOrientationInterpolator::evaluate: no keys: the output is left as it was\n");
}
