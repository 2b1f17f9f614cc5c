#include "strokes/SoStreamlinerVz.h"

#include "CaptureStdout.h"
#include "FloatingPointTraps.h"
#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "PointSets.h"
#include "RenderHarness.h"
#include "SceneCallbacks.h"
#include "TestSurfaces.h"
#include "base/fields/SbCurvatureVz.h"
#include "base/fields/SbFlowFieldVz.h"
#include "base/halfedge/SbHeModelVz.h"
#include "base/streamlines/StrokeCollider.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "strokes/SoFlowFieldElementVz.h"
#include "strokes/SoGenerateCurvatureVz.h"
#include "strokes/SoGenerateFlowFieldVz.h"
#include "strokes/SoHeModelElementVz.h"
#include "strokes/SoLineMergerVz.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

using namespace testsurfaces;

namespace {

// Publishes a model, and optionally a hand-made flow field, as the generators would.
struct Source {
    const SbHeModelVz* model = nullptr;
    const SbFlowFieldVz* field = nullptr;
    static void publish(void* data, SoAction* action)
    {
        auto* self = static_cast<Source*>(data);
        if (self->model)
            SoHeModelElementVz::set(action->getState(), nullptr, self->model);
        if (self->field)
            SoFlowFieldElementVz::set(action->getState(), nullptr, self->field);
    }
};

// An incoming line set, to see what the streamliner leaves of it.
struct Incoming {
    std::vector<SbVec3f> coords{SbVec3f(9, 9, 9), SbVec3f(8, 8, 8)};
    std::vector<int32_t> indices{0, 1, -1};
    SoNode* node = nullptr;
    static void publish(void* data, SoAction* action)
    {
        if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
            return;
        auto* self = static_cast<Incoming*>(data);
        SoCoordinateElement::set3(action->getState(), self->node, 2, self->coords.data());
        SoLineCoordinateIndexElement::set(action->getState(), self->node, 3, self->indices.data());
    }
};

// root { source; incoming lines; curvature; flow field; streamliner; probe } with the generators
// left out when the source brings its own field.
struct Scene {
    Source source;
    Incoming incoming;
    LineSetSnapshot lines;
    SoSeparator* root = new SoSeparator;
    SoGenerateFlowFieldVz* generator = nullptr;
    SoStreamlinerVz* streamliner = new SoStreamlinerVz;
    std::string output;

