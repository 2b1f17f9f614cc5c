/*
  SoAnimatedCoordinate3: coordinates blended between key point sets over a repeating cycle.

  FILE FORMAT/DEFAULTS:
    SoAnimatedCoordinate3 {
        keyPoints 0 0 0
        keyTimes 0
        cycleInterval 0
        startTime 0
        currentTime 0
    }

  keyPoints: n key sets of m points, n = number of keyTimes, m = keyPoints / n (a remainder
    takes no part).
  keyTimes: ascending fractions of the cycle (0 to 1), one per key set.
  cycleInterval: cycle length in seconds; at or below 0 the fraction is 0 (the first set,
    reported once).
  startTime, currentTime: the cycle runs from startTime; currentTime is usually connected to the
    real-time field.

  Without a key time or a whole key set (n = 0 or m = 0) the node publishes no points (reported
  once).  Runs in GL render, callback, bounding box and pick traversals.
*/
#include "render/SoAnimatedCoordinate3.h"

#include "base/support/Warning.h"
#include "render/KeyFrame.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoPickAction.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoGLCoordinateElement.h>

SO_NODE_SOURCE(SoAnimatedCoordinate3);

void SoAnimatedCoordinate3::initClass()
{
    SO_NODE_INIT_CLASS(SoAnimatedCoordinate3, SoNode, "Node");
    SO_ENABLE(SoCallbackAction, SoCoordinateElement);
    SO_ENABLE(SoGetBoundingBoxAction, SoCoordinateElement);
    SO_ENABLE(SoPickAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoGLCoordinateElement);
}

SoAnimatedCoordinate3::SoAnimatedCoordinate3()
{
    SO_NODE_CONSTRUCTOR(SoAnimatedCoordinate3);
    SO_NODE_ADD_FIELD(keyPoints, (SbVec3f(0.0f, 0.0f, 0.0f)));
    SO_NODE_ADD_FIELD(keyTimes, (0.0f));
    SO_NODE_ADD_FIELD(cycleInterval, (0.0f));
    SO_NODE_ADD_FIELD(startTime, (SbTime::zero()));
    SO_NODE_ADD_FIELD(currentTime, (SbTime::zero()));
}

SoAnimatedCoordinate3::~SoAnimatedCoordinate3() {}

void SoAnimatedCoordinate3::GLRender(SoGLRenderAction* action)
{
    doAction(action);
}

void SoAnimatedCoordinate3::callback(SoCallbackAction* action)
{
    doAction(action);
}

void SoAnimatedCoordinate3::getBoundingBox(SoGetBoundingBoxAction* action)
{
    doAction(action);
}

void SoAnimatedCoordinate3::pick(SoPickAction* action)
{
    doAction(action);
}

void SoAnimatedCoordinate3::doAction(SoAction* action)
{
    SoState* state = action->getState();
    const int n = keyTimes.getNum();
    setSize = n > 0 ? keyPoints.getNum() / n : 0;
    points.resize(static_cast<size_t>(setSize));

    // Without key times or a whole key set there is nothing to blend: no points.
    if (setSize == 0) {
        if (!reportedKeys) {
            reportedKeys = true;
            warn("SoAnimatedCoordinate3::doAction",
                 "%d key points for %d key times: no key set, no points published",
                 keyPoints.getNum(), n);
        }
        SoCoordinateElement::set3(state, this, 0, points.data());
        return;
    }

    // Cycle fraction of the elapsed time, in double precision.
    const double interval = cycleInterval.getValue();
    if (!(interval > 0.0) && !reportedInterval) {
        reportedInterval = true;
        warn("SoAnimatedCoordinate3::doAction",
             "cycleInterval %g is not positive: the first key set is used", interval);
    }
    const double elapsed = currentTime.getValue().getValue() - startTime.getValue().getValue();
    const double u = cycleFraction(elapsed, interval);

    // Blend the key sets around the fraction.
    const KeyFrame frame = findKeyFrame(keyTimes.getValues(0), n, u);
    for (int j = 0; j < setSize; ++j)
        points[static_cast<size_t>(j)] = interpolatePoint(j, frame.index, frame.weight);

    SoCoordinateElement::set3(state, this, setSize, points.data());
}

SbVec3f SoAnimatedCoordinate3::interpolatePoint(int j, int k, float f) const
{
    const SbVec3f& a = keyPoints[k * setSize + j];
    if (f == 0.0f)
        return a;
    const SbVec3f& b = keyPoints[(k + 1) * setSize + j];
    return a + (b - a) * f;
}
