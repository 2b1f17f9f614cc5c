// The densifier and the expression thickener: one computation, two target elements.  Most tests
// run over both nodes; the line sets are hand-made strokes on half-edge models of analytic
// surfaces, published before the node as the streamliner would.
#include "strokes/SoLineDensifierVz.h"
#include "strokes/SoLineThickenerVz.h"

#include "CaptureStdout.h"
#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "RenderHarness.h"
#include "SceneCallbacks.h"
#include "StripModel.h"
#include "TestSurfaces.h"
#include "base/fields/SbCurvatureVz.h"
#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeVertex.h"
#include "base/halfedge/SbHeModelVz.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineThicknessElement.h"
#include "strokes/SoCurvatureElementVz.h"
#include "strokes/SoGenerateHeModelVz.h"
#include "strokes/SoHeModelElementVz.h"
#include "strokes/SoLineDensityElementVz.h"
#include "strokes/SoLineTaperElementVz.h"
#include "strokes/SoLineTriangleElementVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fenv.h>
#include <functional>
#include <string>
#include <vector>

namespace {

using Node = SoLineValueNodeVz;

// The two nodes, told apart by their target element.
struct Kind {
    const char* name;
    bool density; // SoLineDensityElementVz; else SoLineThicknessElement
};
const Kind kinds[] = {{"SoLineDensifierVz", true}, {"SoLineThickenerVz", false}};

Node* newNode(const Kind& kind)
{
    return static_cast<Node*>(SoType::fromName(kind.name).createInstance());
}

SbLineArray<float> target(const Kind& kind, SoState* state)
{
    return kind.density ? SoLineDensityElementVz::get(state) : SoLineThicknessElement::get(state);
}

// Every scene views the strokes through this camera: orthographic, at (0, 0, 5) looking down -z,
// 4 units high in a square window, near 1 and far 9.  So a point at height z has the normalised
// depth (4 - z) / 8, the view direction is V = (0, 0, 1) and the light comes from
// L = (-2/3, 2/3, 1/3) (the columns of the matrix scale x and y by 1/2 and z by -1/4).
SoOrthographicCamera* newCamera()
{
    auto* camera = new SoOrthographicCamera;
    camera->position.setValue(0.0f, 0.0f, 5.0f);
    camera->height = 4.0f;
    camera->nearDistance = 1.0f;
    camera->farDistance = 9.0f;
    return camera;
}
const SbVec3f lightDirection(-2.0f / 3.0f, 2.0f / 3.0f, 1.0f / 3.0f);

// Publishes a half-edge model and a curvature as their generator groups would (null: nothing).
struct StrokeModelSource {
    const SbHeModelVz* model = nullptr;
    const SbCurvatureVz* curvature = nullptr;
    static void publish(void* data, SoAction* action)
    {
        auto* self = static_cast<StrokeModelSource*>(data);
        SoState* state = action->getState();
        if (self->model)
            SoHeModelElementVz::set(state, nullptr, self->model);
        if (self->curvature)
            SoCurvatureElementVz::set(state, nullptr, self->curvature);
    }
};

// Records which array the target element points at after the node.
struct TargetRecorder {
    Kind kind;
    const float* values = nullptr;
    int32_t num = -1;
    static void record(void* data, SoAction* action)
    {
        auto* self = static_cast<TargetRecorder*>(data);
        const SbLineArray<float> a = target(self->kind, action->getState());
        self->values = a.values;
        self->num = a.num;
    }
};

// camera; model source; line source; Separator { node; recorder; probe; cube }.  The probe
// leaves render caches alone and the cube invites one, so a node that failed to keep its
// separator uncached would go unseen on later frames.
struct Rig {
    Kind kind;
    LineSetSnapshot in, out;
    StrokeModelSource stroke;
    TargetRecorder recorder;
    SoSeparator* root = new SoSeparator;
    Node* node;

