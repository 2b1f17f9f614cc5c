// Animated coordinates: the cycle fraction, the key search and the blend, seen through what a
// point set below the node draws, bounds and picks.  Time is set through the fields only.
#include "CaptureStdout.h"
#include "RenderHarness.h"

#include "render/SoAnimatedCoordinate3.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPickedPoint.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoRayPickAction.h>
#include <Inventor/nodes/SoPointSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/SoPrimitiveVertex.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An animated coordinate node with a point set below it.
struct AnimatedPoints {
    SoSeparator* root;
    SoAnimatedCoordinate3* coords;

    // The coordinate node is added before the point set, so in traversal order its published
    // coordinates are the ones the point set draws.
    AnimatedPoints() : root(new SoSeparator), coords(new SoAnimatedCoordinate3)
    {
        // The root is referenced once here and released in the destructor. Both children are owned
        // through it and live exactly as long as it does.
        root->ref();
        root->addChild(coords);
        root->addChild(new SoPointSet);
    }
    ~AnimatedPoints() { root->unref(); }
    // Copying is removed because two copies would each unref the same root when destroyed.
    AnimatedPoints(const AnimatedPoints&) = delete;
    AnimatedPoints& operator=(const AnimatedPoints&) = delete;

    // Only currentTime changes here. startTime and cycleInterval keep whatever the test set, so a
    // time given here is measured from startTime.
    void at(double seconds) { coords->currentTime.setValue(SbTime(seconds)); }

    // The points the point set hands to a callback action.
    std::vector<SbVec3f> drawnPoints()
    {
        // Filled through the data pointer handed to the callback, one entry per vertex the point
        // set generates, in generation order.
        std::vector<SbVec3f> points;
        SoCallbackAction action;
        action.addPointCallback(
            SoPointSet::getClassTypeId(),
            [](void* data, SoCallbackAction*, const SoPrimitiveVertex* v) {
                // The lambda captures nothing, so it converts to the plain function pointer the
                // callback takes. The vector arrives through the void pointer instead.
                static_cast<std::vector<SbVec3f>*>(data)->push_back(v->getPoint());
            },
            &points);
        action.apply(root);
        return points;
    }
};

void setKeys(SoAnimatedCoordinate3* node, const std::vector<float>& times,
             const std::vector<SbVec3f>& points)
{
    // setValues writes from index 0 but leaves any longer tail from an earlier call, so the
    // following setNum cuts the field to the new count. The table test needs this when its cases
    // shrink from three keys to one.
    node->keyTimes.setValues(0, int(times.size()), times.data());
    node->keyTimes.setNum(int(times.size()));
    node->keyPoints.setValues(0, int(points.size()), points.data());
    node->keyPoints.setNum(int(points.size()));
}

} // namespace

