#include "base/streamlines/StreamlineTracer.h"

#include "CaptureStdout.h"
#include "TestSurfaces.h"
#include "base/fields/SbCurvatureVz.h"
#include "base/fields/SbFlowFieldVz.h"
#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/SbHeModelVz.h"
#include "base/streamlines/StrokeCollider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

using namespace testsurfaces;

namespace {

// A model and a field over it: either from the model's curvature or one direction per vertex
// from a function of its position.
struct Surface {
    SbHeModelVz model;
    SbFlowFieldVz field;

    explicit Surface(const std::function<void(SbHeModelVz&)>& build) { build(model); }
    void fieldFromCurvature()
    {
        CaptureStdout quiet;
        SbCurvatureVz curvature;
        curvature.from(model);
        field.reset(model, curvature);
    }
    void fieldFrom(const std::function<SbVec3f(const SbVec3f&)>& direction)
    {
        field.clear();
        for (const HeVertex* v : model.vertices) {
            FlowVertex* f = SbFlowFieldVz::pool.alloc();
            f->direction0 = direction(v->position);
            f->direction1 = f->direction0.cross(v->normal);
            f->selected = false;
            f->measure = 0.0f;
            field.vertices.push_back(f);
        }
    }
};

// The lengths as the streamliner node derives them from fractions of the model's extent.
StreamlineTracer::Lengths lengthsFor(float extent, float separation, float probe, float step, float minLength)
{
    StreamlineTracer::Lengths l;
    l.separation = separation * extent;
    l.lengthTolerance = l.separation * 0.05f;
    l.smallLength = std::min(1e-6f, l.separation * 1e-3f);
    l.stallLength = l.separation * 1e-3f;
    l.probe = std::max(probe * extent, l.separation + std::min(0.001f, l.lengthTolerance));
    l.sharpCosine = float(std::cos((180.0 - 115.0) * pi / 180.0));
    l.stepLength = step * extent;
    l.minStrokeLength = minLength * extent;
    return l;
}

// The output of one computation, split into strokes.
struct Traced {
    std::vector<SbVec3f> coordinates;
    std::vector<int32_t> indices;
    std::vector<HeTriangle*> triangles;
    std::vector<float> taper;
    StreamlineTracer::Counts counts;

    // area: the surface area handed to the tracer (negative: the tracer measures it).
    void compute(StreamlineTracer& tracer, const Surface& s, const StreamlineTracer::Lengths& l,
                 StreamlineTracer::Taper t = StreamlineTracer::Taper::none, double area = -1.0)
    {
        tracer.compute(s.model, s.field, l, t, coordinates, indices, triangles, taper, nullptr, area);
        counts = tracer.counts;
    }
    const SbVec3f& point(int32_t i) const { return coordinates[std::size_t(i)]; }
    // Every stroke as its indices.
    std::vector<std::vector<int32_t>> strokes() const
    {
        std::vector<std::vector<int32_t>> result(1);
        for (const int32_t i : indices) {
            if (i < 0)
                result.emplace_back();
            else
                result.back().push_back(i);
        }
        result.pop_back(); // after the last -1
        return result;
    }
    std::size_t longest() const
    {
        std::size_t n = 0;
        for (const auto& stroke : strokes())
            n = std::max(n, stroke.size());
        return n;
    }
};

// The arrays fit together: every point belongs to one stroke vertex, every vertex lies in its
// triangle.
void expectConsistent(const Traced& run)
{
    ASSERT_TRUE(run.indices.empty() || run.indices.back() == -1);
    const auto strokes = run.strokes();
    EXPECT_EQ(run.counts.strokes, strokes.size());
    EXPECT_EQ(run.triangles.size(), run.indices.size() - strokes.size());
    EXPECT_EQ(run.coordinates.size(), run.triangles.size());
    std::set<int32_t> seen;
    std::size_t vertex = 0;
    for (const auto& stroke : strokes)
        for (const int32_t i : stroke) {
            ASSERT_LT(std::size_t(i), run.coordinates.size());
            EXPECT_TRUE(seen.insert(i).second) << "point " << i << " twice";
            const HeTriangle* T = run.triangles[vertex++];
            ASSERT_NE(T, nullptr);
            const SbVec3f& p = run.coordinates[std::size_t(i)];
            float s, u;
            T->pointParameters(p, s, u);
            EXPECT_GE(s, -1e-3f);
            EXPECT_GE(u, -1e-3f);
            EXPECT_LE(s + u, 1.0f + 1e-3f);
            EXPECT_NEAR((p - T->v[0]->position).dot(T->normal), 0.0f, 1e-4f);
        }
}

const StreamlineTracer::Taper tapers[] = {StreamlineTracer::Taper::sphere, StreamlineTracer::Taper::plane,
                                          StreamlineTracer::Taper::planeAverage};

} // namespace

