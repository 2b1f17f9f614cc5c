// The winged-edge shape: what each visualisation mode shows offscreen, what reaches OpenGL, how
// its display lists follow the mesh, and the edges it sends into the line set.
#include "LineSetProbe.h"
#include "MeshProbe.h"
#include "RenderHarness.h"
#include "SampleModel.h"
#include "StripModel.h"

#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/computeVertexCurvature.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoWingedEdge.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const int size = 64;
const SbColor background(0, 0, 0);
const SbColor grey(0.7f, 0.7f, 0.7f);
const SbColor white(1, 1, 1);
const SbColor yellow(1, 1, 0);
const SbColor darkGreen(0, 0.5f, 0);
const SbColor red(1, 0, 0);
const SbColor blue(0, 0, 1);
const SbColor green(0, 1, 0);

template <class T>
T* findNode(SoNode* root)
{
    SoSearchAction search;
    search.setType(T::getClassTypeId());
    search.setInterest(SoSearchAction::FIRST);
    search.apply(root);
    return search.getPath() ? static_cast<T*>(search.getPath()->getTail()) : nullptr;
}

// A scene looking down -z at the model with an orthographic camera `viewHeight` units high:
// unlit colours, polygon offset as the application sets it, the generator over the model, the
// shape in a separator of its own, a probe of the mesh after the generator and one of the line
// set after the shape.
class ShapeScene {
public:
    struct Options {
        std::string shapeFields = "antialiasing FALSE lineWidth 3";
        std::string generatorFields;
        std::string before; // scene text before the generator
        std::string after;  // scene text after the shape
        std::string shapeSeparator; // fields of the shape's separator
        float viewHeight = 4.0f;
    };

    ShapeScene(const StripModel& model, const Options& options) : viewHeight(options.viewHeight)
    {
        const std::string text = "#Inventor V2.1 ascii\nSeparator {\n"
                                 "  OrthographicCamera { position 0 0 10 nearDistance 1 farDistance 30 height " +
                                 std::to_string(options.viewHeight) +
                                 " }\n"
                                 "  LightModel { model BASE_COLOR }\n"
                                 "  PolygonOffset { factor 1 units 1 }\n" +
                                 options.before +
                                 "\n  DrawStyle { style INVISIBLE }\n"
                                 "  SoGenerateWingedEdge { " +
                                 options.generatorFields + "\n Separator {\n" + model.inventorText() + "}\n" +
                                 " }\n"
                                 "  DrawStyle { style FILLED }\n"
                                 "  Separator { " + options.shapeSeparator + " SoWingedEdge { " +
                                 options.shapeFields + " } }\n" + options.after + "\n}\n";
        root = readScene(text);
        if (!root)
            return;
        generator = findNode<SoGenerateWingedEdge>(root);
        shape = findNode<SoWingedEdge>(root);
        root->insertChild(meshProbe.node, root->findChild(generator) + 1);
        // The shape sits in a separator of its own, which Coin may cache: the probe after it
        // leaves caching alone, so a cache that wrongly holds the shape shows.
        SoSearchAction search;
        search.setNode(shape);
        search.apply(root);
        SoGroup* parent = static_cast<SoGroup*>(search.getPath()->getNodeFromTail(1));
        parent->insertChild(newLineSetProbe(&lines, false), parent->findChild(shape) + 1);
    }
    ~ShapeScene()
    {
        if (root)
            root->unref();
    }
    bool valid() const { return root && generator && shape; }

    RenderResult render(RenderView& view, int frames = 1) { return view.render(root, frames); }
    SbWingedEdge* mesh() const { return meshProbe.mesh; }
    SbWEObject& object() const { return meshProbe.mesh->objects.front(); }

    // The pixel under a point of the z = const plane.
    int px(float x) const { return int(std::floor((x / (viewHeight / 2) + 1) * 0.5f * size)); }

    SoSeparator* root = nullptr;
    SoGenerateWingedEdge* generator = nullptr;
    SoWingedEdge* shape = nullptr;
    MeshProbe meshProbe;
    LineSetSnapshot lines;
    float viewHeight;
};

ShapeScene::Options withMode(int mode, const std::string& shapeFields = "antialiasing FALSE lineWidth 3")
{
    ShapeScene::Options o;
    o.generatorFields = "visualizationMode " + std::to_string(mode);
    o.shapeFields = shapeFields;
    return o;
}

::testing::AssertionResult near(const SbColor& got, const SbColor& expected, float tolerance = 0.03f)
{
    for (int c = 0; c < 3; ++c)
        if (std::fabs(got[c] - expected[c]) > tolerance)
            return ::testing::AssertionFailure() << "colour " << got[0] << " " << got[1] << " " << got[2]
                                                 << ", expected " << expected[0] << " " << expected[1]
                                                 << " " << expected[2];
    return ::testing::AssertionSuccess();
}

int countColor(const RenderResult& image, const SbColor& color, float tolerance = 0.2f)
{
    return image.width * image.height - image.countDiffering(color, tolerance);
}

// The front side's diagonal of the cube runs through the picture's centre: (0.5, 0.5) lies on it,
// (0.5, -0.5) on no edge.
const float onDiagonal = 0.5f, offEdges = -0.5f;