TEST(SoAnimatedCoordinate3, CycleFractionAndKeySearchTable)
{
    AnimatedPoints scene;
    // With a 2 s interval a time t gives the fraction u = t / 2 wrapped into one cycle. For
    // example, 5.0 s gives 2.5, which wraps to 0.5.
    scene.coords->cycleInterval = 2.0f;
    struct Case {
        std::vector<float> keyTimes;
        std::vector<float> keyX; // one-point key sets (x, 0, 0)
        double time;
        float x;
    };
    const std::vector<float> half = {0.0f, 0.5f, 1.0f}, early = {0.0f, 0.2f, 1.0f};
    const std::vector<float> x024 = {0, 2, 4}, x01020 = {0, 10, 20};
    // Traced with key times 0, 0.5, 1 and x values 0, 2, 4. At 0.5 s, u is 0.25, half-way between
    // the first two keys, so x is 1. At 1.5 s, u is 0.75, half-way from 2 to 4, so x is 3. At 2.0
    // s and 4.0 s, u wraps to 0, so x is 0.
    const Case cases[] = {
        {half, x024, 0.0, 0.0f},  {half, x024, 0.5, 1.0f}, {half, x024, 1.0, 2.0f},
        {half, x024, 1.5, 3.0f},  {half, x024, 2.0, 0.0f}, {half, x024, 4.0, 0.0f},
        {half, x024, 5.0, 2.0f},
        // u = 0.1 and 0.6 lie half-way inside unequal key spans.
        {early, x01020, 0.2, 5.0f}, {early, x01020, 1.2, 15.0f},
        // One key time: key set 0 at every time.
        {{0.3f}, {7}, 0.0, 7.0f}, {{0.3f}, {7}, 1.9, 7.0f},
        // Before the first key time: the first set; at or after the last: the last set.
        {{0.25f, 0.75f}, {1, 3}, 0.2, 1.0f}, {{0.25f, 0.75f}, {1, 3}, 1.5, 3.0f},
        {{0.25f, 0.75f}, {1, 3}, 1.9, 3.0f},
        // A negative elapsed time gives a negative fraction: the first set.
        {half, x024, -0.5, 0.0f},
    };
    for (const Case& c : cases) {
        std::vector<SbVec3f> points;
        for (float x : c.keyX)
            points.emplace_back(x, 0.0f, 0.0f);
        // One node serves every case, so each case's key fields must fully replace the previous
        // case's.
        setKeys(scene.coords, c.keyTimes, points);
        scene.at(c.time);
        const std::vector<SbVec3f> drawn = scene.drawnPoints();
        // With one point per key set exactly one point is drawn. The assertion stops the case
        // before indexing an empty result.
        ASSERT_EQ(drawn.size(), 1u) << "time " << c.time;
        EXPECT_NEAR(drawn[0][0], c.x, 1e-5) << "time " << c.time;
    }
}

TEST(SoAnimatedCoordinate3, StartTimeShiftsTheCycle)
{
    AnimatedPoints scene;
    scene.coords->cycleInterval = 2.0f;
    // Two key sets of one point each, x = 0 at key time 0 and x = 8 at key time 1.
    setKeys(scene.coords, {0.0f, 1.0f}, {SbVec3f(0, 0, 0), SbVec3f(8, 0, 0)});
    scene.coords->startTime.setValue(SbTime(10.0));
    scene.at(10.5); // u = 0.25
    // An elapsed 0.5 s of a 2 s cycle gives u = 0.25, a quarter of the way from the first key to
    // the second, so x = 0.25 × 8 = 2.
    EXPECT_NEAR(scene.drawnPoints().at(0)[0], 2.0f, 1e-5);
}

TEST(SoAnimatedCoordinate3, RealTimeStaysInDoublePrecision)
{
    // About the real-time field's value: single precision would round it to 128 s steps.
    AnimatedPoints scene;
    scene.coords->cycleInterval = 2.0f;
    setKeys(scene.coords, {0.0f, 1.0f}, {SbVec3f(0, 0, 0), SbVec3f(8, 0, 0)});
    // At this size the half-second offset below only survives if the elapsed time is formed in
    // double.
    const double now = 1.8e9;
    scene.coords->startTime.setValue(SbTime(now));
    scene.at(now + 0.5);
    EXPECT_NEAR(scene.drawnPoints().at(0)[0], 2.0f, 1e-3);
    scene.coords->startTime.setValue(SbTime(0.0));
    scene.at(now + 1.5); // 1.8e9 is a whole number of cycles
    // The elapsed 1.8e9 + 1.5 s wraps to 1.5 s, so u = 0.75 and x = 0.75 × 8 = 6.
    EXPECT_NEAR(scene.drawnPoints().at(0)[0], 6.0f, 1e-3);
}

