// The Bezier fit on polylines given in pixels (one unit is one pixel, two screen units): samples
// against the curve of the expected control points, interval counts by mode, rings, the carried
// parameterization, and bad input.
#include "CaptureStdout.h"
#include "ModifierScene.h"

#include "lines/SoLineBezifier.h"
#include "lines/SoLineShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace modifierScene;

namespace {

using Indices = std::vector<int32_t>;

SoLineBezifier* bezifier(int method, int segments = 8, float fitness = 0.25f)
{
    SoLineBezifier* node = new SoLineBezifier;
    node->modifyMethod = method;
    node->segments = segments;
    node->fitness = fitness;
    return node;
}

// The cubic of the four control points at t, in Bernstein form and double precision.
SbVec2f bezier(const SbVec2f& p0, const SbVec2f& c1, const SbVec2f& c2, const SbVec2f& p1, double t)
{
    const double s = 1 - t;
    const double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
    return SbVec2f(float(b0 * p0[0] + b1 * c1[0] + b2 * c2[0] + b3 * p1[0]),
                   float(b0 * p0[1] + b1 * c1[1] + b2 * c2[1] + b3 * p1[1]));
}

SbVec2f xy(const SbVec3f& p)
{
    return SbVec2f(p[0], p[1]);
}

// The output vertices in order (one polyline), as points.
std::vector<SbVec2f> samples(const LineSetSnapshot& s)
{
    std::vector<SbVec2f> points;
    for (int32_t i : s.indices)
        if (i >= 0)
            points.push_back(xy(s.coords[size_t(i)]));
    return points;
}

// A ring of n vertices on a circle of the radius, listed as the concatenator writes one: every
// vertex once, then the first again.
LineSetSnapshot ring(int n, float radius)
{
    LineSetSnapshot set;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        set.coords.emplace_back(float(radius * std::cos(a)), float(radius * std::sin(a)), 0.0f);
        set.indices.push_back(i);
    }
    set.indices.push_back(0);
    set.indices.push_back(-1);
    return set;
}

// The turning angle in degrees at sample j of a closed sample list (first point = last point),
// between the piece that ends at j and the one that starts there; at 0 across the closure.
double turnAt(const std::vector<SbVec2f>& q, size_t j)
{
    const size_t m = q.size() - 1; // pieces
    const SbVec2f in = q[j == 0 ? m : j] - q[j == 0 ? m - 1 : j - 1];
    const SbVec2f out = q[j + 1] - q[j];
    const double c = in.dot(out) / (in.length() * out.length());
    return std::acos(std::min(1.0, c)) * 180 / M_PI;
}

} // namespace

