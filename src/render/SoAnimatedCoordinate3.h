#pragma once
// A coordinate node whose points move between key point sets over a repeating cycle.
//
// keyPoints holds n sets of m points (n = number of keyTimes, m = keyPoints / n), set k at
// entries k * m .. k * m + m - 1.  At every traversal the node finds the cycle fraction of
// currentTime - startTime, blends the two key sets around it and makes the m blended points the
// current coordinates (for GL render, callback, bounding box and pick).  currentTime is an
// ordinary time field: a scene file connects it to the real-time field or a time manager.
#include <Inventor/SbVec3f.h>
#include <Inventor/fields/SoMFFloat.h>
#include <Inventor/fields/SoMFVec3f.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFTime.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

#include <vector>

class SoAnimatedCoordinate3 : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(SoAnimatedCoordinate3);

public:
    static void initClass();
    SoAnimatedCoordinate3();

    SoMFVec3f keyPoints;     // n key sets of m points each
    SoMFFloat keyTimes;      // n ascending key times, fractions of the cycle
    SoSFFloat cycleInterval; // cycle length in seconds
    SoSFTime startTime;
    SoSFTime currentTime;

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;
    void getBoundingBox(SoGetBoundingBoxAction* action) override;
    void pick(SoPickAction* action) override;

protected:
    ~SoAnimatedCoordinate3() override;

    // Point j of key set k blended towards set k + 1 by f, with the set size of the current
    // traversal.
    SbVec3f interpolatePoint(int j, int k, float f) const;

private:
    // Points per key set (m) of the current traversal.
    int setSize = 0;
    // The blended points of the current key sets: exactly m entries.
    std::vector<SbVec3f> points;
    // Each kind of unusable input is reported once per node.
    bool reportedInterval = false;
    bool reportedKeys = false;
};