TEST(SoAnimatedCoordinate3, BlendsWholeKeySets)
{
    // 7 key points and 2 key times: 3 points per set, the seventh takes no part.
    AnimatedPoints scene;
    scene.coords->cycleInterval = 4.0f;
    // Integer division 7 / 2 gives three points per set: set 0 along y = 0 and set 1 along y = 4.
    setKeys(scene.coords, {0.0f, 1.0f},
            {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(2, 0, 0), SbVec3f(0, 4, 0),
             SbVec3f(1, 4, 0), SbVec3f(2, 4, 0), SbVec3f(99, 99, 99)});
    scene.at(1.0); // u = 0.25
    std::vector<SbVec3f> drawn = scene.drawnPoints();
    ASSERT_EQ(drawn.size(), 3u);
    for (int j = 0; j < 3; ++j)
        EXPECT_TRUE(drawn[j].equals(SbVec3f(float(j), 1.0f, 0.0f), 1e-5f)) << j;
    // 3.99 s of a 4 s cycle gives u = 0.9975, still short of wrapping, so y = 0.9975 × 4 = 3.99.
    scene.at(3.99);
    drawn = scene.drawnPoints();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_NEAR(drawn[2][1], 3.99f, 1e-3);
}

TEST(SoAnimatedCoordinate3, ShrunkKeySetsPublishOnlyCurrentPoints)
{
    AnimatedPoints scene;
    scene.coords->cycleInterval = 2.0f;
    std::vector<SbVec3f> six;
    for (int i = 0; i < 6; ++i)
        six.emplace_back(float(i), 0.0f, 0.0f);
    // Six points over two key times make sets of three. The time is never set, so the default of 0
    // gives u = 0 and key set 0.
    setKeys(scene.coords, {0.0f, 1.0f}, six);
    EXPECT_EQ(scene.drawnPoints().size(), 3u);
    // Four points make sets of two: (0,0,0),(1,0,0) and (2,0,0),(3,0,0). The third point drawn
    // before must no longer be published.
    setKeys(scene.coords, {0.0f, 1.0f}, {six.begin(), six.begin() + 4});
    const std::vector<SbVec3f> drawn = scene.drawnPoints();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_TRUE(drawn[0].equals(SbVec3f(0, 0, 0), 1e-6f));
    EXPECT_TRUE(drawn[1].equals(SbVec3f(1, 0, 0), 1e-6f));
}

TEST(SoAnimatedCoordinate3, BoundingBoxAndPickFollowTheTime)
{
    AnimatedPoints scene;
    scene.coords->cycleInterval = 2.0f;
    setKeys(scene.coords, {0.0f, 0.5f, 1.0f},
            {SbVec3f(0, 0, 0), SbVec3f(2, 0, 0), SbVec3f(4, 0, 0)});
    const SbViewportRegion viewport(200, 200);
    for (double time : {0.0, 0.5, 1.0, 1.5}) {
        scene.at(time);
        // Here u = time / 2 and x rises by 4 per cycle, so x = 2 × time. For example, 1.5 s gives
        // u = 0.75, half-way from 2 to 4, so x is 3.
        const float x = float(time) * 2.0f;
        SoGetBoundingBoxAction box(viewport);
        box.apply(scene.root);
        const SbBox3f b = box.getBoundingBox();
        ASSERT_FALSE(b.isEmpty()) << time;
        // A single point gives a box whose minimum and maximum coincide at that point.
        EXPECT_NEAR(b.getMin()[0], x, 1e-5) << time;
        EXPECT_NEAR(b.getMax()[0], x, 1e-5) << time;

        // A ray down onto x = 2 hits the point only while it is there.
        SoRayPickAction pick(viewport);
        pick.setRay(SbVec3f(2.0f, 0.0f, 10.0f), SbVec3f(0.0f, 0.0f, -1.0f));
        // At the other times the point sits at x = 0, 1 or 3, at least one unit off the ray, and
        // the test expects this radius not to reach it.
        pick.setRadius(2.0f);
        pick.apply(scene.root);
        const SoPickedPoint* hit = pick.getPickedPoint();
        if (time == 1.0) {
            ASSERT_NE(hit, nullptr);
            EXPECT_TRUE(hit->getPoint().equals(SbVec3f(2, 0, 0), 1e-4f));
        } else {
            EXPECT_EQ(hit, nullptr) << time;
        }
    }
}