    explicit Rig(const Kind& k) : kind(k), recorder{k}, node(newNode(k))
    {
        root->ref();
        root->addChild(newCamera());
        root->addChild(callbackNode(StrokeModelSource::publish, &stroke));
        root->addChild(newLineSetSource(&in));
        auto* sep = new SoSeparator;
        root->addChild(sep);
        sep->addChild(node);
        sep->addChild(callbackNode(TargetRecorder::record, &recorder));
        sep->addChild(newLineSetProbe(&out, false));
        sep->addChild(new SoCube);
    }
    ~Rig() { root->unref(); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    void render(int frames = 1) { renderScene(root, 32, 32, nullptr, SbColor(0, 0, 0), frames); }
    std::vector<float>& incoming() { return kind.density ? in.density : in.thickness; }
    const std::vector<float>& result() const { return kind.density ? out.density : out.thickness; }
    bool publishedOwnValues() const
    {
        return recorder.values == node->values.data() &&
               recorder.num == int32_t(node->values.size());
    }
    bool leftIncoming() const { return recorder.values == in.density.data() ||
                                       recorder.values == in.thickness.data(); }
};

// Appends one polyline to a snapshot: a point on each given triangle (weights of its corners,
// the centroid by default), with the triangle as its stroke triangle.
void addStroke(LineSetSnapshot& s, const SbHeModelVz& model, const std::vector<int>& triangles,
               SbVec3f weights = SbVec3f(1.0f, 1.0f, 1.0f) / 3.0f)
{
    for (int t : triangles) {
        HeTriangle* tri = model.triangles[size_t(t)];
        SbVec3f p(0.0f, 0.0f, 0.0f);
        for (int c = 0; c < 3; ++c)
            p += tri->v[c]->position * weights[c];
        s.indices.push_back(int32_t(s.coords.size()));
        s.coords.push_back(p);
        s.triangles.push_back(tri);
    }
    s.indices.push_back(-1);
}

// Unit-spaced 4 x 4 grids: one in the plane z = 0 (facing the viewer), one tilted about the x
// axis (z = y), whose normal is (0, -1, 1) / sqrt 2.  Cell (i, j) holds the triangles
// 2 (3 j + i) and 2 (3 j + i) + 1.
void flatGrid(SbHeModelVz& model)
{
    testsurfaces::addGrid(model, 4, 4, false, false, [](int i, int j) {
        return SbVec3f(float(i) - 1.5f, float(j) - 1.5f, 0.0f);
    });
}
void tiltedGrid(SbHeModelVz& model)
{
    testsurfaces::addGrid(model, 4, 4, false, false, [](int i, int j) {
        return SbVec3f(float(i) - 1.5f, float(j) - 1.5f, float(j) - 1.5f);
    });
}
int cell(int i, int j) { return 2 * (3 * j + i); }

// A line set without stroke triangles: four vertices in two polylines, as silhouettes come.
void silhouetteLines(LineSetSnapshot& s)
{
    s.coords = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(1, 1, 1), SbVec3f(0, 1, -1)};
    s.indices = {0, 1, 2, -1, 2, 3, -1};
}

::testing::AssertionResult allNear(const std::vector<float>& got, const std::vector<float>& want,
                                   float tolerance = 1e-5f)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " values, expected " << want.size();
    for (size_t k = 0; k < got.size(); ++k)
        if (!(std::fabs(got[k] - want[k]) <= tolerance))
            return ::testing::AssertionFailure() << "value " << k << " is " << got[k]
                                                 << ", expected " << want[k];
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(SoLineValueNodeVzRender, DefaultsGiveOneValuePerLineVertexInTheOwnArray)
{
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Rig rig(kind);
        EXPECT_FLOAT_EQ(rig.node->value.getValue(), 1.0f);
        EXPECT_EQ(rig.node->method.getValue(), Node::CONSTANT);
        EXPECT_EQ(rig.node->apply.getValue(), Node::REPLACE);
        EXPECT_TRUE(rig.node->workInPlace.getValue());
        EXPECT_EQ(rig.node->parserExpression.getValue(), SbString(""));

        silhouetteLines(rig.in); // coordinate 2 is used twice: two line vertices
        rig.render(6); // enough frames for a render cache to form, were it allowed
        EXPECT_EQ(rig.out.traversals, 6);
        EXPECT_TRUE(allNear(rig.result(), {1, 1, 1, 1, 1}));
        EXPECT_TRUE(rig.publishedOwnValues());
        EXPECT_TRUE(kind.density ? rig.out.thickness.empty() : rig.out.density.empty());
    }
}

TEST(SoLineValueNodeVz, FieldsAndEnumerationsReadByName)
{
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        SoSeparator* root = readScene(std::string(kind.name) +
                                      " { value 2.5 method RIM apply SCREEN workInPlace FALSE "
                                      "parserExpression \"TAPER*2\" }");
        ASSERT_NE(root, nullptr);
        SoSearchAction search;
        search.setType(SoType::fromName(kind.name));
        search.apply(root);
        ASSERT_NE(search.getPath(), nullptr);
        const Node* node = static_cast<const Node*>(search.getPath()->getTail());
        EXPECT_TRUE(node->getTypeId().getParent() == SoNode::getClassTypeId());
        EXPECT_FLOAT_EQ(node->value.getValue(), 2.5f);
        EXPECT_EQ(node->method.getValue(), Node::RIM);
        EXPECT_EQ(node->apply.getValue(), Node::SCREEN);
        EXPECT_FALSE(node->workInPlace.getValue());
        EXPECT_EQ(node->parserExpression.getValue(), SbString("TAPER*2"));
        root->unref();
        const char* names[] = {"PARSER", "CONSTANT", "CURVATURE", "DEPTH", "LIGHT", "RIM"};
        for (int m = 0; m < 6; ++m) {
            SoSeparator* r = readScene(std::string(kind.name) + " { method " + names[m] + " }");
            ASSERT_NE(r, nullptr) << names[m];
            r->unref();
        }
    }
}

