// The purifier's four criteria on polylines given in pixels, under a camera that maps one unit to
// one pixel (two screen units).
#include "CaptureStdout.h"
#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "RenderHarness.h"

#include "lines/SoLinePurifier.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/lists/SoFieldList.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const int windowSize = 128;

// Looks down -z at the origin; one unit is one pixel of the 128 x 128 window.
SoOrthographicCamera* pixelCamera()
{
    SoOrthographicCamera* camera = new SoOrthographicCamera;
    camera->position = SbVec3f(0, 0, 10);
    camera->height = float(windowSize);
    camera->nearDistance = 1;
    camera->farDistance = 20;
    return camera;
}

// Polylines of pixel positions, each vertex its own coordinate in order.
LineSetSnapshot polylines(const std::vector<std::vector<SbVec2f>>& lines, bool withParameters = false)
{
    LineSetSnapshot set;
    for (const auto& line : lines) {
        for (size_t i = 0; i < line.size(); ++i) {
            set.indices.push_back(int32_t(set.coords.size()));
            set.coords.emplace_back(line[i][0], line[i][1], 0.0f);
            if (withParameters)
                set.parameterization.push_back(line.size() > 1 ? float(i) / (line.size() - 1) : 0);
        }
        set.indices.push_back(-1);
        if (withParameters)
            set.parameterization.push_back(-1.0f);
    }
    return set;
}

struct Purified {
    LineSetSnapshot seen;
    float threshold = 0; // the field after the traversal
};

// Camera, source, one purifier of the given method and a probe; one frame.
Purified purify(const LineSetSnapshot& input, int method, float threshold = -1.0f,
           bool active = true)
{
    Purified run;
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(pixelCamera());
    root->addChild(newLineSetSource(&input));
    SoLinePurifier* purifier = new SoLinePurifier;
    purifier->purifyMethod = method;
    purifier->threshold = threshold;
    purifier->active = active;
    root->addChild(purifier);
    root->addChild(newLineSetProbe(&run.seen));
    renderScene(root, windowSize, windowSize);
    run.threshold = purifier->threshold.getValue();
    root->unref();
    EXPECT_EQ(run.seen.traversals, 1);
    return run;
}

std::vector<SbVec2f> xs(const std::vector<float>& x, float y = 0)
{
    std::vector<SbVec2f> line;
    for (float v : x)
        line.emplace_back(v, y);
    return line;
}

// The output coordinate of a vertex, in pixels.
SbVec2f at(const LineSetSnapshot& s, int32_t index)
{
    return SbVec2f(s.coords[index][0], s.coords[index][1]);
}

using Indices = std::vector<int32_t>;

} // namespace

TEST(SoLinePurifierRender, ShortSegmentsChangeIndicesOnly)
{
    const LineSetSnapshot input =
        polylines({xs({0, 5, 6, 11}), xs({0, 11}, 22), xs({30, 31}, 30), xs({0, 5, 5.5f}, 40)});
    const Purified run = purify(input, SoLinePurifier::ELIMINATE_SHORT_SEGMENTS);
    EXPECT_FLOAT_EQ(run.threshold, 5.0f);
    // A 2-unit step inside a straight line loses its end vertex, a lone short segment goes, and
    // a short last segment after a kept one ends the line at the anchor.
    EXPECT_EQ(run.seen.indices, (Indices{0, 1, 3, -1, 4, 5, -1, 8, 9, -1}));
    EXPECT_EQ(run.seen.coords, input.coords);
}