TEST(SoAnimatedCoordinate3, ZeroIntervalGivesTheFirstSetOnce)
{
    // The default interval is 0: at time 0 the fraction would be 0 / 0.
    AnimatedPoints scene;
    // cycleInterval is left at its default.
    setKeys(scene.coords, {0.0f, 1.0f}, {SbVec3f(1, 0, 0), SbVec3f(5, 0, 0)});
    // Captures standard output until stop, so every message printed by the draws below is
    // collected.
    CaptureStdout out;
    for (double time : {0.0, 5.0, -3.0}) {
        scene.at(time);
        const std::vector<SbVec3f> drawn = scene.drawnPoints();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_TRUE(drawn[0].equals(SbVec3f(1, 0, 0), 1e-6f)) << time;
    }
    // A negative interval must also fall back to the first set, and it must not print a message of
    // its own.
    scene.coords->cycleInterval = -1.0f;
    EXPECT_EQ(scene.drawnPoints().at(0)[0], 1.0f);
    const std::string text = out.stop();
    const std::string message = "cycleInterval 0 is not positive";
    ASSERT_NE(text.find(message), std::string::npos) << text;
    // A second search that starts past the first match proves the message appears exactly once.
    EXPECT_EQ(text.find(message, text.find(message) + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("cycleInterval -1"), std::string::npos) << "once per node: " << text;
}

TEST(SoAnimatedCoordinate3, NoKeySetPublishesNoPoints)
{
    struct Case {
        std::vector<float> keyTimes;
        int keyPoints;
    };
    // No key time (m would divide by zero), and fewer points than key times (m = 0).
    for (const Case& c : {Case{{}, 3}, Case{{0.0f, 0.5f, 1.0f}, 2}}) {
        // A fresh scene per case, so the once-only message is checked for each new node.
        AnimatedPoints scene;
        scene.coords->cycleInterval = 1.0f;
        // The points keep their default construction; none of them is expected to be drawn.
        setKeys(scene.coords, c.keyTimes, std::vector<SbVec3f>(size_t(c.keyPoints)));
        CaptureStdout out;
        EXPECT_TRUE(scene.drawnPoints().empty());
        // Drawn a second time to show that the message is not repeated.
        EXPECT_TRUE(scene.drawnPoints().empty());
        const std::string text = out.stop();
        const std::string message = "no key set, no points published";
        ASSERT_NE(text.find(message), std::string::npos) << text;
        EXPECT_EQ(text.find(message, text.find(message) + 1), std::string::npos) << text;
    }
}

TEST(SoAnimatedCoordinate3, ReadsFromSceneTextWithDefaults)
{
    SoSeparator* root = readScene("#Inventor V2.1 ascii\n"
                                  "SoAnimatedCoordinate3 {}\n");
    ASSERT_NE(root, nullptr);
    auto* node = static_cast<SoAnimatedCoordinate3*>(root->getChild(0));
    ASSERT_TRUE(node->isOfType(SoAnimatedCoordinate3::getClassTypeId()));
    // An empty node body must yield one key point at the origin and one key time of 0, so an
    // unedited node holds a single key set.
    EXPECT_EQ(node->keyPoints.getNum(), 1);
    EXPECT_TRUE(node->keyPoints[0].equals(SbVec3f(0, 0, 0), 0.0f));
    EXPECT_EQ(node->keyTimes.getNum(), 1);
    EXPECT_EQ(node->keyTimes[0], 0.0f);
    EXPECT_EQ(node->cycleInterval.getValue(), 0.0f);
    EXPECT_EQ(node->startTime.getValue().getValue(), 0.0);
    EXPECT_EQ(node->currentTime.getValue().getValue(), 0.0);
    // Releasing the parsed root also releases the node below it.
    root->unref();
}