TEST(SoLineBezifierRender, ObjectBasedSamplesFollowTheControlPoints)
{
    const struct {
        const char* what;
        std::vector<SbVec2f> line;
        // Per segment: C1 and C2.
        std::vector<std::pair<SbVec2f, SbVec2f>> controls;
    } cases[] = {
        {"one segment", {{0, 0}, {40, 0}}, {{{10, 0}, {30, 0}}}},
        {"straight, equally spaced",
         {{0, 0}, {10, 0}, {20, 0}},
         {{{2.5f, 0}, {7.5f, 0}}, {{12.5f, 0}, {17.5f, 0}}}},
        {"a turn",
         {{0, 0}, {40, 0}, {40, 40}},
         {{{10, 0}, {32.928932f, -7.071068f}}, {{47.071068f, 7.071068f}, {40, 30}}}},
    };
    for (const auto& c : cases) {
        const LineSetSnapshot seen =
            runNodes(polylines({c.line}), {bezifier(SoLineBezifier::OBJECT_BASED, 4)});
        // A shared vertex is written once: 4 intervals per segment, one start.
        const size_t expected = 4 * c.controls.size() + 1;
        ASSERT_EQ(seen.coords.size(), expected) << c.what;
        Indices indices;
        for (size_t i = 0; i < expected; ++i)
            indices.push_back(int32_t(i));
        indices.push_back(-1);
        EXPECT_EQ(seen.indices, indices) << c.what;
        const std::vector<SbVec2f> q = samples(seen);
        for (size_t s = 0; s < c.controls.size(); ++s)
            for (int k = 0; k <= 4; ++k) {
                const SbVec2f want = bezier(c.line[s], c.controls[s].first, c.controls[s].second,
                                            c.line[s + 1], k / 4.0);
                EXPECT_NEAR(q[4 * s + k][0], want[0], 1e-4)
                    << c.what << " segment " << s << " k " << k;
                EXPECT_NEAR(q[4 * s + k][1], want[1], 1e-4)
                    << c.what << " segment " << s << " k " << k;
            }
        // The polyline's vertices are met exactly.
        for (size_t v = 0; v < c.line.size(); ++v)
            EXPECT_EQ(q[4 * v], c.line[v]) << c.what << " vertex " << v;
    }
    // The first case by its numbers.
    const LineSetSnapshot one =
        runNodes(polylines({{{0, 0}, {40, 0}}}), {bezifier(SoLineBezifier::OBJECT_BASED, 4)});
    const float xs[] = {0, 9.0625f, 20, 30.9375f, 40};
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(one.coords[k][0], xs[k]);
        EXPECT_EQ(one.coords[k][1], 0.0f);
    }
}

TEST(SoLineBezifierRender, IntervalsByMode)
{
    const struct {
        int method;
        std::vector<SbVec2f> line;
        std::string printed;
        size_t points;
    } cases[] = {
        // 20 pixels are 40 screen units: 5 intervals of 8.
        {SoLineBezifier::PIXEL_BASED, {{0, 0}, {20, 0}}, "bez:segments=5\n", 6},
        // Per segment; a segment shorter than 8 screen units keeps its chord.
        {SoLineBezifier::PIXEL_BASED,
         {{0, 0}, {20, 0}, {23, 0}},
         "bez:segments=5\nbez:segments=0\n",
         7},
        {SoLineBezifier::OBJECT_BASED, {{0, 0}, {20, 0}}, "", 9},
        {SoLineBezifier::SCREEN_BASED,
         {{0, 0}, {20, 0}},
         "BEZIFIER WARNING! SCREEN_BASED method not implemented!\n",
         9},
    };
    for (const auto& c : cases) {
        CaptureStdout capture;
        const LineSetSnapshot seen = runNodes(polylines({c.line}), {bezifier(c.method)});
        EXPECT_EQ(capture.stop(), c.printed) << c.method;
        EXPECT_EQ(seen.coords.size(), c.points) << c.method;
        EXPECT_EQ(samples(seen).back(), c.line.back()) << c.method;
    }
}

TEST(SoLineBezifierRender, RingsCloseWithoutAKink)
{
    const LineSetSnapshot circle = ring(16, 100);
    for (const float fitness : {0.25f, 1.0f / 3.0f}) {
        const LineSetSnapshot seen =
            runNodes(circle, {bezifier(SoLineBezifier::OBJECT_BASED, 8, fitness)});
        // Still a ring: 16 x 8 new points, the last entry the first one again.
        ASSERT_EQ(seen.coords.size(), 128u);
        ASSERT_EQ(seen.indices.size(), 130u);
        EXPECT_EQ(seen.indices[128], seen.indices[0]);
        EXPECT_EQ(seen.indices[129], -1);
        const std::vector<SbVec2f> q = samples(seen);
        double error = 0;
        for (const SbVec2f& p : q)
            error = std::max(error, std::fabs(double(p.length()) - 100.0));
        EXPECT_LT(error, fitness < 0.3f ? 0.5 : 0.02) << fitness;
        // The closing vertex turns as every other vertex of the ring does (a kink of 21.8
        // degrees when its tangents come from the chords).
        for (size_t v = 8; v < 128; v += 8)
            EXPECT_NEAR(turnAt(q, 0), turnAt(q, v), 0.01) << fitness << " vertex " << v / 8;
        EXPECT_LT(turnAt(q, 0), 5.0) << fitness;
    }
}

