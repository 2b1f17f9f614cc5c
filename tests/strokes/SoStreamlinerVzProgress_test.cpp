// The streamliner on real models with the application's settings and flow-field controls: the
// strokes cover the surface, no stroke runs on without covering new ground, runs in which the
// progress rules never fire give the strokes they always gave, and the taper values are those of
// a search around every vertex.
#include "strokes/SoStreamlinerVz.h"

#include "CaptureStdout.h"
#include "RenderHarness.h"
#include "SampleModel.h"
#include "SceneCallbacks.h"
#include "StripModel.h"
#include "TestSurfaces.h"
#include "base/fields/SbCurvatureVz.h"
#include "base/fields/SbFlowFieldVz.h"
#include "base/halfedge/SbHeModelVz.h"
#include "base/streamlines/StrokeCollider.h"
#include "base/wingededge/SbWingedEdge.h"
#include "strokes/SoFlowFieldElementVz.h"

#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A model and its flow field, made as the application makes them: the converted mesh built into
// a half-edge model, the curvature, the field reset from it, then the flow-field controls.
struct Surface {
    SbHeModelVz model;
    SbCurvatureVz curvature;
    SbFlowFieldVz field;

    void fromStrips(const StripModel& strips)
    {
        SbWingedEdge mesh;
        strips.buildInto(mesh);
        model.build(mesh);
    }
    bool fromSample(const std::string& name)
    {
        StripModel strips;
        std::string error;
        if (!SampleModel::load(name, strips, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        fromStrips(strips);
        return true;
    }
    void resetField()
    {
        CaptureStdout quiet;
        curvature.from(model);
        field.reset(model, curvature);
    }
};

// The flow-field controls as the application's buttons call them.
enum class Control { none, optimize, rotate90, unify };

void apply(Control control, Surface& s)
{
    CaptureStdout quiet;
    switch (control) {
    case Control::none:
        break;
    case Control::optimize:
        s.field.optimize(s.model, 0.0f); // the "Cost:" field starts at 0.0
        break;
    case Control::rotate90:
        s.field.rotate(s.model, 90.0f);
        break;
    case Control::unify:
        s.field.unify(s.model);
        break;
    }
}

struct FieldSource {
    const SbHeModelVz* model;
    const SbFlowFieldVz* field;
    static void publish(void* data, SoAction* action)
    {
        auto* self = static_cast<FieldSource*>(data);
        SoHeModelElementVz::set(action->getState(), nullptr, self->model);
        SoFlowFieldElementVz::set(action->getState(), nullptr, self->field);
    }
};

// The streamliner with the settings the application starts with, and the separation and probe
// distance given, run once on the surface.
struct StrokeRun {
    SoSeparator* root = new SoSeparator;
    SoStreamlinerVz* node = new SoStreamlinerVz;
    FieldSource source;

    StrokeRun(const Surface& s, float separation = 0.01f, float probe = 0.012f,
        int taper = SoStreamlinerVz::TM_NONE)
    {
        source = {&s.model, &s.field};
        root->ref();
        root->addChild(callbackNode(FieldSource::publish, &source));
        root->addChild(node);
        node->seperationDist = separation;
        node->probeDist = probe;
        node->sharpEdge = 115.0f;
        node->minLength = 0.02f;
        node->stepSize = 0.025f;
        node->taperMethod = taper;
        CaptureStdout quiet;
        renderScene(root, 16, 16);
    }
    ~StrokeRun() { root->unref(); }
    StrokeRun(const StrokeRun&) = delete;
    StrokeRun& operator=(const StrokeRun&) = delete;

    std::vector<std::vector<int32_t>> strokes() const
    {
        std::vector<std::vector<int32_t>> out(1);
        for (int32_t i : node->strokeIndices) {
            if (i < 0)
                out.emplace_back();
            else
                out.back().push_back(i);
        }
        out.pop_back();
        return out;
    }
};

double strokeLength(const StrokeRun& run, const std::vector<int32_t>& stroke)
{
    double length = 0.0;
    for (std::size_t j = 1; j < stroke.size(); ++j)
        length += (run.node->strokeCoordinates[stroke[j]] - run.node->strokeCoordinates[stroke[j - 1]]).length();
    return length;
}

float pointSegmentDistance(const SbVec3f& p, const SbVec3f& a, const SbVec3f& b)
{
    const SbVec3f u = b - a;
    const float uu = u.dot(u);
    const float t = uu > 0.0f ? std::max(0.0f, std::min(1.0f, u.dot(p - a) / uu)) : 0.0f;
    return (p - a - u * t).length();
}

// The share of the surface farther than the separation from every stroke: points sampled
// evenly over the area (a fixed pseudo-random sequence), measured against the stroke segments
// binned in cells a separation wide.
double uncoveredShare(const StrokeRun& run, const SbHeModelVz& model, int samples = 20000)
{
    const float cell = run.node->separation;
    const auto& coords = run.node->strokeCoordinates;
    struct Segment {
        SbVec3f a, b;
    };
    std::vector<Segment> segments;
    std::unordered_map<std::int64_t, std::vector<int>> grid;
    const auto cellOf = [cell](float x) { return std::int64_t(std::floor(x / cell)); };
    const auto key = [](std::int64_t x, std::int64_t y, std::int64_t z) {
        return ((x + (1 << 20)) << 42) ^ ((y + (1 << 20)) << 21) ^ (z + (1 << 20));
    };
    for (const auto& stroke : run.strokes())
        for (std::size_t j = 1; j < stroke.size(); ++j) {
            const Segment s{coords[stroke[j - 1]], coords[stroke[j]]};
            const int id = int(segments.size());
            segments.push_back(s);
            for (std::int64_t x = cellOf(std::min(s.a[0], s.b[0])); x <= cellOf(std::max(s.a[0], s.b[0])); ++x)
                for (std::int64_t y = cellOf(std::min(s.a[1], s.b[1])); y <= cellOf(std::max(s.a[1], s.b[1])); ++y)
                    for (std::int64_t z = cellOf(std::min(s.a[2], s.b[2])); z <= cellOf(std::max(s.a[2], s.b[2]));
                         ++z)
                        grid[key(x, y, z)].push_back(id);
        }
    std::vector<double> areaUpTo;
    double area = 0.0;
    for (const HeTriangle* t : model.triangles) {
        area += 0.5 * (t->v[1]->position - t->v[0]->position).cross(t->v[2]->position - t->v[0]->position).length();
        areaUpTo.push_back(area);
    }
    std::uint32_t state = 12345;
    const auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    int far = 0;
    for (int k = 0; k < samples; ++k) {
        const std::size_t ti = std::min(
            std::size_t(std::lower_bound(areaUpTo.begin(), areaUpTo.end(), uniform() * area) - areaUpTo.begin()),
            areaUpTo.size() - 1);
        const HeTriangle& t = *model.triangles[ti];
        double a = uniform(), b = uniform();
        if (a + b > 1.0) {
            a = 1.0 - a;
            b = 1.0 - b;
        }
        const SbVec3f p = t.v[0]->position * float(1.0 - a - b) + t.v[1]->position * float(a) +
                          t.v[2]->position * float(b);
        bool near = false;
        for (std::int64_t x = cellOf(p[0]) - 1; x <= cellOf(p[0]) + 1 && !near; ++x)
            for (std::int64_t y = cellOf(p[1]) - 1; y <= cellOf(p[1]) + 1 && !near; ++y)
                for (std::int64_t z = cellOf(p[2]) - 1; z <= cellOf(p[2]) + 1 && !near; ++z) {
                    const auto found = grid.find(key(x, y, z));
                    if (found == grid.end())
                        continue;
                    for (int id : found->second)
                        if (pointSegmentDistance(p, segments[id].a, segments[id].b) <= cell) {
                            near = true;
                            break;
                        }
                }
        far += near ? 0 : 1;
    }
    return double(far) / samples;
}

// The progress rules, read off the published strokes.  Within a direction every move joins two
// neighbouring points of the stroke, so no stroke holds more than stallSteps moves in a row that
// are each shorter than the stall length; and a stroke takes at most progressPasses passes, and
// as many again for each separation of straight-line progress of a direction (each needing at
// least a separation of arc length), with two points a pass.
void expectProgressRules(const StrokeRun& run)
{
    const SoStreamlinerVz& node = *run.node;
    const float stallLength = node.separation * 1e-3f;
    std::size_t total = 0;
    for (const auto& stroke : run.strokes()) {
        int tiny = 0, longest = 0;
        for (std::size_t j = 1; j < stroke.size(); ++j) {
            const float move = (node.strokeCoordinates[stroke[j]] - node.strokeCoordinates[stroke[j - 1]]).length();
            tiny = move < stallLength ? tiny + 1 : 0;
            longest = std::max(longest, tiny);
        }
        EXPECT_LE(longest, SoStreamlinerVz::stallSteps);
        const double marks = strokeLength(run, stroke) / node.separation;
        EXPECT_LE(double(stroke.size()), 1.0 + 2.0 * double(SoStreamlinerVz::progressPasses) * (1.0 + marks))
            << "a stroke of " << stroke.size() << " points";
        total += stroke.size();
    }
    EXPECT_EQ(total, node.strokeCoordinates.size());
}

} // namespace

// Pictures the application left nearly empty or took long to draw: a stroke stepped back and
// forth across an edge in moves of a float step until the computation's budget was spent.  The
// torus is a regular one, the sphere an icosahedron split four times, on which a stroke of
// three million points with eight distinct positions was seen; the others are sample models.
TEST(SoStreamlinerVzProgress, PicturesOfTheFlowFieldControlsAreCovered)
{
    struct Case {
        const char* name;
        std::function<bool(Surface&)> make;
        Control control;
        float separation, probe;
    };
    const auto sample = [](const char* name) { return [name](Surface& s) { return s.fromSample(name); }; };
    const Case cases[] = {
        {"torus 80 x 40, Optimize",
         [](Surface& s) {
             s.fromStrips(StripModel::torus(80, 40));
             return true;
         },
         Control::optimize, 0.01f, 0.012f},
        {"cow at separation 0.006", sample("cow"), Control::none, 0.006f, 0.012f},
        {"spot, Rotate 90", sample("spot"), Control::rotate90, 0.01f, 0.012f},
        {"spot at probe 0.02, Unify", sample("spot"), Control::unify, 0.01f, 0.02f},
        {"sphere at separation 0.006, Unify",
         [](Surface& s) {
             testsurfaces::icosphere(s.model, 1.0, 4);
             return true;
         },
         Control::unify, 0.006f, 0.012f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface surface;
        ASSERT_TRUE(c.make(surface));
        surface.resetField();
        apply(c.control, surface);
        const StrokeRun run(surface, c.separation, c.probe);
        EXPECT_LE(uncoveredShare(run, surface.model), 0.05);
        expectProgressRules(run);
        std::size_t longest = 0;
        for (const auto& stroke : run.strokes())
            longest = std::max(longest, stroke.size());
        EXPECT_LT(longest, run.node->strokeCoordinates.size() / 2);
        EXPECT_EQ(SoStreamlinerVz::seedPool.live(), 0);
        EXPECT_EQ(StrokeCollider::segPool.live(), 0);
    }
}

namespace {

// FNV-1a over the published strokes: the bytes of every point, every index and the index of
// every point's triangle, and with `taper` then every taper value.
std::uint64_t strokeChecksum(const SoStreamlinerVz& node, bool taper = false)
{
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](const void* data, std::size_t n) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= bytes[i];
            h *= 1099511628211ull;
        }
    };
    for (const SbVec3f& p : node.strokeCoordinates) {
        const float xyz[3] = {p[0], p[1], p[2]};
        mix(xyz, sizeof(xyz));
    }
    for (const int32_t i : node.strokeIndices)
        mix(&i, sizeof(i));
    for (const HeTriangle* t : node.strokeTriangles) {
        const int32_t i = t ? t->index : -1;
        mix(&i, sizeof(i));
    }
    if (taper)
        for (const float v : node.strokeTaper)
            mix(&v, sizeof(v));
    return h;
}

} // namespace