    explicit Scene(const SbHeModelVz* model, const SbFlowFieldVz* field = nullptr)
    {
        source.model = model;
        source.field = field;
        root->ref();
        root->addChild(callbackNode(Source::publish, &source));
        incoming.node = callbackNode(Incoming::publish, &incoming);
        root->addChild(incoming.node);
        if (!field) {
            root->addChild(new SoGenerateCurvatureVz);
            generator = new SoGenerateFlowFieldVz;
            root->addChild(generator);
        }
        // The application sets a step; the tests do the same unless they test the default.
        streamliner->stepSize = 0.025f;
        streamliner->taperMethod = SoStreamlinerVz::TM_NONE;
        auto* sep = new SoSeparator;
        root->addChild(sep);
        sep->addChild(streamliner);
        sep->addChild(newLineSetProbe(&lines, false));
    }
    ~Scene() { root->unref(); }
    void render(int frames = 1)
    {
        CaptureStdout out;
        renderScene(root, 16, 16, nullptr, SbColor(0, 0, 0), frames);
        output = out.stop();
    }
    int computations() const
    {
        int n = 0;
        for (std::size_t at = output.find("SoStreamlinerVz: 0"); at != std::string::npos;
             at = output.find("SoStreamlinerVz: 0", at + 1))
            ++n;
        return n;
    }
};

double polylineLength(const LineSetSnapshot& s, const std::vector<int32_t>& line)
{
    double length = 0.0;
    for (std::size_t i = 1; i < line.size(); ++i)
        length += (s.coords[line[i]] - s.coords[line[i - 1]]).length();
    return length;
}

// Closest distance between segments p0-p1 and q0-q1, and where it is reached on each (0..1).
double segmentDistance(const SbVec3f& p0, const SbVec3f& p1, const SbVec3f& q0, const SbVec3f& q1,
                       double& u, double& v)
{
    auto sub = [](const SbVec3f& a, const SbVec3f& b) {
        return std::array<double, 3>{double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
    };
    auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    const auto d1 = sub(p1, p0), d2 = sub(q1, q0), r = sub(p0, q0);
    const double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
    auto clamp01 = [](double x) { return std::max(0.0, std::min(1.0, x)); };
    if (a <= 1e-30 && e <= 1e-30) {
        u = v = 0;
    } else if (a <= 1e-30) {
        u = 0;
        v = clamp01(f / e);
    } else {
        const double c = dot(d1, r);
        if (e <= 1e-30) {
            v = 0;
            u = clamp01(-c / a);
        } else {
            const double b = dot(d1, d2), denom = a * e - b * b;
            u = denom > 1e-30 ? clamp01((b * f - c * e) / denom) : 0.0;
            v = (b * u + f) / e;
            if (v < 0) {
                v = 0;
                u = clamp01(-c / a);
            } else if (v > 1) {
                v = 1;
                u = clamp01((b - c) / a);
            }
        }
    }
    std::array<double, 3> gap;
    for (int k = 0; k < 3; ++k)
        gap[k] = r[k] + d1[k] * u - d2[k] * v;
    return std::sqrt(dot(gap, gap));
}

// The invariants every published stroke set keeps.
void expectSoundStrokes(const LineSetSnapshot& s, const SoStreamlinerVz& node, bool checkSpacing = true)
{
    const auto lines = s.polylines();
    int vertices = 0;
    for (int32_t i : s.indices)
        vertices += i >= 0 ? 1 : 0;
    ASSERT_GT(lines.size(), 0u);
    ASSERT_EQ(int(s.coords.size()), vertices);
    ASSERT_EQ(int(s.triangles.size()), vertices);
    EXPECT_TRUE(s.indices.empty() || s.indices.back() == -1);

    int k = 0;
    std::vector<int> strokeOf(s.coords.size(), -1);
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const auto& l = lines[line];
        ASSERT_GE(l.size(), 2u) << "stroke " << line;
        EXPECT_GE(polylineLength(s, l), node.minStrokeLength * 0.999) << "stroke " << line;
        for (std::size_t j = 0; j < l.size(); ++j, ++k) {
            ASSERT_GE(l[j], 0);
            ASSERT_LT(l[j], int32_t(s.coords.size()));
            EXPECT_EQ(strokeOf[l[j]], -1) << "a point used twice";
            strokeOf[l[j]] = int(line);
            // The point lies in its triangle.
            const HeTriangle* t = s.triangles[k];
            ASSERT_NE(t, nullptr);
            const SbVec3f& p = s.coords[l[j]];
            float a, b;
            t->pointParameters(p, a, b);
            const float slack = 1e-3f;
            EXPECT_GE(a, -slack) << "stroke " << line << " point " << j;
            EXPECT_GE(b, -slack) << "stroke " << line << " point " << j;
            EXPECT_LE(a + b, 1 + slack) << "stroke " << line << " point " << j;
            const float height = std::fabs((p - t->v[0]->position).dot(t->normal));
            EXPECT_LT(height, 1e-3f * node.separation) << "stroke " << line << " point " << j;
            // No stroke crosses a sharp edge between its points.
            if (j > 0) {
                const HeTriangle* before = s.triangles[k - 1];
                EXPECT_GE(before->normal.dot(t->normal) + 1e-5f, node.sharpCosine)
                    << "stroke " << line << " crosses a sharp edge at point " << j;
            }
        }
    }
    if (!checkSpacing)
        return;
    // Strokes keep the separation, apart from contact at a segment's flat end (the stroke's end,
    // or a joint bending too little for a cross segment).  Segments are binned in a grid of
    // cells a separation wide, so only neighbours are compared.
    struct Seg {
        SbVec3f p0, p1;
        int stroke;
    };
    std::vector<Seg> segments;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t a = 1; a < lines[i].size(); ++a)
            segments.push_back({s.coords[lines[i][a - 1]], s.coords[lines[i][a]], int(i)});
    const double cell = node.separation;
    std::map<std::array<long, 3>, std::vector<int>> grid;
    auto cellOf = [&](double x) { return long(std::floor(x / cell)); };
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const Seg& g = segments[k];
        std::array<long, 3> lo, hi;
        for (int c = 0; c < 3; ++c) {
            lo[c] = cellOf(std::min(g.p0[c], g.p1[c]) - cell);
            hi[c] = cellOf(std::max(g.p0[c], g.p1[c]) + cell);
        }
        for (long x = lo[0]; x <= hi[0]; ++x)
            for (long y = lo[1]; y <= hi[1]; ++y)
                for (long z = lo[2]; z <= hi[2]; ++z)
                    grid[{x, y, z}].push_back(int(k));
    }
    for (const auto& entry : grid)
        if (entry.second.size() > 4000) {
            ADD_FAILURE() << entry.second.size() << " segments within a separation of each other";
            return;
        }
    std::set<std::pair<int, int>> checked;
    int violations = 0;
    for (const auto& entry : grid)
        for (std::size_t x = 0; x < entry.second.size(); ++x)
            for (std::size_t y = x + 1; y < entry.second.size(); ++y) {
                const int i = entry.second[x], j = entry.second[y];
                if (segments[i].stroke == segments[j].stroke || !checked.insert({i, j}).second)
                    continue;
                double u = 0, v = 0;
                const double d = segmentDistance(segments[i].p0, segments[i].p1, segments[j].p0,
                                                 segments[j].p1, u, v);
                if (d >= 0.98 * node.separation)
                    continue;
                const bool atEnd = u < 1e-6 || u > 1 - 1e-6 || v < 1e-6 || v > 1 - 1e-6;
                if (atEnd)
                    continue;
                ADD_FAILURE() << "strokes " << segments[i].stroke << " and " << segments[j].stroke
                              << " come within " << d << " (separation " << node.separation << ")";
                if (++violations == 5)
                    return;
            }
}

} // namespace

TEST(SoStreamlinerVzRender, StrokesOnAJitteredTorus)
{
    SbHeModelVz model;
    jitteredTorus(model, 2.0, 0.5, 64, 32);
    Scene scene(&model);
    scene.render();
    EXPECT_EQ(scene.computations(), 1) << scene.output;
    EXPECT_TRUE(std::regex_search(scene.output, std::regex("SoStreamlinerVz: 0\\.\\.\\.25\\.\\.\\.50\\.\\.\\.75"
                                                           "\\.\\.\\.100, [0-9]+\\.[0-9]{2}ms\n")))
        << scene.output;
    const SbVec3f extent = model.bounds.max - model.bounds.min;
    EXPECT_FLOAT_EQ(scene.streamliner->separation, 0.02f * std::max({extent[0], extent[1], extent[2]}));
    expectSoundStrokes(scene.lines, *scene.streamliner);
    EXPECT_GT(scene.lines.polylines().size(), 10u);
    EXPECT_TRUE(scene.lines.taper.empty()); // published with count 0
    EXPECT_EQ(SoStreamlinerVz::seedPool.live(), 0);
    EXPECT_EQ(StrokeCollider::segPool.live(), 0);
}

