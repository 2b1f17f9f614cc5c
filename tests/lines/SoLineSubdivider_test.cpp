// The subdivider on polylines given in pixels (one unit is one pixel, two screen units): pieces
// by screen length, the carried parameterization, the modes and values that pass the set
// through, and lists it must not empty.
#include "CaptureStdout.h"
#include "ModifierScene.h"

#include "lines/SoLineSubdivider.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoIndexedLineSet.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace modifierScene;

namespace {

using Indices = std::vector<int32_t>;

SoLineSubdivider* subdivider(float length = 5.0f, int method = SoLineSubdivider::PIXEL_BASED)
{
    SoLineSubdivider* node = new SoLineSubdivider;
    node->subdivideLength = length;
    node->modifyMethod = method;
    return node;
}

std::vector<SbVec2f> xyOf(const LineSetSnapshot& s)
{
    std::vector<SbVec2f> points;
    for (int32_t i : s.indices)
        if (i >= 0)
            points.emplace_back(s.coords[size_t(i)][0], s.coords[size_t(i)][1]);
    return points;
}

} // namespace

TEST(SoLineSubdividerRender, PiecesAtLeastTheSpacingLong)
{
    const struct {
        const char* what;
        std::vector<std::vector<SbVec2f>> lines;
        std::vector<SbVec2f> out;
        Indices indices;
    } cases[] = {
        // 6 pixels are 12 screen units: two pieces of 6.
        {"12 units", {{{0, 0}, {6, 0}}}, {{0, 0}, {3, 0}, {6, 0}}, {0, 1, 2, -1}},
        // 3 units: one piece, the start and the end.
        {"3 units", {{{0, 0}, {1.5f, 0}}}, {{0, 0}, {1.5f, 0}}, {0, 1, -1}},
        {"19 units",
         {{{0, 0}, {0, 9.5f}}},
         {{0, 0}, {0, 3.1666667f}, {0, 6.3333335f}, {0, 9.5f}},
         {0, 1, 2, 3, -1}},
        {"two segments, two polylines",
         {{{0, 0}, {6, 0}, {6, 1}}, {{10, 10}, {10, 10}}},
         {{0, 0}, {3, 0}, {6, 0}, {6, 1}, {10, 10}, {10, 10}},
         {0, 1, 2, 3, -1, 4, 5, -1}},
    };
    for (const auto& c : cases) {
        const LineSetSnapshot seen = runNodes(polylines(c.lines), {subdivider()});
        EXPECT_EQ(seen.indices, c.indices) << c.what;
        const std::vector<SbVec2f> points = xyOf(seen);
        ASSERT_EQ(points.size(), c.out.size()) << c.what;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i][0], c.out[i][0], 1e-5) << c.what << " " << i;
            EXPECT_NEAR(points[i][1], c.out[i][1], 1e-5) << c.what << " " << i;
        }
    }
}

TEST(SoLineSubdividerRender, ParameterizationFollowsTheScreenDistance)
{
    // A zero-length segment first: its value is its start's, never 0 / 0.
    LineSetSnapshot input = polylines({{{0, 0}, {0, 0}, {10, 0}}, {{0, 20}, {0, 30}}});
    input.parameterization = {0, 0, 1, -1, 0.25f, 0.75f, -1};
    const LineSetSnapshot seen = runNodes(input, {subdivider()});
    EXPECT_EQ(seen.indices, (Indices{0, 1, 2, 3, 4, 5, -1, 6, 7, 8, 9, 10, -1}));
    const std::vector<float> want = {0,     0,      0.25f, 0.5f,   0.75f, 1, -1,
                                     0.25f, 0.375f, 0.5f,  0.625f, 0.75f, -1};
    ASSERT_EQ(seen.parameterization.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(std::isfinite(seen.parameterization[i])) << i;
        EXPECT_NEAR(seen.parameterization[i], want[i], 1e-6) << i;
    }
    // A parameterization shorter than the index list is not carried: it stays as it was.
    input.parameterization.resize(3);
    EXPECT_EQ(runNodes(input, {subdivider()}).parameterization, input.parameterization);
}