// Where no stroke stalls, the progress rules change nothing: the strokes are those traced
// before the rules existed, point for point (checksums recorded then).
TEST(SoStreamlinerVzProgress, WhereNoStrokeStallsTheStrokesAreAsBefore)
{
    struct Case {
        const char* name;
        std::function<bool(Surface&)> make;
        Control control;
        float separation, probe;
        std::uint64_t checksum;
        std::size_t strokes, points;
    };
    const auto sample = [](const char* name) { return [name](Surface& s) { return s.fromSample(name); }; };
    const auto torus = [](int around, int along) {
        return [around, along](Surface& s) {
            s.fromStrips(StripModel::torus(around, along));
            return true;
        };
    };
    const Case cases[] = {
        {"cow", sample("cow"), Control::none, 0.01f, 0.012f, 0x419d23e1ddef42d8ull, 925, 10752},
        {"teapot", sample("teapot"), Control::none, 0.01f, 0.012f, 0xebdf2d30a61b581full, 675, 9908},
        {"fandisk", sample("fandisk"), Control::none, 0.01f, 0.012f, 0x8bc79947b1cd62ebull, 1355, 12015},
        {"torus 80 x 40, Optimize", torus(80, 40), Control::optimize, 0.01f, 0.012f, 0xf672d2927456e1f8ull, 338,
         12876},
        {"torus 64 x 32", torus(64, 32), Control::none, 0.02f, 0.024f, 0xbf014b845648a3c9ull, 152, 5924},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface surface;
        ASSERT_TRUE(c.make(surface));
        surface.resetField();
        apply(c.control, surface);
        const StrokeRun run(surface, c.separation, c.probe);
        EXPECT_EQ(run.strokes().size(), c.strokes);
        EXPECT_EQ(run.node->strokeCoordinates.size(), c.points);
        EXPECT_EQ(strokeChecksum(*run.node), c.checksum) << std::hex << strokeChecksum(*run.node);
    }
}