namespace {

// A flow field of the model made by hand: direction0 is along(position) made tangent at every
// vertex.
void fieldOf(const SbHeModelVz& model, const std::function<SbVec3f(const SbVec3f&)>& along, SbFlowFieldVz& field)
{
    field.clear();
    for (const HeVertex* v : model.vertices) {
        FlowVertex* f = SbFlowFieldVz::pool.alloc();
        const SbVec3f a = along(v->position);
        SbVec3f d = a - v->normal * a.dot(v->normal);
        d.normalize();
        f->direction0 = d;
        f->direction1 = d.cross(v->normal);
        f->selected = false;
        f->measure = 0.0f;
        field.vertices.push_back(f);
    }
    field.modelStamp = model.changeStamp;
    nextChangeStamp(field.changeStamp);
}

// The same direction everywhere.
void constantField(const SbHeModelVz& model, const SbVec3f& along, SbFlowFieldVz& field)
{
    fieldOf(model, [&](const SbVec3f&) { return along; }, field);
}

// A roof: two planes rising at 45 degrees to a ridge along y at x = 6, 13 x 9 vertices.
void roof(SbHeModelVz& model)
{
    addGrid(model, 13, 9, false, false, [](int i, int j) {
        return SbVec3f(float(i), float(j), float(-std::abs(i - 6)));
    });
}

} // namespace

TEST(SoStreamlinerVzRender, StrokesOnAnOpenCylinderEndAtItsBorders)
{
    SbHeModelVz model;
    cylinder(model, 1.0, 48, 24, 4.0); // extent 4: separation 0.08
    Scene scene(&model);
    scene.streamliner->seperationDist = 0.05f;
    scene.streamliner->probeDist = 0.06f;
    scene.render();
    expectSoundStrokes(scene.lines, *scene.streamliner);
    EXPECT_GT(scene.lines.polylines().size(), 5u);
    EXPECT_EQ(SoStreamlinerVz::seedPool.live(), 0);
    EXPECT_EQ(StrokeCollider::segPool.live(), 0);
}

TEST(SoStreamlinerVzRender, ParallelStrokesOfAConstantFieldOnAFlatPatch)
{
    SbHeModelVz model;
    flatPatch(model, 21); // 20 x 20 units: separation 0.4, probe 0.48
    SbFlowFieldVz field;
    constantField(model, SbVec3f(1, 0, 0), field);
    Scene scene(&model, &field);
    scene.render();
    const SoStreamlinerVz& node = *scene.streamliner;
    EXPECT_FLOAT_EQ(node.separation, 0.4f);
    EXPECT_FLOAT_EQ(node.probe, 0.48f);
    expectSoundStrokes(scene.lines, node);
    const auto lines = scene.lines.polylines();
    // The first stroke starts at the last triangle's centroid, its first point, and runs from
    // the end reached along the seed's direction (+x) to the end reached against it.
    const HeTriangle& last = *model.triangles.back();
    const SbVec3f centroid = (last.v[0]->position + last.v[1]->position + last.v[2]->position) * 0.33333334f;
    EXPECT_LT((scene.lines.coords[0] - centroid).length(), 1e-5f);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::find(lines[0].begin(), lines[0].end(), 0), lines[0].end());
    std::vector<float> rows;
    for (const auto& l : lines) {
        // Straight along x, running against +x, from border to border.
        const float y = scene.lines.coords[l[0]][1];
        for (std::size_t j = 0; j < l.size(); ++j) {
            EXPECT_NEAR(scene.lines.coords[l[j]][1], y, 1e-4f);
            if (j > 0) {
                EXPECT_LT(scene.lines.coords[l[j]][0], scene.lines.coords[l[j - 1]][0]);
            }
        }
        EXPECT_NEAR(scene.lines.coords[l.front()][0], 20.0f, 1e-3f);
        EXPECT_NEAR(scene.lines.coords[l.back()][0], 0.0f, 1e-3f);
        rows.push_back(y);
    }
    // Evenly spaced: neighbours between the separation and the probe distance apart.
    std::sort(rows.begin(), rows.end());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_GE(rows[i] - rows[i - 1], 0.98f * node.separation);
        EXPECT_LE(rows[i] - rows[i - 1], node.probe + 1e-3f);
    }
    EXPECT_LT(rows.front(), node.probe + 1e-3f);
    EXPECT_GT(rows.back(), 20.0f - node.probe - 1e-3f);
}

TEST(SoStreamlinerVzRender, SharpEdgesEndStrokesUnlessTheTestIsOff)
{
    SbHeModelVz model;
    roof(model);
    SbFlowFieldVz field;
    constantField(model, SbVec3f(1, 0, 0), field); // up one side and down the other
    for (float sharp : {115.0f, 0.0f}) {
        SCOPED_TRACE(sharp);
        Scene scene(&model, &field);
        scene.streamliner->sharpEdge = sharp;
        scene.render();
        expectSoundStrokes(scene.lines, *scene.streamliner, false);
        int spanning = 0;
        for (const auto& l : scene.lines.polylines()) {
            float lo = 1e9f, hi = -1e9f;
            for (int32_t i : l) {
                lo = std::min(lo, scene.lines.coords[i][0]);
                hi = std::max(hi, scene.lines.coords[i][0]);
            }
            spanning += lo < 5.9f && hi > 6.1f ? 1 : 0;
        }
        if (sharp > 0) {
            EXPECT_EQ(spanning, 0);
        } else {
            EXPECT_GT(spanning, 0);
        }
    }
}