TEST(SoLineSubdividerRender, PassesThroughWhatItDoesNotCompute)
{
    const LineSetSnapshot input = polylines({{{0, 0}, {40, 0}, {40, 40}}});
    const struct {
        const char* what;
        int method;
        float length;
        std::string printed;
    } cases[] = {
        {"SCREEN_BASED", SoLineSubdivider::SCREEN_BASED, 5, ""},
        {"OBJECT_BASED", SoLineSubdivider::OBJECT_BASED, 5, ""},
        {"length 0", SoLineSubdivider::PIXEL_BASED, 0,
         "SoLineSubdivider::doAction: subdivideLength 0 is not positive: the line set passes "
         "unchanged\n"},
        {"length -1", SoLineSubdivider::PIXEL_BASED, -1,
         "SoLineSubdivider::doAction: subdivideLength -1 is not positive: the line set passes "
         "unchanged\n"},
    };
    for (const auto& c : cases) {
        CaptureStdout capture;
        const LineSetSnapshot seen = runNodes(input, {subdivider(c.length, c.method)});
        EXPECT_EQ(capture.stop(), c.printed) << c.what;
        EXPECT_EQ(seen.coords, input.coords) << c.what;
        EXPECT_EQ(seen.indices, input.indices) << c.what;
    }
    // The same node after a PIXEL_BASED traversal does not publish that stale result.
    SoLineSubdivider* node = subdivider();
    node->ref();
    EXPECT_GT(runNodes(input, {node}).coords.size(), input.coords.size());
    node->modifyMethod = SoLineSubdivider::OBJECT_BASED;
    EXPECT_EQ(runNodes(input, {node}).coords, input.coords);
    node->unref();
    // A tiny spacing is capped at 1000 pieces a segment.
    EXPECT_EQ(runNodes(input, {subdivider(1e-6f)}).coords.size(), 2001u);
}

TEST(SoLineSubdividerRender, NeverPublishesAnEmptyCoordinateArray)
{
    // An empty index list over full coordinates (as a line eraser leaves it), then an ordinary
    // line set that draws from the coordinates in a callback traversal.
    LineSetSnapshot erased = polylines({{{0, 0}, {40, 0}}});
    erased.indices.clear();
    for (const Indices& indices : {Indices{}, Indices{0, 1}, Indices{5, 6, -1}}) {
        erased.indices = indices;
        CaptureStdout quiet;
        const LineSetSnapshot seen = runNodes(erased, {subdivider()});
        quiet.stop();
        EXPECT_EQ(seen.coords, erased.coords);
        SoSeparator* root = new SoSeparator;
        root->ref();
        root->addChild(pixelCamera());
        root->addChild(newLineSetSource(&erased));
        root->addChild(subdivider());
        SoIndexedLineSet* lines = new SoIndexedLineSet;
        lines->coordIndex.setValues(0, 3, std::vector<int32_t>{0, 1, -1}.data());
        root->addChild(lines);
        int segments = 0;
        SoCallbackAction callback(SbViewportRegion(windowSize, windowSize));
        callback.addLineSegmentCallback(
            SoIndexedLineSet::getClassTypeId(),
            [](void* count, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*) {
                ++*static_cast<int*>(count);
            },
            &segments);
        CaptureStdout quietToo;
        callback.apply(root);
        quietToo.stop();
        root->unref();
        EXPECT_EQ(segments, 1) << indices.size();
    }
    // Entries outside the coordinates go with their segments; a one-vertex polyline stays.
    LineSetSnapshot bad = polylines({{{0, 0}, {6, 0}}, {{1, 1}}});
    bad.indices = {0, 1, 9, -1, 2, -1};
    CaptureStdout capture;
    const LineSetSnapshot seen = runNodes(bad, {subdivider()});
    EXPECT_EQ(capture.stop(), "SoLineSubdivider::doAction: 1 index outside the 3 coordinates "
                              "dropped with its segments\n");
    EXPECT_EQ(seen.indices, (Indices{0, 1, 2, -1, 3, -1}));
}
