// The stop watch: the ring of measurements and its average with exact times from a test clock,
// the time resolution, changes of its fields between frames, values below 1 and above the bound,
// the group's other actions, a measurement at every frame below a caching separator, and real
// busy-waiting children timed by the thread's CPU clock and by the steady clock.
#include "CaptureStdout.h"
#include "RenderHarness.h"

#include "kits/PerformanceCounter.h"
#include "render/SoStopWatch.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Replaces the performance counter while it lives; times are set in milliseconds.
class TestClock {
public:
    TestClock()
        : previous(kits::setPerformanceCounterSource([this] { return ticks; }))
    {
    }
    ~TestClock() { kits::setPerformanceCounterSource(std::move(previous)); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void set(double ms)
    {
        ticks = std::llround(ms * double(kits::performanceFrequency()) / 1000.0);
    }

private:
    std::int64_t ticks = 0;
    kits::PerformanceCounterSource previous;
};

// Separator { SoStopWatch { Callback } }: each frame sets the test clock to the start time, and
// the child, rendered between the watch's start and stop, moves it to the stop time.
struct WatchRig {
    WatchRig() : view(16, 16)
    {
        root = new SoSeparator;
        root->ref();
        watch = new SoStopWatch;
        root->addChild(watch);
        SoCallback* child = new SoCallback;
        child->setCallback(advance, this);
        watch->addChild(child);
    }
    ~WatchRig() { root->unref(); }

    // Renders one frame measured from `from` to `to` ms and returns what it printed.
    std::string frame(double from, double to)
    {
        clock.set(from);
        stopAt = to;
        CaptureStdout out;
        view.render(root);
        return out.stop();
    }

    static void advance(void* data, SoAction* action)
    {
        WatchRig* rig = static_cast<WatchRig*>(data);
        if (action->isOfType(SoGLRenderAction::getClassTypeId())) {
            rig->clock.set(rig->stopAt);
            if (rig->duringFrame)
                rig->duringFrame();
        }
    }

    TestClock clock;
    RenderView view;
    SoSeparator* root;
    SoStopWatch* watch;
    double stopAt = 0.0;
    std::function<void()> duringFrame; // runs inside the measured children
};

double printedAverage(const std::string& out, const std::string& label = "time taken")
{
    const std::string prefix = label + " ";
    if (out.compare(0, prefix.size(), prefix) != 0) {
        ADD_FAILURE() << "unexpected output: " << out;
        return -1.0;
    }
    return std::stod(out.substr(prefix.size()));
}

} // namespace

TEST(SoStopWatch, DefaultsAndRingAverageOfTheLastMeasurements)
{
    WatchRig rig;
    EXPECT_EQ(rig.watch->averageNumber.getValue(), 20);
    EXPECT_EQ(rig.watch->factor.getValue(), 100);
    EXPECT_STREQ(rig.watch->label.getValue().getString(), "time taken");

    rig.watch->averageNumber = 3;
    const double lengths[] = {10, 20, 30, 40, 50};
    const char* expected[] = {"time taken 10", "time taken 15", "time taken 20", "time taken 30",
                              "time taken 40"};
    double t = 1000.0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rig.frame(t, t + lengths[i]), expected[i]) << "frame " << i;
        t += 100.0;
    }
}

TEST(SoStopWatch, TimesAreTruncatedToTheFactor)
{
    // Start 100.9 ms, stop 113.6 ms.
    const struct {
        int factor;
        const char* printed;
    } cases[] = {{1, "time taken 13"}, {10, "time taken 12.7"}, {100, "time taken 12.7"}};
    for (const auto& c : cases) {
        WatchRig rig;
        rig.watch->factor = c.factor;
        EXPECT_EQ(rig.frame(100.9, 113.6), c.printed) << "factor " << c.factor;
    }
}

TEST(SoStopWatch, FactorOneGivesWholeMillisecondMeasurementsButNotAverages)
{
    // Measurements 140.2 - 100.9, 240.9 - 200.3 and 341.6 - 300.5 in whole milliseconds.
    const double frames[][2] = {{100.9, 140.2}, {200.3, 240.9}, {300.5, 341.6}};
    {
        WatchRig rig;
        rig.watch->factor = 1;
        rig.watch->averageNumber = 1;
        std::vector<std::string> printed;
        for (const auto& f : frames)
            printed.push_back(rig.frame(f[0], f[1]));
        EXPECT_EQ(printed, (std::vector<std::string>{"time taken 40", "time taken 40",
                                                     "time taken 41"}));
    }
    {
        WatchRig rig;
        rig.watch->factor = 1;
        rig.watch->averageNumber = 3;
        std::vector<std::string> printed;
        for (const auto& f : frames)
            printed.push_back(rig.frame(f[0], f[1]));
        EXPECT_EQ(printed, (std::vector<std::string>{"time taken 40", "time taken 40",
                                                     "time taken 40.3333"}));
    }
}