TEST(SoLineValueNodeVzRender, ApplyModesInPlaceAndInTheOwnArray)
{
    // Computed value v = 0.5 (CONSTANT) against the incoming values a.
    const std::vector<float> a = {0.2f, 0.5f, 0.8f, 2.0f};
    struct Case {
        int apply;
        std::function<float(float)> expected;
    };
    const Case cases[] = {
        {Node::REPLACE, [](float) { return 0.5f; }},
        {Node::ADD, [](float x) { return x + 0.5f; }},
        {Node::SUB, [](float x) { return x - 0.5f; }},
        {Node::MUL, [](float x) { return x * 0.5f; }},
        {Node::SCREEN, [](float x) { return 1.0f - (1.0f - x) * 0.5f; }},
        {Node::MIN, [](float x) { return std::min(x, 0.5f); }},
        {Node::MAX, [](float x) { return std::max(x, 0.5f); }},
        {7, [](float) { return 0.5f; }},  // outside the enumeration: REPLACE
        {-1, [](float) { return 0.5f; }},
    };
    for (const Kind& kind : kinds)
        for (const Case& c : cases)
            for (bool inPlace : {true, false}) {
                SCOPED_TRACE(std::string(kind.name) + " apply " + std::to_string(c.apply) +
                             (inPlace ? " in place" : " own array"));
                Rig rig(kind);
                silhouetteLines(rig.in);
                rig.in.indices = {0, 1, -1, 2, 3, -1}; // four line vertices
                rig.incoming() = a;
                rig.node->value = 0.5f;
                rig.node->apply.setValue(c.apply);
                rig.node->workInPlace = inPlace;
                rig.render();
                std::vector<float> want;
                for (float x : a)
                    want.push_back(c.expected(x));
                EXPECT_TRUE(allNear(rig.result(), want));
                if (inPlace) {
                    // The incoming array itself holds the result; the element was not set again.
                    EXPECT_TRUE(allNear(rig.incoming(), want));
                    EXPECT_EQ(rig.recorder.values, rig.incoming().data());
                } else {
                    EXPECT_TRUE(allNear(rig.incoming(), a));
                    EXPECT_TRUE(rig.publishedOwnValues());
                }
            }
}

TEST(SoLineValueNodeVzRender, AnIncomingArrayThatDoesNotFitIsReplaced)
{
    // MUL 0.5 in place, but the incoming array is absent or not one value per line vertex: the
    // node publishes its own array with the computed value.
    const std::vector<std::vector<float>> incoming = {{}, {3.0f, 3.0f, 3.0f}, {3, 3, 3, 3, 3}};
    for (const Kind& kind : kinds)
        for (const auto& a : incoming) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(a.size()) + " incoming");
            Rig rig(kind);
            silhouetteLines(rig.in);
            rig.in.indices = {0, 1, -1, 2, 3, -1};
            rig.incoming() = a;
            rig.node->value = 0.5f;
            rig.node->apply = Node::MUL;
            rig.render();
            EXPECT_TRUE(allNear(rig.result(), {0.5f, 0.5f, 0.5f, 0.5f}));
            EXPECT_TRUE(rig.publishedOwnValues());
            EXPECT_TRUE(allNear(rig.incoming(), a)); // untouched
        }
}

TEST(SoLineValueNodeVzRender, MethodsAndVariablesOnKnownGeometry)
{
    SbHeModelVz flat, tilted;
    flatGrid(flat);
    tiltedGrid(tilted);
    const float r = std::sqrt(0.5f);
    // Light on the flat grid: N = (0, 0, 1), N . L = 1/3; on the tilted one N . L = -r/3.
    const float flatLight = 1.0f - 1.0f / 3.0f, tiltedLight = 1.0f - r / 3.0f;
    struct Case {
        const char* what;
        const SbHeModelVz* model;
        bool alongX; // the stroke runs through the cells of row 1 along x, else of column 1 along y
        int method;
        const char* expression;
        std::vector<float> taper;
        float expected; // at every vertex, before the factor value = 2
    };
    const Case cases[] = {
        {"TAPER without taper", &flat, true, Node::PARSER, "TAPER", {}, 1.0f},
        {"TAPER", &flat, true, Node::PARSER, "TAPER", {0.25f, 0.25f, 0.25f}, 0.25f},
        {"TAPER of another count", &flat, true, Node::PARSER, "TAPER", {0.25f, 0.25f}, 1.0f},
        {"DEPTH variable", &flat, true, Node::PARSER, "DEPTH", {}, -0.5f},
        {"DEPTH method", &flat, true, Node::DEPTH, "", {}, 0.5f},
        {"RIM facing", &flat, true, Node::PARSER, "RIM", {}, 0.0f},
        {"RIM tilted", &tilted, true, Node::PARSER, "RIM", {}, 1.0f - r},
        {"RIM method", &tilted, true, Node::RIM, "", {}, 1.0f - r},
        {"LIGHT", &flat, true, Node::PARSER, "LIGHT", {}, flatLight},
        {"LIGHT method", &tilted, true, Node::LIGHT, "", {}, tiltedLight},
        {"ISO across the tilt", &tilted, true, Node::PARSER, "ISO", {}, r},
        {"ISO along the tilt", &tilted, false, Node::PARSER, "ISO", {}, 1.0f},
        {"ISO facing", &flat, false, Node::PARSER, "ISO", {}, 1.0f},
        {"expression", &tilted, true, Node::PARSER, "ABS(ISO - 1) + RIM * 2", {},
         1 - r + 2 * (1 - r)},
        {"faulty expression", &flat, true, Node::PARSER, "2 3", {}, 0.0f},
        {"empty expression", &flat, true, Node::PARSER, "", {}, 0.0f},
    };
    for (const Kind& kind : kinds)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
            Rig rig(kind);
            rig.stroke.model = c.model;
            if (c.alongX)
                addStroke(rig.in, *c.model, {cell(0, 1), cell(1, 1), cell(2, 1)});
            else
                addStroke(rig.in, *c.model, {cell(1, 0), cell(1, 1), cell(1, 2)});
            rig.in.taper = c.taper;
            // Faulty expressions compute 0 before the apply mode: ADD keeps the incoming values.
            rig.incoming() = {0.5f, 0.5f, 0.5f};
            rig.node->apply = Node::ADD;
            rig.node->value = 2.0f;
            rig.node->method.setValue(c.method);
            rig.node->parserExpression = c.expression;
            CaptureStdout quiet;
            rig.render();
            quiet.stop();
            const float v = 0.5f + c.expected * 2.0f;
            EXPECT_TRUE(allNear(rig.result(), {v, v, v}));
        }
}