TEST(SoLinePurifierRender, ZigZagsBecomeMidpoints)
{
    const struct {
        std::vector<SbVec2f> line;
        Indices out;              // into the copied coordinates, new ones after them
        std::vector<SbVec2f> mid; // the new coordinates
    } cases[] = {
        {{{0, 0}, {20, 0}, {10, 4}, {30, 4}}, {0, 4, 3, -1}, {{15, 2}}},
        {{{0, 0}, {20, 0}, {10, 4}, {30, 4}, {20, 8}, {40, 8}}, {0, 6, 7, 5, -1}, {{15, 2}, {25, 6}}},
        // A zig-zag right after one collapses into the same new vertex.
        {{{0, 0}, {40, 0}, {30, 2}, {33, 6}, {36, 0}}, {0, 5, 4, -1}, {{34, 3.5f}}},
        {{{0, 0}, {20, 0}, {10, 4}}, {0, 1, 2, -1}, {}},                 // three vertices: kept
        {{{0, 0}, {20, 0}, {20, 20}, {40, 20}}, {0, 1, 2, 3, -1}, {}}, // right angles: kept
    };
    for (const auto& c : cases) {
        const LineSetSnapshot input = polylines({c.line});
        const Purified run = purify(input, SoLinePurifier::ELIMINATE_ZIG_ZAGS);
        EXPECT_FLOAT_EQ(run.threshold, 90.0f);
        EXPECT_EQ(run.seen.indices, c.out);
        ASSERT_EQ(run.seen.coords.size(), c.line.size() + c.mid.size());
        for (size_t i = 0; i < c.line.size(); ++i)
            EXPECT_EQ(run.seen.coords[i], input.coords[i]);
        for (size_t i = 0; i < c.mid.size(); ++i) {
            EXPECT_NEAR(at(run.seen, int32_t(c.line.size() + i))[0], c.mid[i][0], 1e-5);
            EXPECT_NEAR(at(run.seen, int32_t(c.line.size() + i))[1], c.mid[i][1], 1e-5);
        }
    }
}

TEST(SoLinePurifierRender, SharpAnglesSplitAtTheCorner)
{
    const struct {
        std::vector<std::vector<SbVec2f>> lines;
        float threshold;
        Indices out;
    } cases[] = {
        {{{{0, 0}, {20, 0}, {2, 3}}}, -1, {0, 1, -1, 1, 2, -1}},
        {{{{0, 0}, {20, 0}, {20, 20}, {0, 21}}}, -1, {0, 1, 2, 3, -1}}, // right angles stay
        {{{{0, 0}, {20, 0}, {20, 20}, {0, 21}}}, 100, {0, 1, -1, 1, 2, -1, 2, 3, -1}},
        {{{{0, 0}, {20, 0}}, {{5, 5}}}, -1, {0, 1, -1}}, // one vertex: dropped
    };
    for (const auto& c : cases) {
        const LineSetSnapshot input = polylines(c.lines);
        const Purified run = purify(input, SoLinePurifier::ELIMINATE_SHARP_ANGLES, c.threshold);
        EXPECT_FLOAT_EQ(run.threshold, c.threshold < 0 ? 45.0f : c.threshold);
        EXPECT_EQ(run.seen.indices, c.out);
        EXPECT_EQ(run.seen.coords, input.coords);
    }
}

TEST(SoLinePurifierRender, SubpixelLengthsKeepNewCoordinates)
{
    const LineSetSnapshot input = polylines({xs({0, 0.5f, 2.5f, 2.75f, 5}),
                                             {{10, 10}, {10.4f, 10}, {10.2f, 10.3f}},
                                             xs({0, 3, 3.5f}, 20)});
    const Purified run = purify(input, SoLinePurifier::ELIMINATE_SUBPIXEL_LENGTHS);
    EXPECT_FLOAT_EQ(run.threshold, 2.0f);
    // The second polyline stays within a pixel of its first vertex and disappears; the third ends
    // at its own last vertex, not at the pending one.
    EXPECT_EQ(run.seen.indices, (Indices{0, 1, 2, -1, 3, 4, -1}));
    const std::vector<SbVec3f> kept = {SbVec3f(0, 0, 0), SbVec3f(2.5f, 0, 0), SbVec3f(5, 0, 0),
                                       SbVec3f(0, 20, 0), SbVec3f(3.5f, 20, 0)};
    EXPECT_EQ(run.seen.coords, kept);
}