TEST(SoStreamlinerVzRender, FieldRules)
{
    SbHeModelVz model;
    jitteredTorus(model, 2.0, 0.5, 32, 16);
    {
        // doComputation FALSE: the incoming set passes, no stroke element is set.
        Scene scene(&model);
        scene.streamliner->doComputation = FALSE;
        scene.render();
        EXPECT_EQ(scene.computations(), 0);
        EXPECT_EQ(scene.lines.coords, scene.incoming.coords);
        EXPECT_EQ(scene.lines.indices, scene.incoming.indices);
        EXPECT_TRUE(scene.lines.triangles.empty());
    }
    {
        // Field edits wait for a recomputation; stamps and `computed` trigger one.
        Scene scene(&model);
        scene.render(3);
        EXPECT_EQ(scene.computations(), 1);
        const std::vector<SbVec3f> first = scene.lines.coords;
        scene.streamliner->seperationDist = 0.04f;
        scene.render(2);
        EXPECT_EQ(scene.computations(), 0);
        EXPECT_EQ(scene.lines.coords, first);
        scene.streamliner->computed = false;
        scene.render(2);
        EXPECT_EQ(scene.computations(), 1);
        EXPECT_LT(scene.lines.coords.size(), first.size());
        const std::vector<SbVec3f> wider = scene.lines.coords;
        scene.generator->flowField.rotate(model, 20.0f); // a new field stamp
        scene.render(2);
        EXPECT_EQ(scene.computations(), 1);
        EXPECT_NE(scene.lines.coords, wider);
    }
    {
        // Derived lengths: the separation and probe floors, the default step, the sharp cosine;
        // on a model 0.05 across, where the floors are sensible.
        SbHeModelVz small;
        addGrid(small, 6, 6, false, false, [](int i, int j) {
            return SbVec3f(0.01f * i, 0.01f * j, 0.004f * float(std::sin(i + 0.5 * j)));
        });
        Scene scene(&small);
        scene.streamliner->seperationDist = 0.0f;
        scene.streamliner->probeDist = -1.0f;
        scene.streamliner->stepSize = -1.0f;
        scene.streamliner->maxLength = 0.1f;
        scene.render();
        const SoStreamlinerVz& n = *scene.streamliner;
        EXPECT_FLOAT_EQ(n.separation, 0.001f);
        // A probe below the separation lies 0.001 beyond it, or a twentieth of the separation
        // when that is less.
        EXPECT_FLOAT_EQ(n.probe, 0.00105f);
        EXPECT_FLOAT_EQ(n.stepLength, 0.0005f);
        EXPECT_NEAR(n.sharpCosine, std::cos(65.0 * pi / 180.0), 1e-6);
        EXPECT_EQ(n.bendLimit, 3.4028235e38f);
        EXPECT_FLOAT_EQ(n.minStrokeLength, 1e-6f);
        // Both directions share the length budget.
        for (const auto& l : scene.lines.polylines())
            EXPECT_LE(polylineLength(scene.lines, l), n.maxStrokeLength * 1.0001f);
    }
    {
        // A probe below the separation becomes the separation + 0.001; sharpEdge 0 switches off.
        Scene scene(&model);
        scene.streamliner->probeDist = 0.01f;
        scene.streamliner->sharpEdge = 0.0f;
        scene.streamliner->maxBend = 30.0f;
        scene.render();
        EXPECT_FLOAT_EQ(scene.streamliner->probe, scene.streamliner->separation + 0.001f);
        EXPECT_EQ(scene.streamliner->sharpCosine, -2.0f);
        EXPECT_EQ(scene.streamliner->bendLimit, 30.0f);
        expectSoundStrokes(scene.lines, *scene.streamliner);
    }
}