SbWEEdge* frontDiagonal(SbWEObject& object)
{
    for (SbWEEdge& e : object.edges) {
        const SbVec3f a = e.vertex1->position, b = e.vertex2->position;
        if (a[2] > 0.5f && b[2] > 0.5f && a[0] != b[0] && a[1] != b[1])
            return &e;
    }
    return nullptr;
}

const char* plateBehind = "Separator { Translation { translation 0 0 -3 } BaseColor { rgb 1 0 0 } "
                          "Cube { width 8 height 8 depth 0.1 } }";
const char* plateInFront = "Separator { Translation { translation 0 0 3 } BaseColor { rgb 1 0 0 } "
                           "Cube { width 8 height 8 depth 0.1 } }";

using EdgeKeySet = std::set<std::pair<std::vector<float>, std::vector<float>>>;
EdgeKeySet edgeKeys(const SbWEObject& object, bool onlyFlagged);
EdgeKeySet sentKeys(const LineSetSnapshot& lines);

float bump(float x, float y)
{
    return x == 0.0f && y == 0.0f ? 1.0f : 0.0f;
}

} // namespace

// ----------------------------------------------------------------------------------------------
// Node basics

TEST(WingedEdgeShape, RegisteredWithItsFieldsAndDefaults)
{
    const SoType type = SoType::fromName("SoWingedEdge");
    ASSERT_FALSE(type.isBad());
    EXPECT_TRUE(type.isDerivedFrom(SoShape::getClassTypeId()));
    SoSeparator* root = readScene("SoWingedEdge { }");
    ASSERT_NE(root, nullptr);
    SoWingedEdge* shape = findNode<SoWingedEdge>(root);
    ASSERT_NE(shape, nullptr);
    EXPECT_FALSE(shape->sendLines.getValue());
    EXPECT_TRUE(shape->hideBackfaces.getValue());
    EXPECT_EQ(shape->lineWidth.getValue(), 5.0f);
    EXPECT_TRUE(shape->antialiasing.getValue());
    EXPECT_TRUE(shape->fillLineCracks.getValue());
    root->unref();
    SoSeparator* set = readScene("SoWingedEdge { sendLines TRUE hideBackfaces FALSE lineWidth 2 "
                                 "antialiasing FALSE fillLineCracks FALSE }");
    ASSERT_NE(set, nullptr);
    shape = findNode<SoWingedEdge>(set);
    EXPECT_TRUE(shape->sendLines.getValue());
    EXPECT_FALSE(shape->hideBackfaces.getValue());
    EXPECT_EQ(shape->lineWidth.getValue(), 2.0f);
    EXPECT_FALSE(shape->antialiasing.getValue());
    EXPECT_FALSE(shape->fillLineCracks.getValue());
    set->unref();
}

TEST(WingedEdgeShape, BoundingBoxOfAllVerticesFollowsTheMesh)
{
    ShapeScene scene(StripModel::cube(), withMode(2));
    ASSERT_TRUE(scene.valid());
    SoCallbackAction callback;
    callback.apply(scene.root);
    ASSERT_NE(scene.mesh(), nullptr);
    SoGetBoundingBoxAction bbox(SbViewportRegion(size, size));
    bbox.apply(scene.root);
    SbBox3f box = bbox.getBoundingBox();
    EXPECT_TRUE(box.getMin().equals(SbVec3f(-1, -1, -1), 1e-5f));
    EXPECT_TRUE(box.getMax().equals(SbVec3f(1, 1, 1), 1e-5f));
    // The mesh changes in place: the box follows.
    for (SbWEVertex& v : scene.object().vertices)
        v.position *= 2.0f;
    bbox.apply(scene.root);
    box = bbox.getBoundingBox();
    EXPECT_TRUE(box.getMax().equals(SbVec3f(2, 2, 2), 1e-5f));
    // Without a mesh: an empty box.
    SoSeparator* alone = readScene("SoWingedEdge { }");
    ASSERT_NE(alone, nullptr);
    bbox.apply(alone);
    EXPECT_TRUE(bbox.getBoundingBox().isEmpty());
    alone->unref();
}

TEST(WingedEdgeShapeRender, BoundingBoxIsKeptWhileTheMeshIsAsLastDrawn)
{
    ShapeScene scene(StripModel::cube(), withMode(2));
    ASSERT_TRUE(scene.valid());
    RenderView view(size, size, background);
    scene.render(view);
    SoGetBoundingBoxAction bbox(SbViewportRegion(size, size));
    bbox.apply(scene.root);
    EXPECT_TRUE(bbox.getBoundingBox().getMax().equals(SbVec3f(1, 1, 1), 1e-5f));
    const int computed = scene.shape->getBoxComputeCount();
    for (int i = 0; i < 3; ++i) {
        bbox.apply(scene.root);
        EXPECT_TRUE(bbox.getBoundingBox().getMax().equals(SbVec3f(1, 1, 1), 1e-5f));
    }
    scene.render(view);
    bbox.apply(scene.root);
    EXPECT_EQ(scene.shape->getBoxComputeCount(), computed);

    // A change the mesh's flag does not tell is not seen, as the faces do not show it either.
    for (SbWEVertex& v : scene.object().vertices)
        v.position *= 2.0f;
    bbox.apply(scene.root);
    EXPECT_TRUE(bbox.getBoundingBox().getMax().equals(SbVec3f(1, 1, 1), 1e-5f));
    // Once the flag is cleared the box follows at once, before the next render, and is kept
    // again after it.
    scene.mesh()->listsValid = 0;
    bbox.apply(scene.root);
    EXPECT_TRUE(bbox.getBoundingBox().getMax().equals(SbVec3f(2, 2, 2), 1e-5f));
    scene.render(view);
    bbox.apply(scene.root);
    const int again = scene.shape->getBoxComputeCount();
    bbox.apply(scene.root);
    EXPECT_TRUE(bbox.getBoundingBox().getMax().equals(SbVec3f(2, 2, 2), 1e-5f));
    EXPECT_EQ(scene.shape->getBoxComputeCount(), again);

    // Another mesh in the same place of the scene: its own box.
    scene.generator->setVisualizationMode(2);
    scene.generator->resetWorkingMesh();
    bbox.apply(scene.root);
    EXPECT_TRUE(bbox.getBoundingBox().getMax().equals(SbVec3f(1, 1, 1), 1e-5f));
}