TEST(SoStopWatch, ChangingAverageNumberStartsANewRing)
{
    WatchRig rig;
    rig.watch->averageNumber = 3;
    rig.watch->label = "draw";
    EXPECT_EQ(rig.frame(0, 10), "draw 10");
    EXPECT_EQ(rig.frame(100, 120), "draw 15");
    EXPECT_EQ(rig.frame(200, 230), "draw 20");
    rig.watch->averageNumber = 2;
    EXPECT_EQ(rig.frame(300, 350), "draw 50"); // the single measurement of the new ring
    EXPECT_EQ(rig.frame(400, 470), "draw 60");
    EXPECT_EQ(rig.frame(500, 590), "draw 80"); // the ring holds two
}

TEST(SoStopWatch, ChangingFactorTakesEffectAtTheNextStart)
{
    WatchRig rig;
    rig.duringFrame = [&] { rig.watch->factor = 1; };
    EXPECT_EQ(rig.frame(100.9, 113.6), "time taken 12.7"); // started with factor 100
    rig.duringFrame = nullptr;
    rig.watch->averageNumber = 1;
    EXPECT_EQ(rig.frame(100.9, 113.6), "time taken 13");
}

TEST(SoStopWatch, ValuesBelowOneAreUsedAsOneAndReportedOnce)
{
    const struct {
        int averageNumber;
        int factor;
        const char* warning;
        const char* printed[2];
    } cases[] = {
        {0, 100, "SoStopWatch::start: averageNumber 0 is below 1; 1 is used\n",
         {"time taken 12.7", "time taken 20"}},
        {-3, 100, "SoStopWatch::start: averageNumber -3 is below 1; 1 is used\n",
         {"time taken 12.7", "time taken 20"}},
        {2, 0, "SoStopWatch::start: factor 0 is below 1; 1 is used\n",
         {"time taken 13", "time taken 16.5"}},
        {2, -5, "SoStopWatch::start: factor -5 is below 1; 1 is used\n",
         {"time taken 13", "time taken 16.5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        WatchRig rig;
        rig.watch->averageNumber = c.averageNumber;
        rig.watch->factor = c.factor;
        // The warning comes first (at the start), then the average, on the first frame only.
        EXPECT_EQ(rig.frame(100.9, 113.6), std::string(c.warning) + c.printed[0]);
        EXPECT_EQ(rig.frame(200, 220), c.printed[1]);
    }
}

TEST(SoStopWatch, AverageNumbersAboveTheBoundUseTheBoundAndAreReportedOnce)
{
    // The largest value asked for a ring of 16 GiB before; the bound itself is no error.
    const int bound = SoStopWatch::maxAverageNumber;
    EXPECT_EQ(bound, 100000);
    auto warning = [](int value) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "SoStopWatch::start: averageNumber %d is above 100000; 100000 is used\n",
                      value);
        return std::string(line);
    };
    for (int value : {2147483647, bound + 1, bound}) {
        SCOPED_TRACE(value);
        WatchRig rig;
        rig.watch->averageNumber = value;
        const std::string first = value > bound ? warning(value) : std::string();
        EXPECT_EQ(rig.frame(100.9, 113.6), first + "time taken 12.7");
        // The ring keeps every measurement so far: the averages of all of them, no more lines.
        EXPECT_EQ(rig.frame(200, 220), "time taken 16.35");
        EXPECT_EQ(rig.frame(300, 330), "time taken 20.9");
    }

    // Another value out of range is reported again; the ring, of the same size, goes on.
    WatchRig rig;
    rig.watch->averageNumber = 2147483647;
    EXPECT_EQ(rig.frame(100.9, 113.6), warning(2147483647) + "time taken 12.7");
    rig.watch->averageNumber = 2000000;
    EXPECT_EQ(rig.frame(200, 210), warning(2000000) + "time taken 11.35");
    EXPECT_EQ(rig.frame(300, 310), "time taken 10.9");
    // A value in range after it starts a new ring, as any change of the ring's size does.
    rig.watch->averageNumber = 2;
    EXPECT_EQ(rig.frame(400, 440), "time taken 40");
}