TEST(SoStreamlinerVzRender, WithoutAUsableModelOrFieldNothingIsPublished)
{
    SbHeModelVz model, other, empty;
    flatPatch(model, 6);
    flatPatch(other, 9);
    empty.finalize();
    SbFlowFieldVz field, foreign, none;
    constantField(model, SbVec3f(1, 0, 0), field);
    constantField(other, SbVec3f(1, 0, 0), foreign);
    constantField(empty, SbVec3f(1, 0, 0), none);
    struct Case {
        const char* what;
        const SbHeModelVz* model;
        const SbFlowFieldVz* field;
        bool publishes;
    };
    const Case cases[] = {
        {"no model", nullptr, &field, false},
        {"a field of another model", &model, &foreign, false},
        {"a model without triangles: empty arrays", &empty, &none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(c.model, c.field);
        scene.render();
        if (c.publishes) {
            EXPECT_TRUE(scene.lines.coords.empty());
            EXPECT_TRUE(scene.lines.indices.empty());
            EXPECT_EQ(scene.computations(), 1);
        } else {
            EXPECT_EQ(scene.lines.coords, scene.incoming.coords);
            EXPECT_EQ(scene.computations(), 0);
        }
    }
    // No flow field at all (no generators in the scene).
    Scene bare(&model, &field);
    bare.source.field = nullptr;
    bare.render();
    EXPECT_EQ(bare.lines.coords, bare.incoming.coords);
}

TEST(SoStreamlinerVzRender, SameInputSameStrokesAndEveryScaleEnds)
{
    for (double scale : {1.0, 20.0, 0.002}) {
        SCOPED_TRACE(scale);
        SbHeModelVz model;
        jitteredTorus(model, 2.0 * scale, 0.5 * scale, 48, 24);
        std::vector<SbVec3f> first;
        std::vector<int32_t> firstIndices;
        for (int run = 0; run < 2; ++run) {
            Scene scene(&model);
            scene.streamliner->stepSize = -1.0f; // the node's default
            scene.render();
            EXPECT_EQ(scene.computations(), 1);
            expectSoundStrokes(scene.lines, *scene.streamliner);
            EXPECT_GT(scene.lines.polylines().size(), 1u);
            if (run == 0) {
                first = scene.lines.coords;
                firstIndices = scene.lines.indices;
            } else {
                EXPECT_EQ(scene.lines.coords, first);
                EXPECT_EQ(scene.lines.indices, firstIndices);
            }
        }
        EXPECT_EQ(SoStreamlinerVz::seedPool.live(), 0);
        EXPECT_EQ(StrokeCollider::segPool.live(), 0);
    }
}

TEST(SoStreamlinerVzRender, StrokesJoinTheStoredLinesThroughTheMergers)
{
    // The application's order: silhouettes stored, the streamliner's strokes merged after them,
    // the union restored.
    SbHeModelVz model;
    flatPatch(model, 11);
    SbFlowFieldVz field;
    constantField(model, SbVec3f(0, 1, 0), field);
    Source source;
    source.model = &model;
    source.field = &field;
    LineSetSnapshot silhouettes;
    silhouettes.coords = {SbVec3f(0, 0, 1), SbVec3f(10, 0, 1), SbVec3f(10, 10, 1)};
    silhouettes.indices = {0, 1, 2, -1};
    silhouettes.thickness = {2.0f, 2.0f, 2.0f};
    LineSetSnapshot strokesOnly, merged;
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(callbackNode(Source::publish, &source));
    root->addChild(newLineSetSource(&silhouettes));
    auto* store = new SoLineMergerVz;
    root->addChild(store);
    auto* streamliner = new SoStreamlinerVz;
    streamliner->stepSize = 0.025f;
    root->addChild(streamliner);
    root->addChild(newLineSetProbe(&strokesOnly));
    auto* merge = new SoLineMergerVz;
    merge->method = SoLineMergerVz::LM_MERGE;
    root->addChild(merge);
    auto* restore = new SoLineMergerVz;
    restore->method = SoLineMergerVz::LM_RESTORE;
    root->addChild(restore);
    root->addChild(newLineSetProbe(&merged));
    {
        CaptureStdout quiet;
        renderScene(root, 16, 16);
    }
    root->unref();

    ASSERT_FALSE(strokesOnly.coords.empty());
    EXPECT_TRUE(strokesOnly.thickness.empty()); // the store emptied it
    EXPECT_EQ(strokesOnly.triangles.size(), strokesOnly.coords.size());
    ASSERT_EQ(merged.coords.size(), 3 + strokesOnly.coords.size());
    EXPECT_TRUE(std::equal(silhouettes.coords.begin(), silhouettes.coords.end(), merged.coords.begin()));
    ASSERT_EQ(merged.indices.size(), 4 + strokesOnly.indices.size());
    for (std::size_t i = 0; i < strokesOnly.indices.size(); ++i) {
        const int32_t expected = strokesOnly.indices[i] < 0 ? -1 : strokesOnly.indices[i] + 3;
        EXPECT_EQ(merged.indices[4 + i], expected);
    }
    // One thickness per merged vertex: the strokes bring none and get 1.0.
    ASSERT_EQ(merged.thickness.size(), merged.coords.size());
    for (std::size_t i = 0; i < merged.thickness.size(); ++i)
        EXPECT_EQ(merged.thickness[i], i < 3 ? 2.0f : 1.0f);
}

namespace {

const SoStreamlinerVz::TaperMethod taperMethods[] = {SoStreamlinerVz::TM_SPHERE, SoStreamlinerVz::TM_PLANE,
                                                     SoStreamlinerVz::TM_PLANE_AVG};

// The taper a vertex gets from its nearest neighbour at distance d.
float taperAt(const SoStreamlinerVz& node, double d)
{
    return float(std::max(std::min(d, double(node.probe)) - node.separation, 1e-6) / (node.probe - node.separation));
}

} // namespace

TEST(SoStreamlinerVzRender, TaperMatchesABruteForceSearchOfThePublishedStrokes)
{
    // Strokes radiating from a point of a flat patch: the later ones run inwards until they
    // meet the earlier ones, so the taper falls from 1 to its floor along them.  The oracle
    // rebuilds the strokes' segments (with the cross segments at their bends) and measures every
    // vertex against all of them; the plane measures in two dimensions, where the plane across
    // the stroke meets the patch in a line.
    SbHeModelVz model;
    flatPatch(model, 21); // separation 0.4, probe 0.48
    SbFlowFieldVz field;
    const SbVec3f centre(10.3f, 10.6f, 0);
    fieldOf(model, [&](const SbVec3f& p) { return p - centre; }, field);
    for (SoStreamlinerVz::TaperMethod method : taperMethods) {
        SCOPED_TRACE(method);
        Scene scene(&model, &field);
        scene.streamliner->taperMethod = method;
        scene.render();
        const SoStreamlinerVz& node = *scene.streamliner;
        const LineSetSnapshot& s = scene.lines;
        const auto lines = s.polylines();
        ASSERT_GT(lines.size(), 20u);
        ASSERT_EQ(s.taper.size(), s.triangles.size());
        StrokeCollider all(node.separation);
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (std::size_t j = 1; j < lines[i].size(); ++j)
                all.add(nullptr, nullptr, s.coords[lines[i][j - 1]], s.coords[lines[i][j]], int32_t(i),
                        j >= 2 ? &s.coords[lines[i][j - 2]] : nullptr);
        auto unit = [](SbVec3f v) { return v.length() > 0 ? v / v.length() : v; };
        std::size_t k = 0;
        int floorish = 0, between = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& l = lines[i];
            for (std::size_t j = 0; j < l.size(); ++j, ++k) {
                const SbVec3f P = s.coords[l[j]];
                SbVec3f t(0, 0, 0);
                if (j > 0)
                    t += unit(P - s.coords[l[j - 1]]);
                if (j + 1 < l.size())
                    t += unit(s.coords[l[j + 1]] - P);
                t = unit(t);
                const SbVec3f side = t.cross(SbVec3f(0, 0, 1));
                double sphere = node.probe, plane = node.probe, left = node.probe, right = node.probe;
                for (const StrokeCollider::Segment* g : all.ownedSegments) {
                    if (g->strokeId == int32_t(i))
                        continue;
                    double u, v;
                    const double near = segmentDistance(P, P, g->p0, g->p1, u, v);
                    const double along = (g->p1 - g->p0).dot(t);
                    const double f = std::fabs(along) > 1e-6 ? (P - g->p0).dot(t) / along : -1.0;
                    const double margin = all.tolerance() / g->length;
                    const bool crosses = f >= -margin && f <= 1 + margin;
                    const SbVec3f X = g->p0 + (g->p1 - g->p0) * float(f);
                    const double across = (X - P).length();
                    if (g->strokeId < int32_t(i)) {
                        sphere = std::min(sphere, near);
                        if (crosses)
                            plane = std::min(plane, across);
                    }
                    if (crosses) {
                        double& nearest = side.dot(X - P) < 0 ? left : right;
                        nearest = std::min(nearest, across);
                    }
                }
                const double d = method == SoStreamlinerVz::TM_SPHERE  ? sphere
                                 : method == SoStreamlinerVz::TM_PLANE ? plane
                                                                       : (left + right) / 2;
                ASSERT_GT(s.taper[k], 0.0f);
                ASSERT_LE(s.taper[k], 1.0f);
                EXPECT_NEAR(s.taper[k], taperAt(node, d), 1e-3f) << "stroke " << i << " vertex " << j;
                floorish += s.taper[k] < 0.01f ? 1 : 0;
                between += s.taper[k] > 0.1f && s.taper[k] < 0.9f ? 1 : 0;
            }
        }
        EXPECT_GT(floorish, 5);
        EXPECT_GT(between, 5);
    }
}