TEST(SoLinePurifierRender, ThresholdDefaultsAreWrittenAtTheFirstTraversal)
{
    const float defaults[] = {2.0f, 90.0f, 45.0f, 5.0f};
    const LineSetSnapshot input = polylines({xs({0, 10, 20})});
    for (int method = 0; method < 4; ++method) {
        SoLinePurifier* node = new SoLinePurifier;
        node->ref();
        EXPECT_FLOAT_EQ(node->threshold.getValue(), -1.0f);
        node->unref();
        EXPECT_FLOAT_EQ(purify(input, method).threshold, defaults[method]) << method;
        EXPECT_FLOAT_EQ(purify(input, method, 7.5f).threshold, 7.5f) << method;
    }
    // An unknown method does nothing, not even the default.
    const Purified unknown = purify(input, 7);
    EXPECT_FLOAT_EQ(unknown.threshold, -1.0f);
    EXPECT_EQ(unknown.seen.indices, input.indices);
}

TEST(SoLinePurifierRender, ParameterizationFollowsEveryOutputPolyline)
{
    const LineSetSnapshot input =
        polylines({xs({0, 5, 6, 11}), {{0, 0}, {20, 0}, {10, 4}, {30, 4}, {20, 8}, {40, 8}},
                   {{0, 0}, {20, 0}, {2, 3}}, xs({0, 0.5f, 2.5f, 2.75f, 5}, 30), {{7, 7}},
                   // Coincident points: no direction, no zig-zag, no NaN.
                   {{9, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}}},
                  true);
    for (int method = 0; method < 4; ++method) {
        // The defaults, and an angle beyond 90 degrees or a length below a pixel.
        const bool angle = method == SoLinePurifier::ELIMINATE_ZIG_ZAGS ||
                           method == SoLinePurifier::ELIMINATE_SHARP_ANGLES;
        for (float threshold : {-1.0f, angle ? 120.0f : 0.5f}) {
            const Purified run = purify(input, method, threshold);
            const LineSetSnapshot& s = run.seen;
            ASSERT_FALSE(s.indices.empty()) << method << " " << threshold;
            ASSERT_EQ(s.parameterization.size(), s.indices.size()) << method;
            for (size_t i = 0; i < s.indices.size(); ++i) {
                if (s.indices[i] == -1) {
                    EXPECT_EQ(s.parameterization[i], -1.0f) << method << " at " << i;
                } else {
                    EXPECT_TRUE(std::isfinite(s.parameterization[i])) << method << " at " << i;
                    EXPECT_GE(s.parameterization[i], 0.0f);
                    EXPECT_LE(s.parameterization[i], 1.0f);
                    ASSERT_LT(size_t(s.indices[i]), s.coords.size());
                }
            }
            EXPECT_EQ(s.indices.back(), -1);
        }
    }
    // The zig-zag midpoint lies where its distance from A falls along A .. D.
    const LineSetSnapshot zig = polylines({{{0, 0}, {20, 0}, {10, 4}, {30, 4}}}, true);
    const Purified run = purify(zig, SoLinePurifier::ELIMINATE_ZIG_ZAGS);
    ASSERT_EQ(run.seen.parameterization.size(), 4u);
    const double along = 20 + std::hypot(10, 4) + 20;
    EXPECT_NEAR(run.seen.parameterization[1], std::hypot(15, 2) / along, 1e-5);
    // Coincident points with wide thresholds stay as they were.
    const LineSetSnapshot still = polylines({{{9, 9}, {9, 9}, {9, 9}, {9, 9}}});
    EXPECT_EQ(purify(still, SoLinePurifier::ELIMINATE_ZIG_ZAGS, 120).seen.indices,
              (Indices{0, 1, 2, 3, -1}));
    EXPECT_EQ(purify(polylines({xs({0, 10, 10, 20})}), SoLinePurifier::ELIMINATE_SHARP_ANGLES, 170)
                  .seen.indices,
              (Indices{0, 1, 2, 3, -1}));
}