// The taper measures: the values the collider's search around every vertex gave, bit for bit
// (checksums over the strokes and their taper recorded from that search), whichever way the
// measure is now found.
TEST(SoStreamlinerVzTaper, EveryMeasureGivesTheValuesOfTheSearchAroundEveryVertex)
{
    struct Case {
        const char* name;
        std::function<bool(Surface&)> make;
        Control control;
        float separation, probe;
        int taper;
        std::uint64_t checksum;
    };
    const auto sample = [](const char* name) { return [name](Surface& s) { return s.fromSample(name); }; };
    const auto torus = [](int around, int along) {
        return [around, along](Surface& s) {
            s.fromStrips(StripModel::torus(around, along));
            return true;
        };
    };
    const Case cases[] = {
        {"cow, plane", sample("cow"), Control::none, 0.01f, 0.012f, SoStreamlinerVz::TM_PLANE, 0x13c549dfad8dc58cull},
        {"teapot, plane", sample("teapot"), Control::none, 0.01f, 0.012f, SoStreamlinerVz::TM_PLANE,
         0x3c845c615946989cull},
        {"fandisk, plane", sample("fandisk"), Control::none, 0.01f, 0.012f, SoStreamlinerVz::TM_PLANE,
         0x0e768c4ffd198ccbull},
        {"torus 80 x 40, Optimize, plane", torus(80, 40), Control::optimize, 0.01f, 0.012f,
         SoStreamlinerVz::TM_PLANE, 0x069ba28b3d8da4a0ull},
        {"torus 64 x 32, plane average", torus(64, 32), Control::none, 0.02f, 0.024f, SoStreamlinerVz::TM_PLANE_AVG,
         0xc43b48872916223bull},
        {"cow, sphere", sample("cow"), Control::none, 0.02f, 0.03f, SoStreamlinerVz::TM_SPHERE, 0xca4e75a0252dc313ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface surface;
        ASSERT_TRUE(c.make(surface));
        surface.resetField();
        apply(c.control, surface);
        const StrokeRun run(surface, c.separation, c.probe, c.taper);
        ASSERT_EQ(run.node->strokeTaper.size(), run.node->strokeCoordinates.size());
        EXPECT_EQ(strokeChecksum(*run.node, true), c.checksum) << std::hex << strokeChecksum(*run.node, true);
        int tapered = 0;
        for (const float v : run.node->strokeTaper)
            tapered += v < 0.5f ? 1 : 0;
        EXPECT_GT(tapered, 0); // the checksum covers values that neighbours lowered
    }
}