// ----------------------------------------------------------------------------------------------
// What each mode shows

TEST(WingedEdgeShapeRender, FlatFacesFillTheCube)
{
    ShapeScene scene(StripModel::cube(), withMode(2));
    ASSERT_TRUE(scene.valid());
    RenderView view(size, size, background);
    const RenderResult image = scene.render(view);
    EXPECT_TRUE(near(image.color(32, 32), grey));
    EXPECT_TRUE(near(image.color(scene.px(0.9f), scene.px(-0.9f)), grey));
    EXPECT_TRUE(near(image.color(scene.px(1.2f), scene.px(0)), background));
    // The front side is 2 x 2 of the 4 x 4 units in view: a quarter of the pixels.
    EXPECT_NEAR(countColor(image, grey), size * size / 4, 2 * size);
    EXPECT_EQ(countColor(image, grey) + countColor(image, background), size * size);
}

TEST(WingedEdgeShapeRender, DepthOnlyModeHidesWhatLiesBehind)
{
    ShapeScene::Options options = withMode(4);
    options.after = plateBehind;
    ShapeScene scene(StripModel::cube(), options);
    ASSERT_TRUE(scene.valid());
    RenderView view(size, size, background);
    const RenderResult image = scene.render(view);
    EXPECT_TRUE(near(image.color(32, 32), background));
    EXPECT_TRUE(near(image.color(scene.px(0.9f), scene.px(0.9f)), background));
    EXPECT_TRUE(near(image.color(scene.px(1.5f), scene.px(1.5f)), red));
    EXPECT_NEAR(countColor(image, red), size * size * 3 / 4, 2 * size);
}

TEST(WingedEdgeShapeRender, EdgeModesDrawTheLines)
{
    // Mode 1 draws the visible edges in the line colour; faces only fill the depth buffer.
    ShapeScene scene(StripModel::cube(), withMode(1));
    ASSERT_TRUE(scene.valid());
    RenderView view(size, size, background);
    RenderResult image = scene.render(view);
    EXPECT_TRUE(near(image.color(scene.px(onDiagonal), scene.px(onDiagonal)), white));
    EXPECT_TRUE(near(image.color(scene.px(offEdges), scene.px(-offEdges)), background));
    EXPECT_TRUE(near(image.color(scene.px(1.0f), scene.px(0.3f)), white)); // the outline
    // The line colour is compiled into the list: it shows once the lists are rebuilt.
    scene.shape->setLineColor(1, 1, 0);
    image = scene.render(view);
    EXPECT_TRUE(near(image.color(scene.px(onDiagonal), scene.px(onDiagonal)), white));
    scene.mesh()->listsValid = 0;
    image = scene.render(view);
    EXPECT_TRUE(near(image.color(scene.px(onDiagonal), scene.px(onDiagonal)), yellow));
}

TEST(WingedEdgeShapeRender, OnlyModeEightDrawsHiddenEdges)
{
    // A plate in front of the cube hides every edge, except without depth test.
    struct Case {
        int mode;
        SbColor expected;
    } cases[] = {{1, red}, {5, red}, {8, white}};
    for (const Case& c : cases) {
        ShapeScene::Options options = withMode(c.mode);
        options.before = plateInFront;
        ShapeScene scene(StripModel::cube(), options);
        ASSERT_TRUE(scene.valid());
        RenderView view(size, size, background);
        scene.render(view);
        frontDiagonal(scene.object())->flags = SbWEEdgeFlags::SHARP; // mode 5 draws flagged edges
        scene.mesh()->listsValid = 0;
        const RenderResult image = scene.render(view);
        EXPECT_TRUE(near(image.color(scene.px(onDiagonal), scene.px(onDiagonal)), c.expected)) << c.mode;
        EXPECT_TRUE(near(image.color(scene.px(offEdges), scene.px(-offEdges)), red)) << c.mode;
    }
}