TEST(SoLineBezifierRender, DrawnRingIsARoundCircle)
{
    // An octagon, fitted and drawn as thin lines: the picture is a circle, not the octagon.
    LineSetSnapshot octagon = ring(8, 100);
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(pixelCamera());
    root->addChild(newLineSetSource(&octagon));
    root->addChild(bezifier(SoLineBezifier::OBJECT_BASED, 16, 0.36f));
    root->addChild(new SoLineShape);
    const RenderResult picture =
        renderScene(root, windowSize, windowSize, nullptr, SbColor(0, 0, 0), 2);
    root->unref();
    ASSERT_EQ(picture.width, windowSize);
    int inked = 0;
    double farthest = 0;
    for (int y = 0; y < windowSize; ++y)
        for (int x = 0; x < windowSize; ++x)
            if (picture.color(x, y)[0] > 0.3f) {
                ++inked;
                const double r = std::hypot(x + 0.5 - windowSize / 2, y + 0.5 - windowSize / 2);
                farthest = std::max(farthest, std::fabs(r - 100));
            }
    EXPECT_GT(inked, 500); // about 2 pi 100 pixels
    // The octagon's edge midpoints lie 7.6 pixels inside the circle.
    EXPECT_LT(farthest, 2.0);
    for (int degrees = 0; degrees < 360; degrees += 5) {
        const double a = degrees * M_PI / 180;
        const int x = int(std::floor(windowSize / 2 + 100 * std::cos(a)));
        const int y = int(std::floor(windowSize / 2 + 100 * std::sin(a)));
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                near = near || picture.color(x + dx, y + dy)[0] > 0.3f;
        EXPECT_TRUE(near) << degrees << " degrees";
    }
}