TEST(StreamlineTracer, AcrossAFlatPatchAlongOneDirectionTheStrokesRunStraightAndApart)
{
    // A patch of 20 x 20 unit cells, the field along x everywhere: every stroke is a line of
    // constant y from border to border, the lines at least a separation apart and none farther
    // than twice the probe distance from the next.
    Surface s([](SbHeModelVz& m) { flatPatch(m, 21); });
    s.fieldFrom([](const SbVec3f&) { return SbVec3f(1.0f, 0.0f, 0.0f); });
    const StreamlineTracer::Lengths l = lengthsFor(20.0f, 0.05f, 0.06f, 0.025f, 0.02f);
    StreamlineTracer tracer;
    Traced run;
    run.compute(tracer, s, l);
    expectConsistent(run);
    EXPECT_TRUE(run.taper.empty());
    EXPECT_EQ(run.counts.stalledDirections, 0u);
    EXPECT_EQ(run.counts.strokesOutOfPasses, 0u);
    EXPECT_FALSE(run.counts.stopped);
    EXPECT_GE(run.counts.seedsTraced, run.counts.strokes);

    std::vector<float> heights;
    const auto strokes = run.strokes();
    ASSERT_GT(strokes.size(), 10u);
    for (const auto& stroke : strokes) {
        const float y = run.point(stroke.front())[1];
        for (const int32_t i : stroke)
            EXPECT_NEAR(run.point(i)[1], y, 1e-4f);
        const auto byX = [&](int32_t a, int32_t b) { return run.point(a)[0] < run.point(b)[0]; };
        EXPECT_NEAR(run.point(*std::min_element(stroke.begin(), stroke.end(), byX))[0], 0.0f, 1e-4f);
        EXPECT_NEAR(run.point(*std::max_element(stroke.begin(), stroke.end(), byX))[0], 20.0f, 1e-4f);
        heights.push_back(y);
    }
    std::sort(heights.begin(), heights.end());
    EXPECT_LE(heights.front(), l.probe);
    EXPECT_GE(heights.back(), 20.0f - l.probe);
    for (std::size_t i = 1; i < heights.size(); ++i) {
        EXPECT_GE(heights[i] - heights[i - 1], l.separation - 1e-3f);
        EXPECT_LE(heights[i] - heights[i - 1], 2.0f * l.probe + 1e-3f);
    }
    EXPECT_EQ(StreamlineTracer::seedPool.live(), 0);
}

TEST(StreamlineTracer, AStrokeRunsFromItsEndAlongTheSeedDirectionThroughTheSeed)
{
    // The seed is the stroke's first point created (its lowest index); the stroke is monotone in
    // x through it.  The first stroke starts at the last triangle's centroid along +x, so it
    // runs from its end at larger x to its end at smaller x.
    Surface s([](SbHeModelVz& m) { flatPatch(m, 21); });
    s.fieldFrom([](const SbVec3f&) { return SbVec3f(1.0f, 0.0f, 0.0f); });
    StreamlineTracer tracer;
    Traced run;
    run.compute(tracer, s, lengthsFor(20.0f, 0.05f, 0.06f, 0.025f, 0.02f));
    const auto strokes = run.strokes();
    ASSERT_FALSE(strokes.empty());
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        const auto& stroke = strokes[k];
        ASSERT_GE(stroke.size(), 2u);
        const float sign = run.point(stroke.back())[0] > run.point(stroke.front())[0] ? 1.0f : -1.0f;
        for (std::size_t j = 1; j < stroke.size(); ++j)
            EXPECT_GT(sign * (run.point(stroke[j])[0] - run.point(stroke[j - 1])[0]), 0.0f)
                << "stroke " << k << " vertex " << j;
        EXPECT_EQ(*std::min_element(stroke.begin(), stroke.end()),
                  k == 0 ? 0 : *std::max_element(strokes[k - 1].begin(), strokes[k - 1].end()) + 1);
    }
    const HeTriangle& last = *s.model.triangles.back();
    const SbVec3f centroid = (last.v[0]->position + last.v[1]->position + last.v[2]->position) * 0.33333334f;
    EXPECT_EQ(run.coordinates[0], centroid);
    EXPECT_GT(run.point(strokes[0].front())[0], run.point(strokes[0].back())[0]);
}