TEST(WingedEdgeShapeRender, HighlightedEdgesAreDarkGreen)
{
    for (int mode : {1, 5, 8}) {
        ShapeScene scene(StripModel::cube(), withMode(mode));
        ASSERT_TRUE(scene.valid());
        RenderView view(size, size, background);
        scene.shape->setLineColor(1, 1, 0);
        scene.render(view);
        frontDiagonal(scene.object())->flags = SbWEEdgeFlags::HIGHLIGHTED;
        scene.mesh()->listsValid = 0;
        const RenderResult image = scene.render(view);
        EXPECT_TRUE(near(image.color(scene.px(onDiagonal), scene.px(onDiagonal)), darkGreen)) << mode;
        // The other edges keep the line colour (mode 5 leaves them out).
        const SbColor outline = mode == 5 ? background : yellow;
        EXPECT_TRUE(near(image.color(scene.px(1.0f), scene.px(0.3f)), outline)) << mode;
    }
}

TEST(WingedEdgeShapeRender, FlaggedEdgesModeOnACleanMeshDrawsNoEdge)
{
    for (const char* fields : {"antialiasing FALSE", "hideBackfaces FALSE", ""}) {
        ShapeScene scene(StripModel::cube(), withMode(5, fields));
        ASSERT_TRUE(scene.valid());
        RenderView view(size, size, background);
        const RenderResult image = scene.render(view);
        EXPECT_EQ(image.countDiffering(background, 0.01f), 0) << fields;
    }
}

TEST(WingedEdgeShapeRender, ColoredFacesAtKnownVertices)
{
    // A bump: its tip has the largest heuristic curvature (red), the flat far field lies at the
    // colour of 0 within [min, max].
    ShapeScene::Options options = withMode(3);
    options.viewHeight = 8;
    ShapeScene scene(StripModel::heightField(3, 1.0f, bump), options);
    ASSERT_TRUE(scene.valid());
    RenderView view(size, size, background);
    const RenderResult image = scene.render(view);
    std::vector<double> values(std::size_t(scene.object().numVertices), 0.0);
    computeVertexCurvature(scene.object(), values.data(), 1, 0.01);
    const double low = *std::min_element(values.begin(), values.end());
    const double high = *std::max_element(values.begin(), values.end());
    ASSERT_LT(low, 0.0);
    ASSERT_GT(high, 0.0);
    const float c0 = float(-low / (high - low));
    EXPECT_TRUE(near(image.color(scene.px(0), scene.px(0)), red, 0.12f));
    EXPECT_TRUE(near(image.color(scene.px(-2.5f), scene.px(-2.5f)), SbColor(c0, 0, 1 - c0)));
    EXPECT_TRUE(near(image.color(scene.px(2.5f), scene.px(-0.5f)), SbColor(c0, 0, 1 - c0)));
}

TEST(WingedEdgeShapeRender, ColoredFacesOfOneMeasureHaveOneColour)
{
    // A range without width (every measure 0, or a curvature mode that measures nothing) gives
    // one colour, neither a division by zero nor stale values.
    struct Case {
        const char* name;
        StripModel model;
        int curvatureMode;
        SbColor expected;
    } cases[] = {
        {"flat heuristic", StripModel::heightField(2, 1.0f, [](float, float) { return 0.0f; }), 1,
         SbColor(0.5f, 0, 0.5f)},
        {"no measure", StripModel::icosphere(1.5f, 2), 8, SbColor(0.5f, 0, 0.5f)},
        {"unknown mode", StripModel::icosphere(1.5f, 2), 17, SbColor(0.5f, 0, 0.5f)},
        // The shape index has the fixed range [-1, 1]: a cap is red, a cup blue.
        {"cap", StripModel::icosphere(1.5f, 2), 9, red},
        // (Open at the back, out of view: a closed surface facing in is turned around.)
        {"cup", StripModel::icosphere(1.5f, 2, true).withHoleAt(SbVec3f(0, 0, -1)), 9, blue},
    };
    for (const Case& c : cases) {
        ShapeScene::Options options = withMode(3);
        options.generatorFields += " curvatureMode " + std::to_string(c.curvatureMode);
        ShapeScene scene(c.model, options);
        ASSERT_TRUE(scene.valid());
        RenderView view(size, size, background);
        const RenderResult image = scene.render(view);
        EXPECT_TRUE(near(image.color(32, 32), c.expected, 0.1f)) << c.name;
        EXPECT_TRUE(near(image.color(scene.px(0.5f), scene.px(-0.6f)), c.expected, 0.1f)) << c.name;
    }
}