TEST(SoLineValueNodeVzRender, IsoOfAOneVertexPolylineIsOne)
{
    SbHeModelVz tilted;
    tiltedGrid(tilted);
    Rig rig(kinds[0]);
    rig.stroke.model = &tilted;
    addStroke(rig.in, tilted, {cell(0, 1), cell(1, 1), cell(2, 1)}); // ISO sqrt(1/2) along x
    addStroke(rig.in, tilted, {cell(1, 1)});
    rig.node->method = Node::PARSER;
    rig.node->parserExpression = "ISO";
    CaptureStdout quiet;
    rig.render();
    const float r = std::sqrt(0.5f);
    EXPECT_TRUE(allNear(rig.result(), {r, r, r, 1.0f}));
}

TEST(SoLineValueNodeVzRender, CurvatureOnASphereIsMinusOneOverTheRadius)
{
    const double R = 2.0;
    SbHeModelVz sphere;
    testsurfaces::icosphere(sphere, R, 3);
    SbCurvatureVz curvature;
    CaptureStdout quiet;
    curvature.from(sphere);
    quiet.stop();

    // Strokes on triangles whose three corners have a fit (umbilic vertices have none).
    std::vector<int> fitted;
    for (const HeTriangle* tri : sphere.triangles) {
        bool all = true;
        for (const HeVertex* v : tri->v)
            all = all && !curvature.curvatures[size_t(v->index)]->degenerate;
        if (all && fitted.size() < 40)
            fitted.push_back(tri->index);
    }
    ASSERT_GE(fitted.size(), 20u);
    for (const Kind& kind : kinds)
        for (int method : {int(Node::PARSER), int(Node::CURVATURE)}) {
            SCOPED_TRACE(std::string(kind.name) +
                         (method == Node::PARSER ? " PARSER" : " CURVATURE"));
            Rig rig(kind);
            rig.stroke.model = &sphere;
            rig.stroke.curvature = &curvature;
            addStroke(rig.in, sphere, fitted, SbVec3f(0.5f, 0.3f, 0.2f));
            rig.node->method.setValue(method);
            rig.node->parserExpression = "CURVATURE";
            CaptureStdout dump;
            rig.render();
            dump.stop();
            // CURVATURE is minus the mean curvature; the method gives 1 - the mean curvature.
            const float want = method == Node::PARSER ? float(-1.0 / R) : float(1.0 - 1.0 / R);
            EXPECT_TRUE(allNear(rig.result(), std::vector<float>(fitted.size(), want), 0.03f));
        }
}

TEST(SoLineValueNodeVzRender, WhatCannotBeComputedPublishesAnEmptyElement)
{
    SbHeModelVz flat, other, small;
    flatGrid(flat);
    flatGrid(other);               // same size, another stamp
    testsurfaces::flatPatch(small, 2); // four vertices
    SbCurvatureVz curvature, otherCurvature, shortCurvature;
    CaptureStdout quiet;
    curvature.from(flat);
    otherCurvature.from(other);
    shortCurvature.from(small);
    quiet.stop();

    struct Case {
        const char* what;
        int method;
        const char* expression;
        bool triangles;             // the line set carries its stroke triangles
        const SbHeModelVz* model;   // published model
        const SbCurvatureVz* curvature;
        bool computed;              // values are published after all
    };
    const Case cases[] = {
        {"ISO on silhouettes", Node::PARSER, "ISO", false, nullptr, nullptr, false},
        {"LIGHT on silhouettes", Node::LIGHT, "", false, nullptr, nullptr, false},
        {"RIM on silhouettes", Node::RIM, "", false, nullptr, nullptr, false},
        {"DEPTH on silhouettes", Node::PARSER, "DEPTH*TAPER", false, nullptr, nullptr, true},
        {"no curvature", Node::CURVATURE, "", true, &flat, nullptr, false},
        {"expression without curvature", Node::PARSER, "1 + CURVATURE", true, &flat, nullptr,
         false},
        {"expression with curvature", Node::PARSER, "1 + CURVATURE", true, &flat, &curvature, true},
        {"curvature of another model", Node::CURVATURE, "", true, &flat, &otherCurvature, false},
        {"expression, curvature of another model", Node::PARSER, "CURVATURE", true, &flat,
         &otherCurvature, false},
        {"curvature too short, no model", Node::CURVATURE, "", true, nullptr, &shortCurvature,
         false},
        {"curvature fits, no model", Node::CURVATURE, "", true, nullptr, &curvature, true},
        {"unknown method", 9, "", true, &flat, &curvature, false},
    };
    for (const Kind& kind : kinds)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
            Rig rig(kind);
            addStroke(rig.in, flat, {cell(0, 2), cell(1, 2), cell(2, 2)});
            if (!c.triangles)
                rig.in.triangles.clear();
            rig.stroke.model = c.model;
            rig.stroke.curvature = c.curvature;
            rig.incoming() = {0.5f, 0.5f, 0.5f};
            rig.node->apply = Node::MUL;
            rig.node->value = 3.0f; // no computed value leaves 0.5 as it is
            rig.node->method.setValue(c.method);
            rig.node->parserExpression = c.expression;
            CaptureStdout dump;
            rig.render();
            dump.stop();
            if (c.computed) {
                EXPECT_EQ(rig.result().size(), 3u);
                EXPECT_NE(rig.incoming()[0], 0.5f); // worked in place
            } else {
                EXPECT_EQ(rig.recorder.num, 0);
                EXPECT_EQ(rig.recorder.values, nullptr);
                EXPECT_TRUE(allNear(rig.incoming(), {0.5f, 0.5f, 0.5f})); // nothing written
            }
        }
}