TEST(StreamlineTracer, TheTaperLeavesTheStrokesAsTheyAreAndFallsWhereStrokesCloseIn)
{
    // Rays fanning out from a point beside the patch: new strokes start in the widening gaps and
    // end where they come within the separation of older ones, so their vertices near that end
    // have neighbours nearer than the probe distance.  The first stroke has no earlier one.
    Surface s([](SbHeModelVz& m) { flatPatch(m, 21); });
    s.fieldFrom([](const SbVec3f& p) {
        const SbVec3f d(p[0] + 5.0f, p[1] - 10.0f, 0.0f);
        return d * (1.0f / d.length());
    });
    const StreamlineTracer::Lengths l = lengthsFor(20.0f, 0.05f, 0.08f, 0.025f, 0.02f);
    StreamlineTracer tracer;
    Traced plain;
    plain.compute(tracer, s, l);
    for (const StreamlineTracer::Taper method : tapers) {
        Traced run;
        run.compute(tracer, s, l, method);
        expectConsistent(run);
        EXPECT_EQ(run.coordinates, plain.coordinates);
        EXPECT_EQ(run.indices, plain.indices);
        EXPECT_EQ(run.triangles, plain.triangles);
        ASSERT_EQ(run.taper.size(), run.triangles.size());
        std::size_t below = 0;
        for (const float v : run.taper) {
            EXPECT_GT(v, 0.0f);
            EXPECT_LE(v, 1.0f);
            below += v < 0.99f ? 1 : 0;
        }
        EXPECT_GT(below, run.taper.size() / 50) << int(method);
        if (method != StreamlineTracer::Taper::planeAverage) {
            for (std::size_t j = 0; j < run.strokes().front().size(); ++j)
                EXPECT_EQ(run.taper[j], 1.0f) << int(method);
        }
    }
}

TEST(StreamlineTracer, AStrokeThatStandsStillEndsItselfAndNotTheComputation)
{
    // The sphere's curvature field after unifying its directions runs along an edge where the
    // faces meet at a small angle: a direction steps back and forth across it, standing still.
    // It ends, and the computation covers the sphere with short strokes.  With no stall length
    // the stroke's pass budget ends it instead.
    Surface s([](SbHeModelVz& m) { icosphere(m, 1.0, 4); });
    s.fieldFromCurvature();
    s.field.unify(s.model);
    StreamlineTracer::Lengths l = lengthsFor(2.0f, 0.006f, 0.012f, 0.025f, 0.02f);
    StreamlineTracer tracer;
    for (const bool stall : {true, false}) {
        l.stallLength = stall ? l.separation * 1e-3f : 0.0f;
        Traced run;
        run.compute(tracer, s, l);
        expectConsistent(run);
        if (stall)
            EXPECT_GT(run.counts.stalledDirections, 0u);
        else
            EXPECT_GT(run.counts.strokesOutOfPasses, 0u);
        EXPECT_FALSE(run.counts.stopped) << stall;
        EXPECT_GT(run.counts.strokes, 1000u) << stall;
        EXPECT_LT(run.longest(), run.coordinates.size() / 10) << stall;
        EXPECT_EQ(StreamlineTracer::seedPool.live(), 0);
    }
}

TEST(StreamlineTracer, OnSoundFieldsNoProgressRuleFires)
{
    // The curvature fields of a torus and a cylinder, and a field that circles about the patch's
    // centre: every direction ends at a stroke, a border or a sharp edge.
    Surface torusSurface([](SbHeModelVz& m) { torus(m, 1.0, 0.4, 64, 32); });
    torusSurface.fieldFromCurvature();
    Surface cylinderSurface([](SbHeModelVz& m) { cylinder(m, 1.0, 48, 20, 3.0); });
    cylinderSurface.fieldFromCurvature();
    Surface circles([](SbHeModelVz& m) { flatPatch(m, 21); });
    circles.fieldFrom([](const SbVec3f& p) {
        const SbVec3f d(10.0f - p[1], p[0] - 10.0f, 0.0f);
        return d.length() > 0.0f ? d * (1.0f / d.length()) : SbVec3f(1.0f, 0.0f, 0.0f);
    });
    const struct {
        const char* what;
        const Surface& surface;
        float extent;
    } cases[] = {{"torus", torusSurface, 2.8f}, {"cylinder", cylinderSurface, 3.0f}, {"circles", circles, 20.0f}};
    StreamlineTracer tracer;
    for (const auto& c : cases) {
        Traced run;
        run.compute(tracer, c.surface, lengthsFor(c.extent, 0.02f, 0.024f, 0.025f, 0.02f));
        expectConsistent(run);
        EXPECT_GT(run.counts.strokes, 20u) << c.what;
        EXPECT_EQ(run.counts.stalledDirections, 0u) << c.what;
        EXPECT_EQ(run.counts.strokesOutOfPasses, 0u) << c.what;
        EXPECT_FALSE(run.counts.stopped) << c.what;
    }
    EXPECT_EQ(StreamlineTracer::seedPool.live(), 0);
}

