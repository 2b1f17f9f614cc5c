// Screen directions per line vertex on polylines given in pixels (one unit is one pixel, two
// screen units), the mended cases that would give (0, 0), alignment with bad lists, and the
// ribbons the plain line shape draws across them.
#include "CaptureStdout.h"
#include "ModifierScene.h"

#include "lines/SoLineBezifier.h"
#include "lines/SoLineCoordinateOrientation.h"
#include "lines/SoLineShape.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoRayPickAction.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace modifierScene;

namespace {

using Directions = std::vector<SbVec2f>;

const float s2 = float(M_SQRT1_2);

void expectDirections(const Directions& seen, const Directions& want, const std::string& what)
{
    ASSERT_EQ(seen.size(), want.size()) << what;
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(seen[k][0], want[k][0], 1e-5) << what << " vertex " << k;
        EXPECT_NEAR(seen[k][1], want[k][1], 1e-5) << what << " vertex " << k;
    }
}

} // namespace

TEST(SoLineCoordinateOrientationRender, DirectionsAlongEachPolyline)
{
    const struct {
        const char* what;
        std::vector<std::vector<SbVec2f>> lines;
        Directions want;
    } cases[] = {
        // Ten pixels are 20 screen units: raw ends, unit sum inside.
        {"straight", {{{0, 0}, {10, 0}, {20, 0}}}, {{20, 0}, {2, 0}, {20, 0}}},
        {"right angle", {{{0, 0}, {10, 0}, {10, 5}}}, {{20, 0}, {1, 1}, {0, 10}}},
        {"two polylines",
         {{{0, 0}, {0, 10}}, {{5, 5}, {8, 9}}},
         {{0, 20}, {0, 20}, {6, 8}, {6, 8}}},
        // Mended: a repeated vertex takes the nearest non-zero difference on its side.
        {"repeated end", {{{0, 0}, {10, 0}, {10, 0}}}, {{20, 0}, {1, 0}, {20, 0}}},
        {"repeated start", {{{0, 0}, {0, 0}, {10, 10}}}, {{20, 20}, {s2, s2}, {20, 20}}},
        {"repeated inside",
         {{{0, 0}, {10, 0}, {10, 0}, {10, 10}}},
         {{20, 0}, {1, 1}, {1, 1}, {0, 20}}},
        // A hairpin: the incoming side.
        {"hairpin", {{{0, 0}, {10, 0}, {3, 0}}}, {{20, 0}, {1, 0}, {-14, 0}}},
        {"all the same", {{{4, 4}, {4, 4}, {4, 4}}}, {{0, 1}, {0, 1}, {0, 1}}},
        {"one vertex", {{{0, 0}, {10, 0}}, {{5, 5}}}, {{20, 0}, {20, 0}, {0, 1}}},
    };
    for (const auto& c : cases) {
        const LineSetSnapshot seen =
            runNodes(polylines(c.lines), {new SoLineCoordinateOrientation});
        expectDirections(seen.orientation, c.want, c.what);
        EXPECT_EQ(seen.indices, polylines(c.lines).indices) << c.what; // the set is not changed
    }
}

TEST(SoLineCoordinateOrientationRender, StaysAlignedWithBadLists)
{
    const struct {
        const char* what;
        std::vector<int32_t> indices;
        std::string printed;
        Directions want;
    } cases[] = {
        // An entry outside the coordinates is never read and splits its polyline.
        {"outside",
         {0, 1, 9, 2, 3, -1},
         "SoLineCoordinateOrientation::doAction: 1 index outside the 4 coordinates: direction "
         "(0, 1), polyline split there\n",
         {{20, 0}, {20, 0}, {0, 1}, {0, 20}, {0, 20}}},
        {"empty polylines",
         {-1, 0, 1, -1, -1, 2, 3, -1},
         "processing strip 0->-1\nprocessing strip 4->3\n",
         {{20, 0}, {20, 0}, {0, 20}, {0, 20}}},
        {"unended", {0, 1, 2}, "", {{20, 0}, {1, 1}, {0, 20}}},
    };
    LineSetSnapshot input;
    input.coords = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 20, 0}};
    for (const auto& c : cases) {
        input.indices = c.indices;
        CaptureStdout capture;
        const LineSetSnapshot seen = runNodes(input, {new SoLineCoordinateOrientation});
        EXPECT_EQ(capture.stop(), c.printed) << c.what;
        expectDirections(seen.orientation, c.want, c.what);
    }
    // Too little: the default single direction stays.
    input.indices = {0};
    const LineSetSnapshot little = runNodes(input, {new SoLineCoordinateOrientation});
    expectDirections(little.orientation, {{0, 1}}, "one entry");
}