TEST(SoLineValueNodeVzRender, EmptyOrBrokenLineSetsPublishAnEmptyElement)
{
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // No index list at all.
        {
            Rig rig(kind);
            rig.in.coords = {SbVec3f(0, 0, 0)};
            rig.render();
            EXPECT_EQ(rig.recorder.num, 0);
        }
        // An index outside the coordinates where positions are needed: said once, nothing
        // computed; CONSTANT needs no positions.
        for (int method : {int(Node::DEPTH), int(Node::CONSTANT)}) {
            Rig rig(kind);
            silhouetteLines(rig.in);
            rig.in.indices = {0, 1, 7, -1};
            rig.node->method.setValue(method);
            CaptureStdout capture;
            rig.render();
            const std::string out = capture.stop();
            if (method == Node::DEPTH) {
                EXPECT_EQ(rig.recorder.num, 0);
                EXPECT_EQ(out, std::string(kind.name) + "::computeValues: 1 index outside the 4 "
                                                        "coordinates: no values\n");
            } else {
                EXPECT_TRUE(allNear(rig.result(), {1, 1, 1}));
                EXPECT_EQ(out, "");
            }
        }
    }
}

TEST(SoLineValueNodeVzRender, NonFiniteResultsAreStoredAsZero)
{
    // A value that is not a finite float counts as 0, before the apply mode and after it.
    struct Case {
        const char* expression;
        float value;
        float incoming;
        int apply;
        float expected;
    };
    const Case cases[] = {
        {"10^50", 1.0f, 1.0f, Node::REPLACE, 0.0f}, // beyond the float range
        {"0-10^50", 1.0f, 1.0f, Node::ADD, 1.0f},
        {"(0-1)^0.5", 1.0f, 1.0f, Node::MAX, 1.0f}, // not a number
        {"(0-1)^0.5", 1.0f, -1.0f, Node::MAX, 0.0f},
        {"0^(0-1)", 1.0f, 1.0f, Node::MUL, 0.0f},   // infinite
        {"1000", 1e36f, 1.0f, Node::REPLACE, 0.0f}, // the factor overflows
        {"1", 1e30f, 1e30f, Node::MUL, 0.0f},       // the apply mode overflows
        {"1", 3e38f, 3e38f, Node::ADD, 0.0f},
    };
    for (const Kind& kind : kinds)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.expression);
            Rig rig(kind);
            silhouetteLines(rig.in);
            rig.incoming().assign(5, c.incoming);
            rig.node->method = Node::PARSER;
            rig.node->parserExpression = c.expression;
            rig.node->value = c.value;
            rig.node->apply.setValue(c.apply);
            CaptureStdout dump;
            rig.render();
            dump.stop();
            EXPECT_TRUE(allNear(rig.result(), std::vector<float>(5, c.expected)));
        }
}

TEST(SoLineValueNodeVzRender, TheExpressionIsCompiledOncePerText)
{
    Rig rig(kinds[1]);
    silhouetteLines(rig.in);
    rig.node->method = Node::PARSER;
    rig.node->parserExpression = "DEPTH + 1";
    CaptureStdout first;
    rig.render(3);
    EXPECT_EQ(first.stop(), "LineSthScalarEngineVz::Parser: DEPTH 1 + \n");
    // Depths (4 - z) / 8 of the five line vertices.
    EXPECT_TRUE(allNear(rig.result(), {0.5f, 0.5f, 5 / 8.0f, 5 / 8.0f, 3 / 8.0f}));

    // A new text is compiled on the next traversal.
    rig.node->parserExpression = "2";
    CaptureStdout second;
    rig.render(2);
    EXPECT_EQ(second.stop(), "LineSthScalarEngineVz::Parser: 2 \n");
    EXPECT_TRUE(allNear(rig.result(), {2, 2, 2, 2, 2}));
    EXPECT_EQ(rig.out.traversals, 5);
}

