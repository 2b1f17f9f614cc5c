/*
  SoStopWatch: group that measures how long the GL rendering of its children takes.

  FILE FORMAT/DEFAULTS:
    SoStopWatch {
        averageNumber 20
        factor 100
        label "time taken"
    }

  averageNumber: number of measurements averaged (a ring of that many entries); a change starts
  a new ring at the next measurement.  Values below 1 are used as 1, values above 100000 as
  100000.
  factor: time resolution, 1/factor millisecond, read at the start of each measurement.  Values
  below 1 are used as 1.
  label: printed before the average.

  Each GL render prints label, a space and the average of the measurements in the ring (default
  stream formatting, six significant digits), with no line end.  Other actions are the group's.
*/
#include "render/SoStopWatch.h"

#include "base/support/Warning.h"
#include "kits/PerformanceCounter.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>

#include <algorithm>
#include <cmath>
#include <iostream>

SO_NODE_SOURCE(SoStopWatch);

void SoStopWatch::initClass()
{
    SO_NODE_INIT_CLASS(SoStopWatch, SoGroup, "Group");
}

SoStopWatch::SoStopWatch()
{
    SO_NODE_CONSTRUCTOR(SoStopWatch);
    SO_NODE_ADD_FIELD(averageNumber, (20));
    SO_NODE_ADD_FIELD(factor, (100));
    SO_NODE_ADD_FIELD(label, ("time taken"));
    resizeRing(20);
}

SoStopWatch::~SoStopWatch() {}

double SoStopWatch::currentTime(std::int32_t f)
{
    const double ms = double(kits::performanceCounter()) /
                      (double(kits::performanceFrequency()) * 0.001);
    return std::trunc(ms * f) / f;
}

void SoStopWatch::resizeRing(std::int32_t size)
{
    ringSize = size;
    ring.reset(new double[std::size_t(size)]());
    ringPos = 0;
    ringCount = 0;
}

void SoStopWatch::start()
{
    // Clamp the ring size to 1 .. maxAverageNumber and the resolution to 1, reporting each bad
    // value once.
    std::int32_t wanted = averageNumber.getValue();
    if (wanted < 1) {
        if (wanted != reportedAverageNumber)
            warn("SoStopWatch::start", "averageNumber %d is below 1; 1 is used", int(wanted));
        reportedAverageNumber = wanted;
        wanted = 1;
    } else if (wanted > maxAverageNumber) {
        if (wanted != reportedAverageNumber)
            warn("SoStopWatch::start", "averageNumber %d is above %d; %d is used", int(wanted),
                 int(maxAverageNumber), int(maxAverageNumber));
        reportedAverageNumber = wanted;
        wanted = maxAverageNumber;
    } else {
        reportedAverageNumber = 1;
    }
    std::int32_t resolution = factor.getValue();
    if (resolution < 1) {
        if (resolution != reportedFactor)
            warn("SoStopWatch::start", "factor %d is below 1; 1 is used", int(resolution));
        reportedFactor = resolution;
        resolution = 1;
    } else {
        reportedFactor = 1;
    }

    if (ringSize != wanted)
        resizeRing(wanted);
    usedFactor = resolution;
    startTime = currentTime(usedFactor);
}

void SoStopWatch::stop()
{
    stopTime = currentTime(usedFactor);

    // Store the measurement in the ring.
    ring[std::size_t(ringPos)] = stopTime - startTime;
    ringPos += 1;
    if (ringPos == ringSize)
        ringPos = 0;
    ringCount = std::min(ringCount + 1, ringSize);

    // Print the average over the valid entries.
    double sum = 0.0;
    for (std::int32_t i = 0; i < ringCount; ++i)
        sum += ring[std::size_t(i)];
    std::cout << label.getValue().getString() << " " << sum / ringCount << std::flush;
}

void SoStopWatch::GLRender(SoGLRenderAction* action)
{
    // A cached traversal would skip this node and its children: keep the caches open around it.
    SoCacheElement::invalidate(action->getState());
    start();
    inherited::GLRender(action);
    stop();
}
