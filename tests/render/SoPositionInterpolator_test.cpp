// The position interpolator: key frames over a cycle, read through a connected field.  Time is
// set through the input field only.
#include "CaptureStdout.h"

#include "render/SoPositionInterpolator.h"

#include <Inventor/nodes/SoTranslation.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An interpolator whose output drives a translation.
struct Driven {
    SoPositionInterpolator* engine;
    SoTranslation* target;

    Driven() : engine(new SoPositionInterpolator), target(new SoTranslation)
    {
        engine->ref();
        target->ref();
        target->translation.connectFrom(&engine->vector);
    }
    ~Driven()
    {
        target->translation.disconnect();
        target->unref();
        engine->unref();
    }
    Driven(const Driven&) = delete;
    Driven& operator=(const Driven&) = delete;

    SbVec3f at(double seconds)
    {
        engine->time.setValue(SbTime(seconds));
        return target->translation.getValue();
    }
    void keys(const std::vector<float>& k, const std::vector<SbVec3f>& v)
    {
        engine->key.setNum(0);
        engine->key.setValues(0, int(k.size()), k.data());
        engine->keyValue.setNum(0);
        engine->keyValue.setValues(0, int(v.size()), v.data());
    }
};

} // namespace

TEST(SoPositionInterpolator, BlendsTheKeysAroundTheCycleFraction)
{
    Driven d;
    d.engine->cycleInterval = 2.0f;
    d.keys({0.0f, 1.0f}, {SbVec3f(0, 0, 0), SbVec3f(10, 0, 0)});
    EXPECT_TRUE(d.at(5.0).equals(SbVec3f(5, 0, 0), 1e-5f));

    // The shared key search, as for the animated coordinates.
    d.keys({0.0f, 0.5f, 1.0f}, {SbVec3f(0, 0, 0), SbVec3f(2, 0, 0), SbVec3f(4, 0, 0)});
    const double times[] = {0.0, 0.5, 1.0, 1.5, 2.0, 4.0, 5.0};
    const float xs[] = {0, 1, 2, 3, 0, 0, 2};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(d.at(times[i])[0], xs[i], 1e-5) << times[i];
    d.keys({0.0f, 0.2f, 1.0f}, {SbVec3f(0, 0, 0), SbVec3f(10, 0, 0), SbVec3f(20, 0, 0)});
    EXPECT_NEAR(d.at(0.2)[0], 5.0f, 1e-5);
    EXPECT_NEAR(d.at(1.2)[0], 15.0f, 1e-5);

    // Absolute real time, about 1.8e9 s: whole cycles drop out in double precision.
    EXPECT_NEAR(d.at(1.8e9 + 1.2)[0], 15.0f, 1e-3);
}

TEST(SoPositionInterpolator, CountMismatchKeepsTheLastOutput)
{
    Driven d;
    d.engine->cycleInterval = 2.0f;
    d.keys({0.0f, 1.0f}, {SbVec3f(0, 0, 0), SbVec3f(10, 0, 0)});
    ASSERT_TRUE(d.at(5.0).equals(SbVec3f(5, 0, 0), 1e-5f));

    d.keys({0.0f, 0.5f, 1.0f}, {SbVec3f(0, 0, 0), SbVec3f(10, 0, 0)});
    CaptureStdout out;
    EXPECT_TRUE(d.at(1.0).equals(SbVec3f(5, 0, 0), 1e-5f));
    EXPECT_EQ(out.stop(), "values not same nKey = 3, and nKeyValues = 2\n");
}

TEST(SoPositionInterpolator, UnusableTimingOrKeysReportOnce)
{
    Driven d;
    d.keys({0.0f, 1.0f}, {SbVec3f(3, 0, 0), SbVec3f(10, 0, 0)});
    {
        // The default interval 0: the first key, at time 0 too (0 / 0 otherwise).
        CaptureStdout out;
        EXPECT_TRUE(d.at(0.0).equals(SbVec3f(3, 0, 0), 0.0f));
        EXPECT_TRUE(d.at(7.0).equals(SbVec3f(3, 0, 0), 0.0f));
        const std::string text = out.stop();
        EXPECT_EQ(text,
                  "SoPositionInterpolator::evaluate: cycleInterval 0 is not positive: the first "
                  "key value is used\n");
    }
    {
        // No keys at all: nothing to look up, the output stays.
        d.engine->cycleInterval = 1.0f;
        d.keys({}, {});
        CaptureStdout out;
        EXPECT_TRUE(d.at(0.5).equals(SbVec3f(3, 0, 0), 0.0f));
        EXPECT_TRUE(d.at(0.7).equals(SbVec3f(3, 0, 0), 0.0f));
        EXPECT_EQ(out.stop(),
                  "SoPositionInterpolator::evaluate: no keys: the output is left as it was\n");
    }
}