TEST(SoLineValueNodeVz, StatusCodesOfTheSharedComputation)
{
    // computeValues called from a callback in the scene, with the line set of the source.
    SbHeModelVz flat;
    flatGrid(flat);
    LineSetSnapshot lines;
    addStroke(lines, flat, {cell(0, 0), cell(1, 0)});
    struct Call {
        Node* node;
        int method, apply;
        bool inPlace;
        std::vector<float> incoming;
        std::vector<float> values;
        int status = -1;
        static void run(void* data, SoAction* action)
        {
            auto* c = static_cast<Call*>(data);
            c->status = c->node->computeValues(c->values, c->method, c->apply, c->inPlace, 3.0f,
                                               c->incoming.empty() ? nullptr : c->incoming.data(),
                                               int32_t(c->incoming.size()), action->getState());
        }
    };
    struct Case {
        int method;
        bool inPlace;
        std::vector<float> incoming;
        int status;
        std::vector<float> values;   // the node's array afterwards
        std::vector<float> incomingAfter;
    };
    const Case cases[] = {
        {Node::CONSTANT, true, {1, 1}, Node::IN_PLACE, {}, {4, 4}},
        {Node::CONSTANT, false, {1, 1}, Node::OWN_VALUES, {4, 4}, {1, 1}},
        {Node::CONSTANT, true, {1, 1, 1}, Node::OWN_VALUES, {3, 3}, {1, 1, 1}},
        {Node::CURVATURE, true, {1, 1}, Node::NOT_COMPUTABLE, {}, {1, 1}},
        {6, true, {1, 1}, Node::UNKNOWN_METHOD, {}, {1, 1}},
        {-1, false, {}, Node::UNKNOWN_METHOD, {}, {}},
    };
    for (const Kind& kind : kinds)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + " method " + std::to_string(c.method));
            Node* node = newNode(kind);
            node->ref();
            Call call{node, c.method, Node::ADD, c.inPlace, c.incoming, {}};
            SoSeparator* root = new SoSeparator;
            root->ref();
            root->addChild(newCamera());
            root->addChild(newLineSetSource(&lines));
            root->addChild(callbackNode(Call::run, &call));
            SoCallbackAction action;
            action.apply(root);
            EXPECT_EQ(call.status, c.status);
            if (c.status == Node::OWN_VALUES) {
                EXPECT_TRUE(allNear(call.values, c.values));
            }
            EXPECT_TRUE(allNear(call.incoming, c.incomingAfter));
            root->unref();
            node->unref();
        }
}

TEST(SoLineValueNodeVz, CallbackTraversalsPublishWhereTheElementsAreEnabled)
{
    // The line source enables the line elements for callback traversals too.
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Rig rig(kind);
        silhouetteLines(rig.in);
        rig.node->value = 0.25f;
        rig.out.recordCallbacks = true;
        SoCallbackAction action;
        action.apply(rig.root);
        EXPECT_EQ(rig.out.traversals, 1);
        EXPECT_TRUE(allNear(rig.result(), {0.25f, 0.25f, 0.25f, 0.25f, 0.25f}));
    }
}

TEST(SoLineValueNodeVz, NoFloatingPointFaultOnHostileValues)
{
    // Overflowing and undefined expressions, huge factors and incoming values, a zero-area stroke
    // triangle and a stroke that stands still: computed with the faults trapped.
    SbHeModelVz model;
    flatGrid(model);
    SbHeModelVz sliver; // triangle 0 has three points on one line
    sliver.add(SbVec3f(0, 0, 0), 0);
    sliver.add(SbVec3f(1, 0, 0), 1);
    sliver.add(SbVec3f(2, 0, 0), 2);
    sliver.add(SbVec3f(0, 1, 0), 3);
    sliver.add(0, 1, 2, 0);
    sliver.add(0, 3, 1, 1);
    sliver.finalize();
    SbCurvatureVz curvature, sliverCurvature;
    CaptureStdout quiet;
    curvature.from(model);
    sliverCurvature.from(sliver);
    quiet.stop();
    const char* expressions[] = {"10^50", "(0-1)^0.5", "0^(0-1)", "ISO/RIM + LIGHT*DEPTH",
                                 "CURVATURE^2 - TAPER"};
    for (const Kind& kind : kinds)
        for (bool thin : {false, true})
            for (int method = Node::PARSER; method <= Node::RIM; ++method)
                for (const char* expression : expressions)
                    for (int apply : {int(Node::ADD), int(Node::MUL), int(Node::SCREEN)}) {
                        Rig rig(kind);
                        const SbHeModelVz& m = thin ? sliver : model;
                        addStroke(rig.in, m, {0, 1, 1}); // the last two points coincide
                        rig.stroke.model = &m;
                        rig.stroke.curvature = thin ? &sliverCurvature : &curvature;
                        rig.incoming() = {3e38f, -3e38f, 1e30f};
                        rig.node->method.setValue(method);
                        rig.node->parserExpression = expression;
                        rig.node->value = 1e36f;
                        rig.node->apply.setValue(apply);
                        rig.out.recordCallbacks = true;
                        SoCallbackAction action;
                        CaptureStdout dump;
                        feclearexcept(FE_ALL_EXCEPT);
                        feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
                        action.apply(rig.root);
                        fedisableexcept(FE_ALL_EXCEPT);
                        dump.stop();
                        ASSERT_EQ(rig.result().size(), 3u) << kind.name << " " << method;
                        for (float v : rig.result())
                            ASSERT_TRUE(std::isfinite(v));
                    }
}

namespace {

// Hand-made strokes on the current half-edge model, standing in for the streamliner: ten
// polylines of six points, each through the centroids of consecutive triangles, with a taper
// that falls off towards the ends.  Rebuilt when the model's stamp changes.
struct TorusStrokes {
    LineSetSnapshot strokes;
    ChangeStamp seen = 0;
    const SbHeModelVz* seenModel = nullptr;
    static void publish(void* data, SoAction* action)
    {
        if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
            return;
        auto* self = static_cast<TorusStrokes*>(data);
        SoState* state = action->getState();
        SoCacheElement::invalidate(state);
        const SbHeModelVz* model = SoHeModelElementVz::get(state);
        if (!model)
            return;
        if (model != self->seenModel || model->changeStamp != self->seen) {
            self->seenModel = model;
            self->seen = model->changeStamp;
            self->strokes = LineSetSnapshot();
            const int n = int(model->triangles.size());
            for (int s = 0; s < 10; ++s) {
                std::vector<int> tris;
                for (int j = 0; j < 6; ++j)
                    tris.push_back((s * n / 10 + 2 * j) % n);
                addStroke(self->strokes, *model, tris);
                for (int j = 0; j < 6; ++j)
                    self->strokes.taper.push_back(1.0f - 0.15f * float(std::abs(2 * j - 5)));
            }
        }
        SoNode* node = action->getCurPathTail();
        const LineSetSnapshot& s = self->strokes;
        SoCoordinateElement::set3(state, node, int32_t(s.coords.size()), s.coords.data());
        SoLineCoordinateIndexElement::set(state, node, int32_t(s.indices.size()), s.indices.data());
        SoLineTriangleElementVz::set(state, node, int32_t(s.triangles.size()), s.triangles.data());
        SoLineTaperElementVz::set(state, node, int32_t(s.taper.size()), s.taper.data());
    }
};

} // namespace