TEST(StreamlineTracer, ATracerComputesAgainAsANewOne)
{
    // The colliders and caches kept from one computation to the next change nothing: after a
    // computation on another model a tracer gives the strokes a new tracer gives.
    Surface patch([](SbHeModelVz& m) { flatPatch(m, 21); });
    patch.fieldFrom([](const SbVec3f& p) { return SbVec3f(std::cos(0.3f * p[1]), std::sin(0.3f * p[1]), 0.0f); });
    Surface sphere([](SbHeModelVz& m) { icosphere(m, 1.0, 3); });
    sphere.fieldFromCurvature();
    const StreamlineTracer::Lengths patchLengths = lengthsFor(20.0f, 0.03f, 0.036f, 0.025f, 0.02f);
    const StreamlineTracer::Lengths sphereLengths = lengthsFor(2.0f, 0.02f, 0.024f, 0.025f, 0.02f);

    StreamlineTracer reused;
    Traced first, between, again;
    first.compute(reused, patch, patchLengths, StreamlineTracer::Taper::plane);
    between.compute(reused, sphere, sphereLengths, StreamlineTracer::Taper::sphere);
    again.compute(reused, patch, patchLengths, StreamlineTracer::Taper::plane);
    StreamlineTracer fresh;
    Traced sphereFresh;
    sphereFresh.compute(fresh, sphere, sphereLengths, StreamlineTracer::Taper::sphere);

    ASSERT_FALSE(first.indices.empty());
    EXPECT_EQ(again.coordinates, first.coordinates);
    EXPECT_EQ(again.indices, first.indices);
    EXPECT_EQ(again.triangles, first.triangles);
    EXPECT_EQ(again.taper, first.taper);
    EXPECT_EQ(between.coordinates, sphereFresh.coordinates);
    EXPECT_EQ(between.indices, sphereFresh.indices);
    EXPECT_EQ(between.taper, sphereFresh.taper);
}

TEST(StreamlineTracer, TheAreaHandedInGivesTheStrokesOfTheAreaMeasured)
{
    // The node measures the area for its lengths and hands it on: the strokes and taper are
    // those of a tracer that measures the area itself.
    Surface sphere([](SbHeModelVz& m) { icosphere(m, 1.0, 3); });
    sphere.fieldFromCurvature();
    const StreamlineTracer::Lengths l = lengthsFor(2.0f, 0.02f, 0.024f, 0.025f, 0.02f);
    StreamlineTracer measuring, handed;
    Traced own, given;
    own.compute(measuring, sphere, l, StreamlineTracer::Taper::planeAverage);
    given.compute(handed, sphere, l, StreamlineTracer::Taper::planeAverage,
                  StreamlineTracer::surfaceArea(sphere.model));
    ASSERT_FALSE(own.indices.empty());
    EXPECT_EQ(given.coordinates, own.coordinates);
    EXPECT_EQ(given.indices, own.indices);
    EXPECT_EQ(given.triangles, own.triangles);
    EXPECT_EQ(given.taper, own.taper);
}

TEST(StreamlineTracer, NoModelOrNoDirectionsGiveNoStrokes)
{
    // An empty model, and a field of zero vectors: the arrays come back empty, whatever they held.
    Surface empty([](SbHeModelVz& m) { m.finalize(); });
    Surface still([](SbHeModelVz& m) { flatPatch(m, 6); });
    still.fieldFrom([](const SbVec3f&) { return SbVec3f(0.0f, 0.0f, 0.0f); });
    StreamlineTracer tracer;
    for (const Surface* s : {&empty, &still}) {
        Traced run;
        run.coordinates.assign(3, SbVec3f(1.0f, 2.0f, 3.0f));
        run.indices.assign(4, 0);
        run.taper.assign(2, 0.5f);
        run.compute(tracer, *s, lengthsFor(5.0f, 0.05f, 0.06f, 0.025f, 0.02f), StreamlineTracer::Taper::plane);
        EXPECT_TRUE(run.coordinates.empty());
        EXPECT_TRUE(run.indices.empty());
        EXPECT_TRUE(run.triangles.empty());
        EXPECT_TRUE(run.taper.empty());
        EXPECT_EQ(run.counts.strokes, 0u);
    }
    EXPECT_EQ(StreamlineTracer::seedPool.live(), 0);
}