TEST(SoStreamlinerVzRender, AnIsolatedStrokeHasTaperOne)
{
    // A strip narrower than the separation holds one stroke, with no neighbour to taper it.
    SbHeModelVz model;
    addGrid(model, 21, 2, false, false, [](int i, int j) { return SbVec3f(float(i), 0.3f * j, 0.0f); });
    SbFlowFieldVz field;
    constantField(model, SbVec3f(1, 0, 0), field);
    for (SoStreamlinerVz::TaperMethod method : taperMethods) {
        SCOPED_TRACE(method);
        Scene scene(&model, &field);
        scene.streamliner->taperMethod = method;
        scene.render();
        ASSERT_EQ(scene.lines.polylines().size(), 1u);
        ASSERT_EQ(scene.lines.taper.size(), scene.lines.coords.size());
        for (float t : scene.lines.taper)
            EXPECT_EQ(t, 1.0f);
    }
}

TEST(SoStreamlinerVzRender, TaperOnAJitteredTorus)
{
    // Curved, irregular triangles: one value in (0, 1] per stroke vertex, 1 along the whole
    // first stroke under the sphere and the plane, and some strokes thinned by their neighbours.
    SbHeModelVz model;
    jitteredTorus(model, 2.0, 0.5, 48, 24);
    for (SoStreamlinerVz::TaperMethod method : taperMethods) {
        SCOPED_TRACE(method);
        Scene scene(&model);
        scene.streamliner->taperMethod = method;
        scene.render();
        const LineSetSnapshot& s = scene.lines;
        ASSERT_EQ(s.taper.size(), s.triangles.size());
        const auto lines = s.polylines();
        ASSERT_GT(lines.size(), 10u);
        int below = 0;
        for (float t : s.taper) {
            ASSERT_GT(t, 0.0f);
            ASSERT_LE(t, 1.0f);
            below += t < 0.5f ? 1 : 0;
        }
        EXPECT_GT(below, 0);
        if (method != SoStreamlinerVz::TM_PLANE_AVG) {
            for (std::size_t j = 0; j < lines[0].size(); ++j)
                EXPECT_EQ(s.taper[j], 1.0f) << "first stroke, vertex " << j;
        }
    }
}

TEST(SoStreamlinerVz, TaperMeasuresOfOneNeighbour)
{
    // Stroke 0 runs along y = 5 over a flat patch; the vertex of stroke 1 lies at distance d
    // from it, heading along x.  Separation 0.25, probe 0.5.
    SbHeModelVz model;
    flatPatch(model, 11);
    auto triangleAt = [&](const SbVec3f& p) -> const HeTriangle* {
        for (const HeTriangle* t : model.triangles) {
            float a, b;
            t->pointParameters(p, a, b);
            if (a >= -1e-6f && b >= -1e-6f && a + b <= 1 + 1e-6f)
                return t;
        }
        return nullptr;
    };
    SoStreamlinerVz* node = new SoStreamlinerVz;
    node->ref();
    node->separation = 0.25f;
    node->probe = 0.5f;
    StrokeCollider strokes(node->separation);
    const SbVec3f p0(3, 5, 0), p1(7, 5, 0);
    strokes.add(triangleAt(p0), triangleAt(p1), p0, p1, 0);
    const SbVec3f t(1, 0, 0);
    struct Case {
        float d;
        int32_t stroke;
        float sphere, plane, average;
        const char* what;
    };
    const float floor = 1e-6f / 0.25f;
    const Case cases[] = {
        {0.25f, 1, floor, floor, (0.375f - 0.25f) / 0.25f, "exactly at the separation"},
        {0.125f, 1, floor, floor, (0.3125f - 0.25f) / 0.25f, "inside the separation"},
        {0.375f, 1, 0.5f, 0.5f, (0.4375f - 0.25f) / 0.25f, "halfway to the probe distance"},
        {0.75f, 1, 1.0f, 1.0f, 1.0f, "beyond the probe distance"},
        {0.375f, 0, 1.0f, 1.0f, 1.0f, "the stroke itself"},
        {0.375f, -1, 1.0f, 1.0f, (0.4375f - 0.25f) / 0.25f, "a stroke accepted before it"},
    };
    for (const Case& c : cases) {
        const SbVec3f P(5, 5 + c.d, 0);
        const HeTriangle* T = triangleAt(P);
        EXPECT_FLOAT_EQ(node->taperSphere(P, t, T, strokes, c.stroke), c.sphere) << c.what;
        EXPECT_FLOAT_EQ(node->taperPlane(P, t, T, strokes, c.stroke), c.plane) << c.what;
        EXPECT_FLOAT_EQ(node->taperPlaneAverage(P, t, T, strokes, c.stroke), c.average) << c.what;
    }
    strokes.clear();
    node->unref();
}