TEST(WingedEdgeShapeRender, ThreeColorFacesByTheIntegerPartOfTheMeasure)
{
    struct Case {
        const char* name;
        int curvatureMode;
        float threshold;
        SbColor expected;
    } cases[] = {
        {"all below the threshold", 13, 1e30f, red},
        {"none below the threshold", 13, 0.0f, blue},
        {"no measure", 8, 0.0f, blue},
    };
    for (const Case& c : cases) {
        ShapeScene::Options options = withMode(6);
        options.generatorFields +=
            " curvatureMode " + std::to_string(c.curvatureMode) + " threshold " + std::to_string(c.threshold);
        ShapeScene scene(StripModel::icosphere(1.5f, 2), options);
        ASSERT_TRUE(scene.valid());
        RenderView view(size, size, background);
        const RenderResult image = scene.render(view);
        EXPECT_TRUE(near(image.color(32, 32), c.expected)) << c.name;
        // Every pixel of the sphere in that colour.
        EXPECT_EQ(countColor(image, c.expected, 0.05f) + countColor(image, background, 0.05f), size * size)
            << c.name;
    }
    // Mixed levels: the bump's measures by vertex, each shown in its colour.
    ShapeScene::Options options = withMode(6);
    options.viewHeight = 32;
    options.generatorFields += " curvatureMode 1";
    const float spacing = 4.0f, tall = 4.0f;
    ShapeScene scene(StripModel::heightField(3, spacing, [=](float x, float y) { return bump(x, y) * tall; }), options);
    ASSERT_TRUE(scene.valid());
    RenderView view(size, size, background);
    const RenderResult image = scene.render(view);
    std::vector<double> values(std::size_t(scene.object().numVertices), 0.0);
    computeVertexCurvature(scene.object(), values.data(), 1, 1.0);
    auto levelColor = [](double v) {
        const double level = std::trunc(v);
        return level == 0 ? blue : level == 1 ? green : level == 2 ? red : SbColor(0, 0, 0);
    };
    double tip = 0;
    for (const SbWEVertex& v : scene.object().vertices)
        if (v.position[2] > 1.0f)
            tip = values[v.id];
    EXPECT_GE(tip, 1.0);
    EXPECT_TRUE(near(image.color(scene.px(0), scene.px(0)), levelColor(tip), 0.12f)) << tip;
    EXPECT_TRUE(near(image.color(scene.px(-2.5f * spacing), scene.px(-2.5f * spacing)), blue));
}

TEST(WingedEdgeShapeRender, CurvatureCrossesRedOrBlueBySign)
{
    auto isRed = [](const SbColor& c) { return c[0] > 0.5f && c[1] < 0.3f && c[2] < 0.3f; };
    auto isBlue = [](const SbColor& c) { return c[2] > 0.5f && c[0] < 0.3f && c[1] < 0.3f; };
    struct Case {
        const char* name;
        StripModel model;
        bool redBars, blueBars;
    } cases[] = {
        {"outward sphere", StripModel::icosphere(1.5f, 2), false, true},
        // Open at the back, out of view, so that it stays facing in.
        {"inward sphere", StripModel::icosphere(1.5f, 2, true).withHoleAt(SbVec3f(0, 0, -1)), true, false},
        // A flat mesh fails every fit: zero curvatures draw blue.
        {"flat", StripModel::heightField(2, 0.5f, [](float, float) { return 0.0f; }), false, true},
    };
    for (const Case& c : cases) {
        ShapeScene scene(c.model, withMode(7));
        ASSERT_TRUE(scene.valid());
        RenderView view(size, size, background);
        const RenderResult image = scene.render(view);
        int reds = 0, blues = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                reds += isRed(image.color(x, y)) ? 1 : 0;
                blues += isBlue(image.color(x, y)) ? 1 : 0;
            }
        EXPECT_EQ(reds > 50, c.redBars) << c.name << ": " << reds << " red pixels";
        EXPECT_EQ(blues > 50, c.blueBars) << c.name << ": " << blues << " blue pixels";
        EXPECT_EQ(std::min(reds, blues), 0) << c.name;
    }
}

// ----------------------------------------------------------------------------------------------
// Display lists

TEST(WingedEdgeShapeRender, ListsAreRebuiltOnlyWhenTheMeshFlagIsCleared)
{
    ShapeScene scene(StripModel::cube(), withMode(1));
    ASSERT_TRUE(scene.valid());
    RenderView view(size, size, background);
    SoWingedEdge& shape = *scene.shape;
    auto builds = [&](SoWingedEdge::DisplayList list) { return shape.getListBuildCount(list); };
    scene.render(view, 3);
    EXPECT_EQ(builds(SoWingedEdge::FLAT_FACES), 1);
    EXPECT_EQ(builds(SoWingedEdge::EDGE_LINES), 1);

    // A change of mode clears the flag by itself: mode 2 rebuilds the faces once, mode 1 both.
    scene.mesh()->visualizationMode = 2;
    RenderResult image = scene.render(view, 3);
    EXPECT_TRUE(near(image.color(32, 32), grey));
    EXPECT_EQ(builds(SoWingedEdge::FLAT_FACES), 2);
    EXPECT_EQ(builds(SoWingedEdge::EDGE_LINES), 1);
    scene.mesh()->visualizationMode = 1;
    scene.render(view, 3);
    EXPECT_EQ(builds(SoWingedEdge::FLAT_FACES), 3);
    EXPECT_EQ(builds(SoWingedEdge::EDGE_LINES), 2);

    // An unchanged mesh is drawn from the lists: moving it in place shows nothing new until the
    // flag is cleared.
    scene.mesh()->visualizationMode = 2;
    const RenderResult before = scene.render(view);
    for (SbWEVertex& v : scene.object().vertices)
        v.position *= 0.5f;
    image = scene.render(view, 5);
    EXPECT_EQ(image.rgb, before.rgb);
    EXPECT_EQ(builds(SoWingedEdge::FLAT_FACES), 4);
    scene.mesh()->listsValid = 0;
    image = scene.render(view);
    EXPECT_EQ(builds(SoWingedEdge::FLAT_FACES), 5);
    EXPECT_NEAR(countColor(image, grey), size * size / 16, size);

    // sendLines and hideBackfaces changes clear the flag too.
    scene.mesh()->visualizationMode = 1;
    scene.render(view);
    const int flat = builds(SoWingedEdge::FLAT_FACES), edges = builds(SoWingedEdge::EDGE_LINES);
    shape.hideBackfaces = FALSE;
    scene.render(view, 2);
    EXPECT_EQ(builds(SoWingedEdge::EDGE_LINES), edges + 1);
    EXPECT_EQ(builds(SoWingedEdge::FLAT_FACES), flat);
    shape.hideBackfaces = TRUE;
    shape.sendLines = TRUE;
    scene.render(view, 2);
    EXPECT_EQ(builds(SoWingedEdge::FLAT_FACES), flat + 1);
    EXPECT_EQ(scene.mesh()->listsValid, 1);
}

