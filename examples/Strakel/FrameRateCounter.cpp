/*
 * Counts frames on a replaceable clock and, once more than a second has passed since the last
 * update, reports frames per second and restarts the count.
 */
#include "FrameRateCounter.h"

#include <Inventor/SbTime.h>

#include <utility>

double FrameRateCounter::timeOfDay()
{
    return SbTime::getTimeOfDay().getValue();
}

FrameRateCounter::FrameRateCounter(Clock clock) : clock(std::move(clock)) {}

void FrameRateCounter::setClock(Clock c)
{
    clock = std::move(c);
}

bool FrameRateCounter::frame(double& rate)
{
    ++frames;
    const double seconds = clock() - lastUpdate;
    // Exactly one second, or less, keeps counting; 90 frames over 1.5 seconds later gives 60.
    if (!(seconds > 1.0))
        return false;
    rate = frames / seconds;
    frames = 0;
    lastUpdate = clock(); // a fresh reading, after the label work
    return true;
}