namespace {

// The streamliner with its derivation of the lengths open to the tests.
class DerivingStreamliner : public SoStreamlinerVz {
public:
    using SoStreamlinerVz::deriveLengths;
};

// Field text as a scene file gives it, read by Coin (whose reader overflows on a huge value).
float readFloat(const std::string& field, const std::string& value)
{
    FloatingPointTrapsMasked masked;
    SoSeparator* root = readScene("#Inventor V2.1 ascii\nSoStreamlinerVz { " + field + " " + value + " }\n");
    if (!root)
        return -12345.0f;
    SoFieldContainer* node = root->getChild(0);
    float result = static_cast<SoSFFloat*>(node->getField(SbName(field.c_str())))->getValue();
    root->unref();
    return result;
}

} // namespace

TEST(SoStreamlinerVzRender, EveryLengthFieldValueEndsWithSoundStrokes)
{
    // Values a scene file, the engine or a library caller may give: not a number, infinite, 0,
    // negative, huge.  Every one takes a finite length (the floor or the default, with a message)
    // and the computation ends with strokes that keep the rules.  A torus 0.1 across: the floor
    // of 0.001 object units is a separation that fits it.
    SbHeModelVz model;
    jitteredTorus(model, 0.04, 0.01, 48, 24);
    struct Case {
        const char* field;
        float value;
        const char* message; // part of the expected message, or null for none
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"seperationDist", nan, "seperationDist nan is not a finite number: the default 0.02 is used"},
        {"seperationDist", inf, "seperationDist inf is not a finite number"},
        {"seperationDist", -inf, "seperationDist -inf is not a finite number"},
        {"seperationDist", 0.0f, "seperationDist 0 is not positive: the separation is 0.001"},
        {"seperationDist", -0.5f, "seperationDist -0.5 is not positive"},
        {"seperationDist", 1e30f, "seperationDist 1e+30 is more than the model's extent"},
        {"stepSize", nan, "stepSize nan is not a finite number: the default -1 is used"},
        {"stepSize", inf, "stepSize inf is not a finite number"},
        {"stepSize", -inf, "stepSize -inf is not a finite number"},
        {"stepSize", 0.0f, nullptr},
        {"stepSize", -0.5f, nullptr},
        {"stepSize", 1e30f, nullptr},
        {"probeDist", nan, "probeDist nan is not a finite number"},
        {"probeDist", 1e30f, nullptr},
        {"probeDist", 0.0f, nullptr},
        {"probeDist", -inf, "probeDist -inf is not a finite number"},
        {"maxLength", inf, "maxLength inf is not a finite number"},
        {"maxLength", 1e30f, nullptr},
        {"maxLength", -0.5f, nullptr},
        {"minLength", nan, "minLength nan is not a finite number"},
        {"minLength", -0.5f, nullptr},
        {"sharpEdge", nan, "sharpEdge nan is not a finite number"},
        {"sharpEdge", 1e30f, nullptr},
        {"maxBend", inf, "maxBend inf is not a finite number"},
        {"maxBend", 1e30f, nullptr},
        {"maxBend", 0.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        Scene scene(&model);
        static_cast<SoSFFloat*>(scene.streamliner->getField(c.field))->setValue(c.value);
        scene.render();
        const SoStreamlinerVz& n = *scene.streamliner;
        EXPECT_EQ(scene.computations(), 1) << scene.output;
        for (float length : {n.separation, n.probe, n.stepLength, n.minStrokeLength, n.maxStrokeLength}) {
            EXPECT_TRUE(std::isfinite(length));
            EXPECT_GT(length, 0.0f);
        }
        EXPECT_GT(n.probe, n.separation);
        EXPECT_LE(n.separation, 0.1f);
        EXPECT_LE(n.stepLength, 0.2f);
        if (c.message) {
            EXPECT_NE(scene.output.find(std::string("SoStreamlinerVz::compute: ") + c.message), std::string::npos)
                << scene.output;
        } else {
            EXPECT_EQ(scene.output.find("SoStreamlinerVz::compute"), std::string::npos) << scene.output;
        }
        expectSoundStrokes(scene.lines, n);
        EXPECT_EQ(SoStreamlinerVz::seedPool.live(), 0);
        EXPECT_EQ(StrokeCollider::segPool.live(), 0);
    }
}

TEST(SoStreamlinerVz, ASeparationTooSmallForTheModelIsRaisedToTheWorkBudget)
{
    // About 10 million stroke points at most, reckoned as surface area / separation^2: on a model
    // 400 units across with 70,000 square units of surface the smallest separation that fits is
    // sqrt(70000 / 1e7) = 0.0837.  A scene file's 1e39 reaches the node as Coin reads it.
    const float fromFile = readFloat("seperationDist", "1e39");
    struct Case {
        float value;
        float separation;
        const char* message; // null: no message
    };
    const float fits = float(std::sqrt(70000.0 / 1e7));
    const Case cases[] = {
        {0.0f, fits, "a separation of 0.001 would place about 7e+10 stroke points on this model, more than "
                     "10000000: the separation is raised to 0.0836"},
        {1e-9f, fits, "a separation of 4e-07 would place about"},
        {fromFile, fits, "the separation is raised to 0.0836"},
        {0.0002f, fits, "a separation of 0.08 would place about 1.09e+07 stroke points"},
        {0.0003f, 0.12f, nullptr},
        {0.02f, 8.0f, nullptr},
    };
    DerivingStreamliner* node = new DerivingStreamliner;
    node->ref();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        node->seperationDist = c.value;
        CaptureStdout out;
        node->deriveLengths(400.0f, 70000.0);
        const std::string output = out.stop();
        EXPECT_NEAR(node->separation, c.separation, 1e-4f * c.separation);
        EXPECT_FLOAT_EQ(node->separationSq, node->separation * node->separation);
        EXPECT_GT(node->probe, node->separation);
        if (c.message) {
            EXPECT_NE(output.find(c.message), std::string::npos) << output;
        } else {
            EXPECT_EQ(output, "");
        }
    }
    node->unref();
}

