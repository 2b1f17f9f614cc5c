// The time manager carries a time for connections and takes no part in traversals.
#include "RenderHarness.h"

#include "render/SoAnimatedCoordinate3.h"
#include "render/SoPositionInterpolator.h"
#include "render/SoTimeManager.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTranslation.h>

#include <gtest/gtest.h>

// Reads a scene in which one time manager's time field drives two things through file connections:
// the currentTime of an animated coordinate node used by a point set, and the time input of a
// position interpolator whose vector output feeds a translation. It then sets the time twice and
// checks both outputs against the fraction of the current cycle. The point is read back through a
// bounding box traversal, and the translation by reading its field.
TEST(SoTimeManager, DrivesConnectedNodesAndEnginesFromASceneFile)
{
    SoSeparator* root = readScene("#Inventor V2.1 ascii\n"
                                  "DEF T SoTimeManager { time 5 }\n"
                                  "DEF A SoAnimatedCoordinate3 {\n"
                                  "  keyPoints [ 0 0 0, 10 0 0 ] keyTimes [ 0, 1 ]\n"
                                  "  cycleInterval 2 currentTime 0 = USE T.time\n"
                                  "}\n"
                                  "PointSet {}\n"
                                  "DEF M Translation {\n"
                                  "  translation 0 0 0 = SoPositionInterpolator {\n"
                                  "    time 0 = USE T.time cycleInterval 4\n"
                                  "    key [ 0, 1 ] keyValue [ 0 0 0, 0 8 0 ]\n"
                                  "  } . vector\n"
                                  "}\n");
    ASSERT_NE(root, nullptr);
    auto* manager = static_cast<SoTimeManager*>(SoNode::getByName("T"));
    auto* move = static_cast<SoTranslation*>(SoNode::getByName("M"));
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(manager->isOfType(SoTimeManager::getClassTypeId()));

    // A connection read from a file passes values on from the next change of its source (as
    // the real-time field changes every frame).
    manager->time.setValue(SbTime(5.0));
    const SbViewportRegion viewport(100, 100);
    // A new bounding box action runs on each call, so every reading traverses the scene after the
    // latest time change, and the minimum x is the point's interpolated x.
    auto pointX = [&]() {
        SoGetBoundingBoxAction box(viewport);
        box.apply(root);
        return box.getBoundingBox().getMin()[0];
    };
    // 5 s over a cycle of 2 s is 2.5 cycles, so the fraction is 0.5, halfway from x 0 to 10; over
    // a cycle of 4 s it is 1.25 cycles, so 0.25 of the way to y 8 gives 2.
    EXPECT_NEAR(pointX(), 5.0f, 1e-5); // u = 0.5
    EXPECT_NEAR(move->translation.getValue()[1], 2.0f, 1e-5); // u = 0.25

    // 4.5 / 2 = 2.25 gives x = 0.25 * 10 = 2.5, and 4.5 / 4 = 1.125 gives y = 0.125 * 8 = 1.
    manager->time.setValue(SbTime(4.5)); // u = 0.25, and 0.125
    EXPECT_NEAR(pointX(), 2.5f, 1e-5);
    EXPECT_NEAR(move->translation.getValue()[1], 1.0f, 1e-5);
    root->unref();
}