TEST(SoLineBezifierRender, ParameterizationStaysBetweenItsEnds)
{
    const struct {
        std::vector<SbVec2f> line;
        std::vector<float> parameters;
    } cases[] = {
        // The curve overshoots b: its distance from a exceeds the segment's length.
        {{{0, 0}, {10, 0}, {-5, 0.1f}}, {0, 0.4f, 1}},
        // A segment of zero length.
        {{{0, 0}, {0, 0}, {10, 0}}, {0, 0, 1}},
        {{{0, 0}, {30, 0}, {30, 30}, {0, 30}}, {0, 0.3f, 0.6f, 1}},
    };
    for (const int method : {int(SoLineBezifier::OBJECT_BASED), int(SoLineBezifier::PIXEL_BASED)}) {
        for (const auto& c : cases) {
            LineSetSnapshot input = polylines({c.line});
            input.parameterization = c.parameters;
            input.parameterization.push_back(-1.0f);
            CaptureStdout quiet;
            const LineSetSnapshot seen = runNodes(input, {bezifier(method, 4)});
            quiet.stop();
            ASSERT_EQ(seen.parameterization.size(), seen.indices.size());
            EXPECT_EQ(seen.parameterization.back(), -1.0f);
            // Which segment each output position lies on: its vertices are met exactly.
            size_t segment = 0;
            for (size_t i = 0; i + 1 < seen.indices.size(); ++i) {
                const float v = seen.parameterization[i];
                ASSERT_TRUE(std::isfinite(v)) << method << " at " << i;
                const SbVec2f p = xy(seen.coords[size_t(seen.indices[i])]);
                const bool atVertex =
                    segment + 1 < c.line.size() && p == c.line[segment + 1] && i > 0;
                EXPECT_GE(v, c.parameters[segment]) << method << " at " << i;
                EXPECT_LE(v, c.parameters[std::min(segment + 1, c.parameters.size() - 1)])
                    << method << " at " << i;
                if (atVertex) {
                    EXPECT_EQ(v, c.parameters[segment + 1]);
                    ++segment;
                }
            }
            EXPECT_EQ(segment, c.line.size() - 1) << method;
        }
    }
    // Inside a straight segment the value follows the distance from a.
    LineSetSnapshot straight = polylines({{{0, 0}, {40, 0}}});
    straight.parameterization = {0.2f, 0.6f, -1.0f};
    const LineSetSnapshot seen = runNodes(straight, {bezifier(SoLineBezifier::OBJECT_BASED, 4)});
    ASSERT_EQ(seen.parameterization.size(), 6u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR(seen.parameterization[k], 0.2f + 0.4f * seen.coords[k][0] / 40, 1e-6);
}

TEST(SoLineBezifierRender, BadInputIsReportedOrPassedThrough)
{
    const LineSetSnapshot line = polylines({{{0, 0}, {20, 0}, {20, 20}}});
    // Non-positive segments: one message, the set unchanged.
    for (const int segments : {0, -3}) {
        for (const int method :
             {int(SoLineBezifier::PIXEL_BASED), int(SoLineBezifier::OBJECT_BASED)}) {
            CaptureStdout capture;
            const LineSetSnapshot seen = runNodes(line, {bezifier(method, segments)});
            EXPECT_EQ(capture.stop(), "SoLineBezifier::doAction: segments " +
                                          std::to_string(segments) +
                                          " is not positive: the line set passes unchanged\n");
            EXPECT_EQ(seen.coords, line.coords);
            EXPECT_EQ(seen.indices, line.indices);
        }
    }
    // A huge count is capped per segment.
    const LineSetSnapshot capped = runNodes(polylines({{{0, 0}, {20, 0}}}),
                                            {bezifier(SoLineBezifier::OBJECT_BASED, 2000000000)});
    EXPECT_EQ(capped.coords.size(), 1001u);

    const struct {
        const char* what;
        std::vector<SbVec3f> coords;
        Indices indices;
        std::string printed;
        Indices out;
    } cases[] = {
        {"one-vertex polyline stays",
         {{0, 0, 0}, {20, 0, 0}, {5, 5, 0}},
         {0, 1, -1, 2, -1},
         "",
         {0, 1, 2, 3, 4, -1, 5, -1}},
        {"empty polyline",
         {{0, 0, 0}, {20, 0, 0}},
         {-1, 0, 1, -1},
         "ERROR! linecoordindex->get(end) == -1\n",
         {0, 1, 2, 3, 4, -1}},
        {"unended last polyline", {{0, 0, 0}, {20, 0, 0}}, {0, 1}, "", {0, 1}},
        {"index outside",
         {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}},
         {0, 1, 7, 2, -1},
         "SoLineBezifier::doAction: 1 index outside the 3 coordinates dropped with its segments\n",
         {0, 1, 2, 3, 4, -1}},
        {"nothing left",
         {{0, 0, 0}, {20, 0, 0}},
         {7, 8, -1},
         "SoLineBezifier::doAction: 2 indices outside the 2 coordinates dropped with their "
         "segments\n",
         {}},
    };
    for (const auto& c : cases) {
        LineSetSnapshot input;
        input.coords = c.coords;
        input.indices = c.indices;
        CaptureStdout capture;
        const LineSetSnapshot seen = runNodes(input, {bezifier(SoLineBezifier::OBJECT_BASED, 4)});
        EXPECT_EQ(capture.stop(), c.printed) << c.what;
        EXPECT_EQ(seen.indices, c.out) << c.what;
        if (c.out.size() < 3) {
            EXPECT_EQ(seen.coords, c.coords) << c.what; // never an empty coordinate array
        }
        for (int32_t i : seen.indices)
            EXPECT_LT(i, int32_t(seen.coords.size())) << c.what;
    }
}