TEST(WingedEdgeShapeRender, ACachingSeparatorDoesNotHoldTheShape)
{
    // The separator above the shape would keep what the shape drew and sent: the shape's faces
    // and edges must follow the mesh changed in place all the same.
    ShapeScene::Options options = withMode(2);
    options.shapeSeparator = "renderCaching ON";
    ShapeScene scene(StripModel::cube(), options);
    ASSERT_TRUE(scene.valid());
    RenderView view(size, size, background);
    RenderResult image = scene.render(view, 3);
    EXPECT_NEAR(countColor(image, grey), size * size / 4, 2 * size);
    for (SbWEVertex& v : scene.object().vertices)
        v.position *= 0.5f;
    scene.mesh()->listsValid = 0;
    image = scene.render(view, 3);
    EXPECT_NEAR(countColor(image, grey), size * size / 16, size);

    scene.mesh()->visualizationMode = 1;
    scene.shape->sendLines = TRUE;
    scene.render(view, 3);
    const int traversals = scene.lines.traversals;
    EXPECT_EQ(sentKeys(scene.lines), edgeKeys(scene.object(), false));
    for (SbWEVertex& v : scene.object().vertices)
        v.position *= 2.0f;
    scene.mesh()->listsValid = 0;
    scene.render(view, 3);
    EXPECT_EQ(scene.lines.traversals, traversals + 3);
    EXPECT_EQ(sentKeys(scene.lines), edgeKeys(scene.object(), false));
}

TEST(WingedEdgeShapeRender, EachGLContextKeepsItsOwnLists)
{
    // Two views of one scene: after an in-place change, the view drawn second must not call the
    // lists it compiled before, although the first view has set the mesh's flag again.
    ShapeScene scene(StripModel::cube(), withMode(2));
    ASSERT_TRUE(scene.valid());
    RenderView first(size, size, background), second(size, size, background);
    RenderResult a = scene.render(first), b = scene.render(second);
    EXPECT_EQ(a.rgb, b.rgb);
    for (SbWEVertex& v : scene.object().vertices)
        v.position *= 0.5f;
    scene.mesh()->listsValid = 0;
    a = scene.render(first);
    b = scene.render(second);
    EXPECT_NEAR(countColor(a, grey), size * size / 16, size);
    EXPECT_EQ(a.rgb, b.rgb);
    // Both views again from their lists.
    const int built = scene.shape->getListBuildCount(SoWingedEdge::FLAT_FACES);
    a = scene.render(first);
    b = scene.render(second);
    EXPECT_EQ(a.rgb, b.rgb);
    EXPECT_EQ(scene.shape->getListBuildCount(SoWingedEdge::FLAT_FACES), built);
}

TEST(WingedEdgeShapeRender, FeedbackShowsEveryFrontFaceOnceInItsWinding)
{
    // What reaches OpenGL in the face modes: back faces are culled, each front face arrives as
    // one counterclockwise triangle.  The sphere is seen from an oblique direction.
    for (int mode : {6, 3, 2}) {
        ShapeScene::Options options = withMode(mode);
        options.generatorFields += " curvatureMode 4";
        ShapeScene scene(StripModel::icosphere(1.5f, 2), options);
        ASSERT_TRUE(scene.valid());
        RenderView view(size, size, background);
        scene.render(view);
        int front = 0, ambiguous = 0;
        for (const SbWEFace& f : scene.object().faces) {
            const float facing = f.normal[2];
            front += facing > 0.02f ? 1 : 0;
            ambiguous += std::fabs(facing) <= 0.02f ? 1 : 0;
        }
        const RenderView::Feedback seen = view.feedback(scene.root);
        ASSERT_FALSE(seen.overflow);
        int triangles = 0;
        for (const auto& polygon : seen.polygons) {
            ASSERT_EQ(polygon.size(), 3u);
            const SbVec3f e1 = polygon[1] - polygon[0], e2 = polygon[2] - polygon[0];
            const float area = e1[0] * e2[1] - e1[1] * e2[0];
            if (std::fabs(area) < 1e-6f)
                continue; // a strip's degenerate triangle
            EXPECT_GT(area, 0.0f) << mode;
            ++triangles;
        }
        EXPECT_GE(triangles, front) << mode;
        EXPECT_LE(triangles, front + ambiguous) << mode;
    }
}

// ----------------------------------------------------------------------------------------------
// Sending the edges