TEST(SoStopWatch, OtherActionsAreTheGroups)
{
    SoSeparator* root = readScene("SoStopWatch { Cube { width 4 } }");
    ASSERT_NE(root, nullptr);
    CaptureStdout out;
    SoGetBoundingBoxAction box(SbViewportRegion(100, 100));
    box.apply(root);
    SoCallbackAction callback;
    int triangles = 0;
    callback.addTriangleCallback(
        SoCube::getClassTypeId(),
        [](void* n, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*,
           const SoPrimitiveVertex*) { ++*static_cast<int*>(n); },
        &triangles);
    callback.apply(root);
    EXPECT_EQ(out.stop(), "");
    EXPECT_EQ(box.getBoundingBox().getMin(), SbVec3f(-2, -1, -1));
    EXPECT_EQ(box.getBoundingBox().getMax(), SbVec3f(2, 1, 1));
    EXPECT_EQ(triangles, 12);
    root->unref();
}

TEST(SoStopWatchRender, MeasuresEveryFrameBelowACachingSeparator)
{
    for (const char* caching : {"ON", "AUTO"}) {
        SoSeparator* root = readScene(std::string("Separator { renderCaching ") + caching +
                                      " LightModel { model BASE_COLOR } SoStopWatch { Cube { } } }");
        ASSERT_NE(root, nullptr);
        SoPerspectiveCamera* camera = new SoPerspectiveCamera;
        root->insertChild(camera, 0);
        camera->viewAll(root, SbViewportRegion(32, 32));
        RenderView view(32, 32);
        CaptureStdout out;
        const RenderResult r = view.render(root, 10);
        const std::string printed = out.stop();
        int measurements = 0;
        for (std::size_t at = printed.find("time taken"); at != std::string::npos;
             at = printed.find("time taken", at + 1))
            ++measurements;
        EXPECT_EQ(measurements, 10) << "renderCaching " << caching << ": " << printed;
        EXPECT_GT(r.countDiffering(SbColor(0, 0, 0)), 0) << "the cube is drawn";
        root->unref();
    }
}

namespace {

// The thread's CPU time in performance counter ticks: time the thread spends waiting for the
// processor does not count, so a busy-wait of this clock costs the same on a loaded machine.
std::int64_t threadCpuTicks()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    const double ns = double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    return std::int64_t(ns * double(kits::performanceFrequency()) / 1e9);
}

// Keeps the processor busy until the performance counter has advanced by 20 ms.
void busyWait20ms(void*, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    const std::int64_t end = kits::performanceCounter() + kits::performanceFrequency() / 50;
    volatile double sink = 0.0;
    while (kits::performanceCounter() < end)
        sink = sink + 1.0;
}

// Three frames of a watch around a child that busy-waits 20 ms; the printed averages.
std::vector<double> timeBusyWaits()
{
    SoSeparator* root = new SoSeparator;
    root->ref();
    SoStopWatch* watch = new SoStopWatch;
    root->addChild(watch);
    SoCallback* child = new SoCallback;
    child->setCallback(busyWait20ms, nullptr);
    watch->addChild(child);
    RenderView view(16, 16);
    // A first frame in a fresh context sets up GL state inside the traversal; keep that out of
    // the measurements.
    SoSeparator* warmUp = new SoSeparator;
    warmUp->ref();
    warmUp->addChild(new SoCallback);
    view.render(warmUp);
    warmUp->unref();
    std::vector<double> averages;
    for (int i = 0; i < 3; ++i) {
        CaptureStdout out;
        view.render(root);
        averages.push_back(printedAverage(out.stop()));
    }
    root->unref();
    return averages;
}

} // namespace

TEST(SoStopWatch, BusyWaitOf20msOfThreadCpuTimeAverages20To25)
{
    const kits::PerformanceCounterSource previous =
        kits::setPerformanceCounterSource(threadCpuTicks);
    const std::vector<double> averages = timeBusyWaits();
    kits::setPerformanceCounterSource(previous);
    for (double a : averages) {
        EXPECT_GE(a, 20.0);
        EXPECT_LE(a, 25.0);
    }
    std::cerr << "thread CPU clock averages:";
    for (double a : averages)
        std::cerr << " " << a;
    std::cerr << "\n";
}

TEST(SoStopWatch, BusyWaitOf20msOfTheSteadyClockAveragesAtLeast20)
{
    // Only the lower bound is machine-independent on the wall clock: a loaded machine may
    // preempt the thread between the child's end and the stop.
    const std::vector<double> averages = timeBusyWaits();
    for (double a : averages)
        EXPECT_GE(a, 20.0);
    std::cerr << "steady clock averages:";
    for (double a : averages)
        std::cerr << " " << a;
    std::cerr << "\n";
}