TEST(SoLineValueNodeVzRender, StrokesOnATorusGetOneDensityAndOneThicknessPerVertex)
{
    // The application's order on a stripped torus: winged-edge mesh, half-edge model, curvature,
    // then in the line pipeline the strokes, the expression thickener and the densifier.
    const StripModel torus = StripModel::torus(16, 32, 2.0f, 0.5f);
    SoSeparator* root = readScene(
        "Separator { SoGenerateWingedEdge { " + torus.inventorText() +
        " } SoGenerateHeModelVz { } SoGenerateCurvatureVz { } Separator { "
        "SoLineThickenerVz { method PARSER parserExpression \"2*TAPER + CURVATURE\" } "
        "SoLineDensifierVz { method RIM value 3 } } }");
    ASSERT_NE(root, nullptr);
    SoSearchAction search;
    search.setType(SoLineThickenerVz::getClassTypeId());
    search.apply(root);
    ASSERT_NE(search.getPath(), nullptr);
    auto* lines = static_cast<SoGroup*>(search.getPath()->getNodeFromTail(1));
    TorusStrokes strokes;
    LineSetSnapshot seen;
    lines->insertChild(callbackNode(TorusStrokes::publish, &strokes), 0);
    lines->addChild(newLineSetProbe(&seen, false));
    root->insertChild(newCamera(), 0);

    CaptureStdout quiet;
    renderScene(root, 64, 64, nullptr, SbColor(0, 0, 0), 6);
    quiet.stop();
    EXPECT_EQ(seen.traversals, 6);
    const size_t nv = strokes.strokes.triangles.size();
    ASSERT_EQ(nv, 60u);
    ASSERT_EQ(seen.thickness.size(), nv);
    ASSERT_EQ(seen.density.size(), nv);
    ASSERT_EQ(seen.triangles.size(), nv);
    // Thickness: twice the taper minus the mean curvature, which lies between the inner and the
    // outer equator's (1/r + 1/(R -+ r)) / 2 on this torus.
    for (size_t k = 0; k < nv; ++k) {
        const float taper = strokes.strokes.taper[k];
        EXPECT_GT(seen.thickness[k], 2 * taper - (2 + 1 / 2.5f) / 2 - 0.1f) << k;
        EXPECT_LT(seen.thickness[k], 2 * taper - (2 - 1 / 1.5f) / 2 + 0.1f) << k;
        EXPECT_GE(seen.density[k], 0.0f) << k;
        EXPECT_LE(seen.density[k], 3.0f) << k;
    }
    root->unref();
}

TEST(SoLineValueNodeVzRender, StreamlinerStrokesOnATorusGetOneDensityAndOneThicknessPerVertex)
{
    // As above with the real strokes: the streamliner traces the flow field of the stripped
    // torus and publishes its strokes with their triangles and taper values, which the
    // thickener's expression reads.
    const StripModel torus = StripModel::torus(16, 32, 2.0f, 0.5f);
    SoSeparator* root = readScene(
        "Separator { SoGenerateWingedEdge { " + torus.inventorText() +
        " } SoGenerateHeModelVz { } SoGenerateCurvatureVz { } SoGenerateFlowFieldVz { } Separator { "
        "SoStreamlinerVz { stepSize 0.025 taperMethod TM_PLANE } "
        "SoLineThickenerVz { method PARSER parserExpression \"2*TAPER + CURVATURE\" } "
        "SoLineDensifierVz { method RIM value 3 } } }");
    ASSERT_NE(root, nullptr);
    SoSearchAction search;
    search.setType(SoLineThickenerVz::getClassTypeId());
    search.apply(root);
    ASSERT_NE(search.getPath(), nullptr);
    auto* lines = static_cast<SoGroup*>(search.getPath()->getNodeFromTail(1));
    LineSetSnapshot seen;
    lines->addChild(newLineSetProbe(&seen, false));
    root->insertChild(newCamera(), 0);

    CaptureStdout out;
    renderScene(root, 64, 64, nullptr, SbColor(0, 0, 0), 4);
    const std::string output = out.stop();
    EXPECT_EQ(seen.traversals, 4);
    std::size_t computations = 0;
    for (std::size_t at = output.find("SoStreamlinerVz: 0"); at != std::string::npos;
         at = output.find("SoStreamlinerVz: 0", at + 1))
        ++computations;
    EXPECT_EQ(computations, 1u) << output; // the later frames republish the strokes
    std::size_t nv = 0;
    for (int32_t i : seen.indices)
        nv += i >= 0 ? 1 : 0;
    ASSERT_GT(seen.polylines().size(), 5u);
    ASSERT_EQ(seen.triangles.size(), nv);
    ASSERT_EQ(seen.taper.size(), nv);
    ASSERT_EQ(seen.thickness.size(), nv);
    ASSERT_EQ(seen.density.size(), nv);
    int tapered = 0;
    for (size_t k = 0; k < nv; ++k) {
        const float taper = seen.taper[k];
        ASSERT_GT(taper, 0.0f) << k;
        ASSERT_LE(taper, 1.0f) << k;
        tapered += taper < 0.9f ? 1 : 0;
        EXPECT_GT(seen.thickness[k], 2 * taper - (2 + 1 / 2.5f) / 2 - 0.1f) << k;
        EXPECT_LT(seen.thickness[k], 2 * taper - (2 - 1 / 1.5f) / 2 + 0.1f) << k;
        EXPECT_GE(seen.density[k], 0.0f) << k;
        EXPECT_LE(seen.density[k], 3.0f) << k;
    }
    EXPECT_GT(tapered, 0); // the taper values reach the expression, not a constant 1
    root->unref();
}