namespace {

std::set<std::pair<std::vector<float>, std::vector<float>>> edgeKeys(const SbWEObject& object, bool onlyFlagged)
{
    std::set<std::pair<std::vector<float>, std::vector<float>>> keys;
    for (const SbWEEdge& e : object.edges) {
        if (onlyFlagged && e.flags == 0)
            continue;
        std::vector<float> a(e.vertex1->position.getValue(), e.vertex1->position.getValue() + 3);
        std::vector<float> b(e.vertex2->position.getValue(), e.vertex2->position.getValue() + 3);
        keys.emplace(std::min(a, b), std::max(a, b));
    }
    return keys;
}

std::set<std::pair<std::vector<float>, std::vector<float>>> sentKeys(const LineSetSnapshot& lines)
{
    std::set<std::pair<std::vector<float>, std::vector<float>>> keys;
    for (const auto& s : lines.segments()) {
        std::vector<float> a(s.first.getValue(), s.first.getValue() + 3);
        std::vector<float> b(s.second.getValue(), s.second.getValue() + 3);
        keys.emplace(std::min(a, b), std::max(a, b));
    }
    return keys;
}

} // namespace

TEST(WingedEdgeShapeRender, SendLinesAppendsOnePolylinePerEdge)
{
    ShapeScene scene(StripModel::icosphere(1.0f, 1), withMode(1, "sendLines TRUE"));
    ASSERT_TRUE(scene.valid());
    RenderView view(size, size, background);
    const RenderResult image = scene.render(view, 2);
    const SbWEObject& object = scene.object();
    const LineSetSnapshot& lines = scene.lines;
    // After the state's one default coordinate: each mesh vertex once.
    EXPECT_EQ(lines.coords.size(), 1 + object.vertices.size());
    ASSERT_EQ(lines.indices.size(), 3 * object.edges.size());
    for (const auto& line : lines.polylines()) {
        ASSERT_EQ(line.size(), 2u);
        EXPECT_GE(line[0], 1);
        EXPECT_GE(line[1], 1);
    }
    EXPECT_EQ(sentKeys(lines), edgeKeys(object, false));
    EXPECT_EQ(lines.segments().size(), object.edges.size());
    // Nothing is drawn: the faces only fill the depth buffer.
    EXPECT_EQ(image.countDiffering(background, 0.01f), 0);
}

TEST(WingedEdgeShapeRender, SentEdgesFollowTheIncomingSetTheModeAndTheMeshFlag)
{
    // Incoming coordinates keep their positions; the edge indices move past them.
    ShapeScene::Options options = withMode(5, "sendLines TRUE");
    options.before = "Coordinate3 { point [ 9 9 9, 8 8 8, 7 7 7 ] }";
    ShapeScene scene(StripModel::cube(), options);
    ASSERT_TRUE(scene.valid());
    RenderView view(size, size, background);
    scene.render(view);
    EXPECT_EQ(scene.lines.coords.size(), 3u); // mode 5 on a clean mesh: no edge
    EXPECT_TRUE(scene.lines.indices.empty());

    SbWEEdge* diagonal = frontDiagonal(scene.object());
    diagonal->flags = SbWEEdgeFlags::SHARP;
    scene.mesh()->listsValid = 0;
    scene.render(view);
    ASSERT_EQ(scene.lines.coords.size(), 5u);
    EXPECT_EQ(scene.lines.coords[0], SbVec3f(9, 9, 9));
    EXPECT_EQ(scene.lines.indices, (std::vector<int32_t>{3, 4, -1}));
    EXPECT_EQ(sentKeys(scene.lines), edgeKeys(scene.object(), true));

    // In place: the sent edges follow the mesh once its flag is cleared.
    diagonal->vertex1->position += SbVec3f(0, 0, 1);
    scene.render(view);
    EXPECT_NE(sentKeys(scene.lines), edgeKeys(scene.object(), true));
    scene.mesh()->listsValid = 0;
    scene.render(view);
    EXPECT_EQ(sentKeys(scene.lines), edgeKeys(scene.object(), true));

    // Mode 1 sends all edges, mode 2 none and draws the faces.
    scene.mesh()->visualizationMode = 1;
    scene.render(view);
    EXPECT_EQ(sentKeys(scene.lines), edgeKeys(scene.object(), false));
    scene.mesh()->visualizationMode = 2;
    const RenderResult image = scene.render(view);
    EXPECT_TRUE(scene.lines.indices.empty());
    EXPECT_EQ(scene.lines.coords.size(), 3u);
    EXPECT_TRUE(near(image.color(scene.px(0.5f), scene.px(-0.5f)), grey));
}

// ----------------------------------------------------------------------------------------------
// Faces from buffer objects