TEST(SoStreamlinerVzRender, TheSameModelAtAnySizeGivesTheSameStrokesScaled)
{
    // An open cylinder and a torus, 0.001, 1 and 1000 units across, with the same field (a
    // helix about the axis, made by hand so that only the streamliner sees the size): the
    // strokes of each size are those of size 1, scaled, and take as many points.
    for (int shape = 0; shape < 2; ++shape) {
        SCOPED_TRACE(shape == 0 ? "cylinder" : "torus");
        LineSetSnapshot unit;
        float unitSeparation = 0.0f;
        for (double scale : {1.0, 0.001, 1000.0}) {
            SCOPED_TRACE(scale);
            SbHeModelVz model;
            if (shape == 0)
                cylinder(model, 0.5 * scale, 48, 24, 1.0 * scale);
            else
                torus(model, 0.35 * scale, 0.15 * scale, 48, 24);
            SbFlowFieldVz field;
            fieldOf(model, [&](const SbVec3f& p) {
                const SbVec3f q = p / float(scale);
                return SbVec3f(-q[1], q[0], 0.7f) + q * 0.3f;
            }, field);
            Scene scene(&model, &field);
            scene.render();
            const SoStreamlinerVz& n = *scene.streamliner;
            expectSoundStrokes(scene.lines, n);
            EXPECT_NEAR(n.separation, 0.02 * scale, 1e-4 * scale);
            if (scale == 1.0) {
                unit = scene.lines;
                unitSeparation = n.separation;
                ASSERT_GT(unit.polylines().size(), 30u);
                continue;
            }
            const double strokes = double(scene.lines.polylines().size()), unitStrokes = double(unit.polylines().size());
            const double points = double(scene.lines.coords.size()), unitPoints = double(unit.coords.size());
            EXPECT_NEAR(strokes / unitStrokes, 1.0, 0.02) << strokes << " strokes against " << unitStrokes;
            EXPECT_NEAR(points / unitPoints, 1.0, 0.02) << points << " points against " << unitPoints;
            const double reach = 0.05 * unitSeparation;
            EXPECT_GT(matchedShare(unit.coords, scene.lines.coords, reach, float(1.0 / scale)), 0.98);
            EXPECT_GT(matchedShare(scene.lines.coords, unit.coords, reach * scale, float(scale)), 0.98);
        }
    }
}

TEST(SoStreamlinerVzRender, StepsCrossTheEdgesOfAFlatPatchButEndOnAFold)
{
    // On one plane a step runs its full length over as many edges as it meets: every segment but
    // each direction's last is one step long.  Where the surface folds (the roof's ridge, with
    // the sharp-edge test off) the step ends on the edge, so no segment leaves the surface.
    {
        SbHeModelVz model;
        flatPatch(model, 21);
        SbFlowFieldVz field;
        constantField(model, SbVec3f(1, 0.3f, 0), field);
        Scene scene(&model, &field);
        scene.render();
        const SoStreamlinerVz& node = *scene.streamliner;
        expectSoundStrokes(scene.lines, node);
        int full = 0, shorter = 0;
        for (const auto& l : scene.lines.polylines())
            for (std::size_t j = 1; j < l.size(); ++j) {
                const float d = (scene.lines.coords[l[j]] - scene.lines.coords[l[j - 1]]).length();
                EXPECT_LE(d, node.stepLength * 1.0001f);
                (d > node.stepLength * 0.9999f ? full : shorter) += 1;
            }
        // Only the two ends of a stroke take shorter steps.
        EXPECT_LE(shorter, 2 * int(scene.lines.polylines().size()));
        EXPECT_GT(full, 4 * shorter);
    }
    {
        SbHeModelVz model;
        roof(model);
        SbFlowFieldVz field;
        constantField(model, SbVec3f(1, 0.2f, 0), field);
        Scene scene(&model, &field);
        scene.streamliner->sharpEdge = 0.0f;
        scene.render();
        expectSoundStrokes(scene.lines, *scene.streamliner, false);
        int overRidge = 0;
        for (const auto& l : scene.lines.polylines())
            for (std::size_t j = 1; j < l.size(); ++j) {
                const SbVec3f& a = scene.lines.coords[l[j - 1]];
                const SbVec3f& b = scene.lines.coords[l[j]];
                const bool onEdge = std::fabs(a[0] - 6.0f) < 1e-4f || std::fabs(b[0] - 6.0f) < 1e-4f;
                if (onEdge || (a[0] - 6.0f) * (b[0] - 6.0f) > 0.0f)
                    continue;
                ++overRidge;
                ADD_FAILURE() << "a segment from x = " << a[0] << " to x = " << b[0] << " cuts under the ridge";
            }
        EXPECT_EQ(overRidge, 0);
        int onRidge = 0;
        for (const SbVec3f& p : scene.lines.coords)
            onRidge += std::fabs(p[0] - 6.0f) < 1e-4f ? 1 : 0;
        EXPECT_GT(onRidge, 0);
    }
}

TEST(SoStreamlinerVz, TheSeedsComeFromThePoolNamedAfterTheNode)
{
    // The tracer takes the node's seeds from one pool, which a leak message names after the node.
    EXPECT_EQ(&SoStreamlinerVz::seedPool, &StreamlineTracer::seedPool);
    EXPECT_STREQ(SoStreamlinerVz::seedPool.poolName(), "SoStreamlinerVz::seedPool");
}