namespace {

// What a node that never saw the rig's inputs computes from them: a new rig with a copy of the
// line set, the model, the curvature, the camera and the node's fields, drawn once.
std::vector<float> freshResult(const Rig& rig, const LineSetSnapshot& in)
{
    Rig fresh(rig.kind);
    fresh.in = in;
    fresh.stroke = rig.stroke;
    fresh.node->copyFieldValues(rig.node);
    static_cast<SoOrthographicCamera*>(fresh.root->getChild(0))
        ->copyFieldValues(rig.root->getChild(0));
    fresh.render();
    return fresh.result();
}

} // namespace

TEST(SoLineValueNodeVzRender, KeptValuesFollowEveryInput)
{
    // Frame after frame in one rig, each input is changed in turn, in place where it is an
    // array; the values published are always those a new node computes from the same inputs.
    // A curved grid, so that another stroke triangle has other normals and curvatures.
    SbHeModelVz flat, curved;
    flatGrid(flat);
    testsurfaces::addGrid(curved, 4, 4, false, false, [](int i, int j) {
        const float x = float(i) - 1.5f, y = float(j) - 1.5f;
        return SbVec3f(x, y, 0.2f * x * x - 0.1f * y * y + 0.05f * x * y);
    });
    SbCurvatureVz curvature;
    {
        CaptureStdout quiet;
        curvature.from(curved);
    }
    for (const Kind& kind : kinds)
        for (bool inPlace : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (inPlace ? " in place" : " own array"));
            Rig rig(kind);
            rig.stroke.model = &curved;
            rig.stroke.curvature = &curvature;
            addStroke(rig.in, curved, {cell(0, 1), cell(1, 1), cell(2, 1)},
                      SbVec3f(0.5f, 0.3f, 0.2f));
            addStroke(rig.in, curved, {cell(1, 0), cell(1, 1) + 1, cell(1, 2), cell(2, 2)});
            rig.in.taper = {0.2f, 0.5f, 1.0f, 0.7f, 0.9f, 0.4f, 0.3f};
            rig.incoming() = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
            rig.node->method = Node::PARSER;
            rig.node->parserExpression = "CURVATURE + DEPTH*2 + LIGHT*3 + RIM*5 + ISO*7 + TAPER*11";
            rig.node->apply = Node::ADD;
            rig.node->workInPlace = inPlace;
            auto* camera = static_cast<SoOrthographicCamera*>(rig.root->getChild(0));
            const struct {
                const char* change;
                std::function<void()> apply;
            } steps[] = {
                {"nothing", [] {}},
                {"nothing again", [] {}},
                {"a coordinate in place", [&] { rig.in.coords[1] += SbVec3f(0.1f, 0.05f, 0.05f); }},
                {"a taper value in place", [&] { rig.in.taper[4] = 0.1f; }},
                {"an incoming value in place", [&] { rig.incoming()[2] = 0.9f; }},
                {"a stroke triangle", [&] { rig.in.triangles[5] = curved.triangles[size_t(cell(0, 2))]; }},
                {"the camera's height", [&] { camera->height = 3.0f; }},
                {"the camera", [&] { camera->position = SbVec3f(0.3f, -0.2f, 5.0f);
                                     camera->orientation = SbRotation(SbVec3f(1, 0, 0), 0.2f); }},
                {"the expression", [&] { rig.node->parserExpression = "LIGHT - RIM*ISO"; }},
                {"the apply mode", [&] { rig.node->apply = Node::MUL; }},
                {"the factor", [&] { rig.node->value = 0.5f; }},
                {"the method", [&] { rig.node->method = Node::DEPTH; }},
                {"another model", [&] {
                     rig.in = LineSetSnapshot();
                     rig.stroke.model = &flat;
                     rig.stroke.curvature = nullptr;
                     addStroke(rig.in, flat, {cell(0, 0), cell(1, 1), cell(2, 2)});
                     rig.incoming() = {0.3f, 0.3f, 0.3f};
                     rig.node->method = Node::RIM; }},
                {"nothing at the end", [] {}},
            };
            for (const auto& step : steps) {
                SCOPED_TRACE(step.change);
                step.apply();
                const LineSetSnapshot before = rig.in; // in place, the node writes into it
                CaptureStdout quiet;
                rig.render();
                const std::vector<float> kept = rig.result();
                const std::vector<float> fresh = freshResult(rig, before);
                quiet.stop();
                ASSERT_FALSE(kept.empty());
                EXPECT_EQ(kept, fresh);
            }
        }
}