namespace {

// A lit, turned view of the model: flat and smooth shading, culling and the light show.
ShapeScene::Options litView(int mode, const std::string& shapeFields, const StripModel& model)
{
    SbBox3f bounds;
    for (const SbVec3f& p : model.coordinates)
        bounds.extendBy(p);
    const SbVec3f centre = bounds.getCenter();
    float dx, dy, dz;
    bounds.getSize(dx, dy, dz);
    const float extent = std::max(dx, std::max(dy, dz));
    ShapeScene::Options o = withMode(mode, shapeFields);
    o.viewHeight = 1.2f * extent;
    o.before = "LightModel { model PHONG }\n"
               "DirectionalLight { direction 0.3 -0.4 -1 }\n"
               "Rotation { rotation 1 0.6 0.2 0.9 }\n"
               "Translation { translation " +
               std::to_string(-centre[0]) + " " + std::to_string(-centre[1]) + " " +
               std::to_string(-centre[2]) + " }\n";
    return o;
}

::testing::AssertionResult samePicture(const RenderResult& a, const RenderResult& b)
{
    if (a.width != b.width || a.height != b.height)
        return ::testing::AssertionFailure() << "sizes differ";
    int colours = 0, depths = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            bool differs = false;
            for (int c = 0; c < 3; ++c)
                differs = differs || a.channel(x, y, c) != b.channel(x, y, c);
            colours += differs ? 1 : 0;
            const bool depthDiffers = a.depthAt(x, y) != b.depthAt(x, y);
            depths += depthDiffers ? 1 : 0;
            if ((differs || depthDiffers) && firstX < 0) {
                firstX = x;
                firstY = y;
            }
        }
    if (colours == 0 && depths == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << colours << " pixels of another colour, " << depths
                                         << " of another depth, the first at " << firstX << " "
                                         << firstY;
}

} // namespace

TEST(WingedEdgeShapeRender, FaceBuffersDrawWhatDisplayListsDraw)
{
    // Every mode, drawn once from display lists and once from buffer objects, in the frame that
    // builds them and in the next one: the same colour and depth in every pixel.
    StripModel cow;
    std::string error;
    ASSERT_TRUE(SampleModel::load("cow", cow, error)) << error;
    struct Model {
        const char* name;
        StripModel model;
        bool polygonate; // faces of more than three corners: fans
    } models[] = {
        {"icosphere", StripModel::icosphere(1.5f, 3), false},
        {"bump", StripModel::heightField(4, 0.5f, [](float x, float y) { return bump(x, y) * 1.5f; }), false},
        {"torus", StripModel::torus(48, 24), false},
        {"polygonated cube", StripModel::cube(), true},
        {"cow", cow, false},
    };
    struct Mode {
        int mode;
        const char* shapeFields;
    } modes[] = {
        {1, "antialiasing FALSE lineWidth 2"}, {1, "hideBackfaces FALSE"}, {2, ""}, {3, ""}, {4, ""},
        {5, "antialiasing FALSE lineWidth 2"}, {6, ""}, {7, "lineWidth 1"}, {7, "hideBackfaces FALSE"},
        {8, ""},
    };
    const int pixels = 160;
    for (const Model& m : models)
        for (const Mode& mode : modes) {
            ShapeScene::Options options = litView(mode.mode, mode.shapeFields, m.model);
            options.generatorFields += " curvatureMode 1";
            ShapeScene scene(m.model, options);
            ASSERT_TRUE(scene.valid());
            const std::string what =
                std::string(m.name) + ", mode " + std::to_string(mode.mode) + " " + mode.shapeFields;
            RenderView view(pixels, pixels, SbColor(0.2f, 0.3f, 0.4f));
            ASSERT_TRUE(view.valid());
            scene.render(view);
            if (m.polygonate)
                scene.mesh()->polygonate(0.2);
            // Flagged edges for mode 5, some of them highlighted (dark green).
            int n = 0;
            for (SbWEEdge& e : scene.object().edges) {
                ++n;
                e.flags = n % 3 != 0 ? 0u : n % 2 == 0 ? SbWEEdgeFlags::HIGHLIGHTED : SbWEEdgeFlags::SHARP;
            }

            SoWingedEdge& shape = *scene.shape;
            shape.setFaceBuffers(false);
            scene.mesh()->listsValid = 0;
            const RenderResult listsBuilt = scene.render(view);
            const RenderResult lists = scene.render(view);
            const int fills = shape.getBufferFillCount(SoWingedEdge::FLAT_FACES) +
                              shape.getBufferFillCount(SoWingedEdge::COLORED_FACES) +
                              shape.getBufferFillCount(SoWingedEdge::THREE_COLOR_FACES);
            shape.setFaceBuffers(true);
            scene.mesh()->listsValid = 0;
            const RenderResult buffersBuilt = scene.render(view);
            const RenderResult buffers = scene.render(view);
            EXPECT_TRUE(samePicture(listsBuilt, buffersBuilt)) << what << ", the building frame";
            EXPECT_TRUE(samePicture(lists, buffers)) << what << ", the next frame";
            EXPECT_TRUE(samePicture(lists, listsBuilt)) << what;
            // Only the edge modes without hidden-edge removal draw no faces.
            const bool faces = !(mode.mode == 8 || std::string(mode.shapeFields) == "hideBackfaces FALSE");
            const int filled = shape.getBufferFillCount(SoWingedEdge::FLAT_FACES) +
                               shape.getBufferFillCount(SoWingedEdge::COLORED_FACES) +
                               shape.getBufferFillCount(SoWingedEdge::THREE_COLOR_FACES) - fills;
            EXPECT_EQ(filled, faces ? 1 : 0) << what;
            // The picture shows the model (mode 4 in the depth buffer only).
            int drawn = 0;
            for (int y = 0; y < pixels; ++y)
                for (int x = 0; x < pixels; ++x)
                    drawn += (buffers.depthAt(x, y) < 1.0f ||
                              !near(buffers.color(x, y), SbColor(0.2f, 0.3f, 0.4f), 0.01f))
                                 ? 1
                                 : 0;
            EXPECT_GT(drawn, 40) << what;
        }
}