TEST(SoLineCoordinateOrientationRender, NoZeroDirectionAfterABezierFit)
{
    const LineSetSnapshot input = polylines({{{-40, 0}, {0, 0}, {40, 0}}, {{0, 20}, {30, 50}}});
    SoLineBezifier* fit = new SoLineBezifier;
    fit->modifyMethod = SoLineBezifier::OBJECT_BASED;
    fit->segments = 4;
    const LineSetSnapshot seen = runNodes(input, {fit, new SoLineCoordinateOrientation});
    ASSERT_EQ(seen.orientation.size(), 9u + 5u);
    for (size_t k = 0; k < seen.orientation.size(); ++k) {
        const SbVec2f d = seen.orientation[k];
        EXPECT_GT(d.length(), 0.5f) << k;
        // Along the line, never against it.
        EXPECT_GT(d.dot(k < 9 ? SbVec2f(1, 0) : SbVec2f(1, 1)), 0.0f) << k;
    }
}

TEST(SoLineCoordinateOrientationRender, RibbonsKeepTheirWidthAtPolylineEnds)
{
    // A Bezier fit, the orientation and 6-unit ribbons (6 pixels wide) across it.
    LineSetSnapshot input = polylines({{{-60, 0}, {0, 0}, {60, 0}}});
    input.thickness.assign(9, 6.0f); // one per output vertex of the fit
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(pixelCamera());
    root->addChild(newLineSetSource(&input));
    SoLineBezifier* fit = new SoLineBezifier;
    fit->modifyMethod = SoLineBezifier::OBJECT_BASED;
    fit->segments = 4;
    root->addChild(fit);
    root->addChild(new SoLineCoordinateOrientation);
    root->addChild(new SoLineShape);
    const RenderResult picture =
        renderScene(root, windowSize, windowSize, nullptr, SbColor(0, 0, 0), 2);
    root->unref();
    ASSERT_EQ(picture.width, windowSize);
    auto inkInColumn = [&](int x) {
        int n = 0;
        for (int y = 0; y < windowSize; ++y)
            n += picture.color(x, y)[0] > 0.3f;
        return n;
    };
    // Columns at x = -59.5, -30.5, 0.5, 30.5 and 59.5 pixels: full width everywhere, the ends
    // included (a direction of (0, 0) there narrows the ribbon to nothing).
    for (const int x : {-60, -31, 0, 30, 59})
        EXPECT_EQ(inkInColumn(windowSize / 2 + x), 6) << x;
    EXPECT_EQ(inkInColumn(windowSize / 2 + 61), 0);
}

TEST(SoLineCoordinateOrientationRender, CallbacksSeeTheSameAndPickingDoesNothing)
{
    const LineSetSnapshot input = polylines({{{0, 0}, {10, 0}, {10, 5}}});
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(pixelCamera());
    root->addChild(newLineSetSource(&input));
    root->addChild(new SoLineCoordinateOrientation);
    LineSetSnapshot seen, viaCallback;
    viaCallback.recordCallbacks = true;
    root->addChild(newLineSetProbe(&seen));
    renderScene(root, windowSize, windowSize);
    root->replaceChild(root->getNumChildren() - 1, newLineSetProbe(&viaCallback));
    SoCallbackAction callback(SbViewportRegion(windowSize, windowSize));
    callback.apply(root);
    SoRayPickAction pick(SbViewportRegion(windowSize, windowSize));
    pick.setPoint(SbVec2s(windowSize / 2, windowSize / 2));
    pick.apply(root);
    EXPECT_EQ(pick.getPickedPointList().getLength(), 0);
    root->unref();
    expectDirections(seen.orientation, {{20, 0}, {1, 1}, {0, 10}}, "render");
    expectDirections(viaCallback.orientation, seen.orientation, "callback");
}