TEST(SoLinePurifierRender, InactiveOrTooLittlePassesUnchanged)
{
    const LineSetSnapshot input = polylines({{{0, 0}, {20, 0}, {2, 3}}}, true);
    for (int method = 0; method < 4; ++method) {
        const Purified off = purify(input, method, -1, false);
        EXPECT_EQ(off.seen.indices, input.indices);
        EXPECT_EQ(off.seen.coords, input.coords);
        EXPECT_EQ(off.seen.parameterization, input.parameterization);
        EXPECT_FLOAT_EQ(off.threshold, -1.0f);
    }
    LineSetSnapshot tiny;
    tiny.coords = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0)};
    tiny.indices = {0, 1};
    EXPECT_EQ(purify(tiny, SoLinePurifier::ELIMINATE_SHARP_ANGLES).seen.indices, tiny.indices);
    LineSetSnapshot oneCoordinate;
    oneCoordinate.coords = {SbVec3f(0, 0, 0)};
    oneCoordinate.indices = {0, 0, 0, -1};
    const Purified one = purify(oneCoordinate, SoLinePurifier::ELIMINATE_SUBPIXEL_LENGTHS);
    EXPECT_EQ(one.seen.indices, oneCoordinate.indices);
    EXPECT_EQ(one.seen.coords, oneCoordinate.coords);
}

TEST(SoLinePurifierRender, BadIndicesAreDroppedAndCallbacksSeeTheSame)
{
    LineSetSnapshot input = polylines({xs({0, 5, 6, 11}), xs({0, 11}, 22)}, true);
    input.indices[2] = 40; // outside the six coordinates
    CaptureStdout capture;
    const Purified run = purify(input, SoLinePurifier::ELIMINATE_SHORT_SEGMENTS);
    EXPECT_EQ(capture.stop(), "SoLinePurifier::doAction: 1 index outside the 6 coordinates "
                              "dropped with its segments\n");
    EXPECT_EQ(run.seen.indices, (Indices{0, 1, -1, 4, 5, -1}));
    EXPECT_EQ(run.seen.parameterization.size(), run.seen.indices.size());
    // A parameterization shorter than the index list is not read: it is left as it was.
    LineSetSnapshot shortParameters = polylines({xs({0, 10, 20})}, true);
    shortParameters.parameterization.resize(2);
    const Purified left = purify(shortParameters, SoLinePurifier::ELIMINATE_SHARP_ANGLES);
    EXPECT_EQ(left.seen.indices, shortParameters.indices);
    EXPECT_EQ(left.seen.parameterization, shortParameters.parameterization);

    // A callback traversal of a scene read from text gives what the render traversal gave.
    SoSeparator* root = readScene("#Inventor V2.1 ascii\nSeparator {\n"
                                  " OrthographicCamera { position 0 0 10 height 128 }\n"
                                  " Coordinate3 { point [ 0 0 0, 20 0 0, 2 3 0 ] }\n"
                                  " SoLinePurifier { purifyMethod ELIMINATE_SHARP_ANGLES }\n}\n");
    ASSERT_NE(root, nullptr);
    LineSetSnapshot from;
    from.indices = {0, 1, 2, -1};
    root->insertChild(newLineSetSource(&from), 2);
    LineSetSnapshot seen, viaCallback;
    viaCallback.recordCallbacks = true;
    root->addChild(newLineSetProbe(&seen));
    renderScene(root, windowSize, windowSize);
    root->replaceChild(root->getNumChildren() - 1, newLineSetProbe(&viaCallback));
    SoCallbackAction callback(SbViewportRegion(windowSize, windowSize));
    callback.apply(root);
    root->unref();
    EXPECT_EQ(seen.indices, (Indices{0, 1, -1, 1, 2, -1}));
    EXPECT_EQ(viaCallback.indices, seen.indices);
}

TEST(SoLinePurifier, FieldsInOrderWithTheirDefaults)
{
    SoLinePurifier* node = new SoLinePurifier;
    node->ref();
    SoFieldList fields;
    node->getFields(fields);
    std::vector<std::string> names;
    for (int i = 0; i < fields.getLength(); ++i) {
        SbName name;
        node->getFieldName(fields[i], name);
        names.push_back(name.getString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"modifyMethod", "threshold", "purifyMethod",
                                               "active"}));
    EXPECT_EQ(node->modifyMethod.getValue(), SoLinePurifier::PIXEL_BASED);
    EXPECT_EQ(node->purifyMethod.getValue(), SoLinePurifier::ELIMINATE_ZIG_ZAGS);
    EXPECT_TRUE(node->active.getValue());
    EXPECT_EQ(SoLinePurifier::getClassTypeId().getParent(), SoNode::getClassTypeId());
    node->unref();
}
