#pragma once
// A group that times the GL rendering of its children and prints the running average of the
// last `averageNumber` measurements to standard output ("time taken 12.7", no line end).  Every
// other action traverses the children as a plain group does.
//
// Times come from the performance counter, truncated to 1/`factor` millisecond.  The group
// invalidates the open render caches, so an enclosing separator never replays the children
// from a cache and every frame is measured.
//
// `averageNumber` and `factor` below 1 would give a ring without entries (an average of 0/0)
// and a division by zero; both are used as 1, with one console line each time such a value is
// first seen.  An `averageNumber` above `maxAverageNumber` (far more measurements than any
// timing average needs, and a ring of gigabytes for the largest values) is used as that bound,
// reported the same way.
#include <Inventor/fields/SoSFInt32.h>
#include <Inventor/fields/SoSFString.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoSubNode.h>

#include <cstdint>
#include <memory>

class SoStopWatch : public SoGroup {
    typedef SoGroup inherited;
    SO_NODE_HEADER(SoStopWatch);

public:
    static void initClass();
    SoStopWatch();

    // The largest ring: the most measurements one average takes.
    static constexpr std::int32_t maxAverageNumber = 100000;

    SoSFInt32 averageNumber; // measurements averaged
    SoSFInt32 factor;        // time resolution: 1/factor millisecond
    SoSFString label;        // printed before the average

    void GLRender(SoGLRenderAction* action) override;

protected:
    ~SoStopWatch() override;

private:
    // Milliseconds from the performance counter, truncated to 1/f millisecond (f >= 1).
    static double currentTime(std::int32_t f);
    void start();
    void stop();
    void resizeRing(std::int32_t size);

    double startTime = 0.0;
    double stopTime = 0.0;
    std::int32_t usedFactor = 1;
    std::unique_ptr<double[]> ring;
    std::int32_t ringSize = 0;
    std::int32_t ringPos = 0;
    std::int32_t ringCount = 0;
    // The last value out of range reported for each field (1: none), so a bad value is reported
    // once.
    std::int32_t reportedAverageNumber = 1;
    std::int32_t reportedFactor = 1;
};
