// The outline node: around a unit sphere (50 pixels per unit) the outline lies on the silhouette
// circle all round; it is extracted on the first frame and when the view turns, kept when only
// the model moves (and then follows it) and when something below changes without moving; the
// feedback buffer grows by half per pass until the children's feedback fits.  Transparent
// children are drawn once and outlined; what follows the node renders as without it.
#include "OutlineScene.h"
#include "RenderHarness.h"

#include "render/SoOutline.h"

#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoRotation.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShapeHints.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTranslation.h>
#include <Inventor/nodes/SoTransparencyType.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace outline_scene;

namespace {

// Complexity 1, unlit grey, a sphere of the given radius at x.
SoGroup* greySphere(float radius = 1.0f, float x = 0.0f, SoSphere** made = nullptr)
{
    SoGroup* group = new SoGroup;
    SoComplexity* complexity = new SoComplexity;
    complexity->value = 1.0f;
    group->addChild(complexity);
    SoLightModel* unlit = new SoLightModel;
    unlit->model = SoLightModel::BASE_COLOR;
    group->addChild(unlit);
    SoBaseColor* grey = new SoBaseColor;
    grey->rgb.setValue(0.6f, 0.6f, 0.6f);
    group->addChild(grey);
    if (x != 0.0f) {
        SoTranslation* at = new SoTranslation;
        at->translation.setValue(x, 0, 0);
        group->addChild(at);
    }
    SoSphere* sphere = new SoSphere;
    sphere->radius = radius;
    group->addChild(sphere);
    if (made)
        *made = sphere;
    return group;
}

// camera, translation, outline { feedback counter, grey sphere }.
struct SphereScene {
    explicit SphereScene(SoGroup* content = nullptr)
    {
        root = new SoSeparator;
        root->ref();
        view = camera();
        root->addChild(view);
        move = new SoTranslation;
        root->addChild(move);
        outline = new SoOutline;
        root->addChild(outline);
        outline->addChild(feedbackCounter(&passes));
        outline->addChild(content ? content : greySphere(1.0f, 0.0f, &sphere));
    }
    ~SphereScene() { root->unref(); }

    SoSeparator* root;
    SoOrthographicCamera* view;
    SoTranslation* move;
    SoOutline* outline;
    SoSphere* sphere = nullptr;
    int passes = 0;
};

// The dark pixels lie 48 to 51.5 pixels from (cx, cy) and cover 0.97 of the directions.
void expectCircleOutline(const RenderResult& frame, float cx = viewCentre,
                         float cy = viewCentre)
{
    const std::vector<SbVec2f> dark = darkPixels(frame);
    ASSERT_FALSE(dark.empty()) << "no outline";
    float nearest = 1e9f, farthest = 0.0f;
    for (const SbVec2f& p : dark) {
        nearest = std::min(nearest, radiusOf(p, cx, cy));
        farthest = std::max(farthest, radiusOf(p, cx, cy));
    }
    EXPECT_GE(nearest, 48.0f);
    EXPECT_LE(farthest, 51.5f);
    EXPECT_GE(sectorCoverage(dark, cx, cy), 0.97f);
}

TEST(SoOutlineRender, OutlinesTheSphereOnItsSilhouette)
{
    SphereScene scene;
    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
    ASSERT_TRUE(view.valid());
    expectCircleOutline(view.render(scene.root));
}

TEST(SoOutlineRender, TheFirstFrameExtractsAlsoWithIdentityMatrices)
{
    // No camera, no transform: model, viewing and projection matrices are the identity, the
    // view the cube -1..1 (100 pixels per unit); a sphere of radius 0.5 shows at 50 pixels.
    SoOutline* outline = new SoOutline;
    int passes = 0;
    outline->addChild(feedbackCounter(&passes));
    outline->addChild(greySphere(0.5f));
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(outline);
    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
    expectCircleOutline(view.render(root));
    EXPECT_GE(passes, 1);
    root->unref();
}

TEST(SoOutlineRender, ReadFromASceneFileItOutlinesInItsColour)
{
    SoSeparator* root = readScene("#Inventor V2.1 ascii\n"
                                  "Separator {\n"
                                  "  OrthographicCamera { position 0 0 10 height 4 }\n"
                                  "  SoOutline {\n"
                                  "    outlineColor 0 0 1\n"
                                  "    Complexity { value 1 } LightModel { model BASE_COLOR }\n"
                                  "    BaseColor { rgb 0.6 0.6 0.6 } Sphere {}\n"
                                  "  }\n"
                                  "}\n");
    ASSERT_NE(root, nullptr);
    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
    const RenderResult frame = view.render(root);
    int blue = 0, misplaced = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (frame.channel(x, y, 2) > 200 && frame.channel(x, y, 0) < 60) {
                ++blue;
                const float r = radiusOf(SbVec2f(x + 0.5f, y + 0.5f));
                misplaced += r < 48.0f || r > 51.5f;
            }
    EXPECT_GT(blue, 400);
    EXPECT_EQ(misplaced, 0);
    root->unref();
}

TEST(SoOutlineRender, ATextureAboveTexturesTheChildrenNotTheOutline)
{
    // A red texture replacing every colour: the sphere is red, its outline black, and a cube
    // after the outline node red again.
    SphereScene scene;
    SoTexture2* red = new SoTexture2;
    const unsigned char texels[] = {230, 20, 20, 230, 20, 20, 230, 20, 20, 230, 20, 20};
    red->image.setValue(SbVec2s(2, 2), 3, texels);
    red->model = SoTexture2::REPLACE;
    scene.root->insertChild(red, 1);
    SoTranslation* aside = new SoTranslation;
    aside->translation.setValue(1.6f, 1.6f, 0);
    scene.root->addChild(aside);
    SoCube* cube = new SoCube;
    cube->width = cube->height = cube->depth = 0.5f;
    scene.root->addChild(cube);

    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
    const RenderResult frame = view.render(scene.root);
    expectCircleOutline(frame);
    const SbColor sphere = frame.color(100, 100), after = frame.color(180, 180);
    EXPECT_GT(sphere[0], 0.8f);
    EXPECT_LT(sphere[1], 0.2f);
    EXPECT_GT(after[0], 0.8f);
    EXPECT_LT(after[1], 0.2f);
}

TEST(SoOutlineRender, WidthZeroOrNoChildrenDrawsNoOutline)
{
    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));

    // Width 0: exactly the children, as a plain separator draws them.
    SphereScene scene;
    scene.outline->outlineWidth = 0.0f;
    const RenderResult outlined = view.render(scene.root);
    EXPECT_EQ(scene.passes, 0);
    SoSeparator* plain = new SoSeparator;
    plain->ref();
    plain->addChild(camera());
    plain->addChild(greySphere());
    const RenderResult reference = view.render(plain);
    plain->unref();
    EXPECT_EQ(outlined.rgb, reference.rgb);
    EXPECT_TRUE(darkPixels(outlined).empty());

    // No children: nothing at all.
    SoSeparator* empty = new SoSeparator;
    empty->ref();
    empty->addChild(camera());
    empty->addChild(new SoOutline);
    EXPECT_EQ(view.render(empty).countDiffering(SbColor(1, 1, 1), 0.01f), 0);
    empty->unref();
}

TEST(SoOutlineRender, ExtractsWhenTheViewTurnsAndKeepsTheOutlineOtherwise)
{
    SphereScene scene;
    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
    {
        SCOPED_TRACE("first frame");
        expectCircleOutline(view.render(scene.root));
        EXPECT_GE(scene.passes, 1);
    }
    {
        SCOPED_TRACE("same camera");
        scene.passes = 0;
        expectCircleOutline(view.render(scene.root));
        EXPECT_EQ(scene.passes, 0);
    }
    {
        // A stale outline would be the old circle seen at 30 degrees: an ellipse.
        SCOPED_TRACE("camera turned 30 degrees about y");
        orbit(scene.view, 30.0f);
        expectCircleOutline(view.render(scene.root));
        EXPECT_EQ(scene.passes, 1);
    }
    {
        SCOPED_TRACE("translation above the outline moved by 0.5 in x");
        scene.passes = 0;
        orbit(scene.view, 0.0f);
        view.render(scene.root);
        EXPECT_EQ(scene.passes, 1);
        scene.passes = 0;
        scene.move->translation.setValue(0.5f, 0, 0);
        const RenderResult frame = view.render(scene.root);
        EXPECT_EQ(scene.passes, 0);
        const SbVec2f centre = centroid(darkPixels(frame));
        EXPECT_NEAR(centre[0], 125.0f, 1.5f);
        EXPECT_NEAR(centre[1], 100.0f, 1.5f);
        expectCircleOutline(frame, 125.0f, 100.0f);
    }
    {
        // The sphere grows to 60 pixels; the outline stays where it was.
        SCOPED_TRACE("sphere radius changed below the outline");
        scene.passes = 0;
        scene.sphere->radius = 1.2f;
        const RenderResult frame = view.render(scene.root);
        EXPECT_EQ(scene.passes, 0);
        expectCircleOutline(frame, 125.0f, 100.0f);
    }
}

TEST(SoOutlineRender, ChildrenMovedByATranslationOfTheirOwnStayOutlined)
{
    // The sphere moved by its own translation, at x = 125: on the extraction frame and after.
    SphereScene scene(greySphere(1.0f, 0.5f));
    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        scene.passes = 0;
        expectCircleOutline(view.render(scene.root), 125.0f, 100.0f);
        if (frame > 0) {
            EXPECT_EQ(scene.passes, 0);
        }
    }
}

TEST(SoOutlineRender, CachedSeparatorsBelowAreNotCompiledInFeedbackMode)
{
    // Separators below that a cached render would compile into display lists: the feedback
    // passes traverse them without caches.  The view turns at every frame, so every frame
    // extracts.
    SoGroup* content = new SoGroup;
    for (int i = 0; i < 3; ++i) {
        SoSeparator* part = new SoSeparator;
        part->renderCaching = SoSeparator::ON;
        SoTranslation* at = new SoTranslation;
        at->translation.setValue(-1.0f + i, 0, 0);
        part->addChild(at);
        part->addChild(greySphere(0.4f));
        content->addChild(part);
    }
    SphereScene scene(content);
    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
    for (int frame = 0; frame < 8; ++frame) {
        orbit(scene.view, 5.0f * frame);
        scene.passes = 0;
        EXPECT_FALSE(darkPixels(view.render(scene.root)).empty());
        EXPECT_GE(scene.passes, 1);
    }
}

TEST(SoOutlineRender, FeedbackBufferGrowsByHalfUntilThePassFits)
{
    // Spheres of growing complexity, side by side: their feedback from a few hundred floats to
    // several times the first buffer's 5000.  Solid, so that Coin culls their back faces in
    // the plain pass as well.
    const struct {
        float complexity;
        int spheres;
    } cases[] = {{0.1f, 1}, {0.5f, 1}, {1.0f, 1}, {1.0f, 2}, {1.0f, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE("complexity " + std::to_string(c.complexity) + ", " +
                     std::to_string(c.spheres) + " spheres");
        SoGroup* content = new SoGroup;
        SoShapeHints* solid = new SoShapeHints;
        solid->vertexOrdering = SoShapeHints::COUNTERCLOCKWISE;
        solid->shapeType = SoShapeHints::SOLID;
        content->addChild(solid);
        SoComplexity* complexity = new SoComplexity;
        complexity->value = c.complexity;
        content->addChild(complexity);
        for (int i = 0; i < c.spheres; ++i) {
            SoSeparator* part = new SoSeparator;
            SoTranslation* at = new SoTranslation;
            at->translation.setValue(-1.5f + 3.0f * (i + 0.5f) / c.spheres, 0, 0);
            part->addChild(at);
            SoSphere* sphere = new SoSphere;
            sphere->radius = 1.5f / c.spheres;
            part->addChild(sphere);
            content->addChild(part);
        }
        SphereScene scene(content);
        RenderView view(viewSize, viewSize, SbColor(1, 1, 1));

        // What the same children send in one plain feedback pass.
        SoSeparator* plain = new SoSeparator;
        plain->ref();
        plain->addChild(camera());
        plain->addChild(content);
        const RenderView::Feedback captured = view.feedback(plain);
        plain->unref();
        ASSERT_FALSE(captured.overflow);
        const int n = feedbackFloats(captured);

        view.render(scene.root);
        EXPECT_EQ(scene.passes, passesFor(n)) << n << " floats";
        scene.passes = 0;
        orbit(scene.view, 30.0f);
        view.render(scene.root);
        EXPECT_EQ(scene.passes, 1) << "a later extraction fits at once";
    }
    EXPECT_EQ(passesFor(4999), 1);
    EXPECT_EQ(passesFor(5000), 2);
    EXPECT_EQ(passesFor(21824), 5); // 5000, 7500, 11250, 16875, 25312
}

class SoOutlineTransparencyRender
    : public ::testing::TestWithParam<SoTransparencyType::Type> {};

TEST_P(SoOutlineTransparencyRender, TransparentChildrenAreDrawnOnceAndOutlined)
{
    // A half transparent grey sphere: as bright with the outline node as without it (drawn
    // twice it would be darker), and outlined.
    auto scene = [&](SoGroup* holder) {
        SoSeparator* root = new SoSeparator;
        root->ref();
        root->addChild(camera());
        root->addChild(holder);
        SoGroup* content = greySphere();
        SoMaterial* glass = new SoMaterial;
        glass->diffuseColor.setValue(0.6f, 0.6f, 0.6f);
        glass->transparency = 0.5f;
        content->insertChild(glass, 2);
        SoTransparencyType* type = new SoTransparencyType; // among the children
        type->value = GetParam();
        content->insertChild(type, 0);
        holder->addChild(content);
        return root;
    };
    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
    SoSeparator* outlined = scene(new SoOutline);
    SoSeparator* plain = scene(new SoSeparator);
    const RenderResult withOutline = view.render(outlined);
    const RenderResult without = view.render(plain);
    // The outline: a delayed sphere is drawn over it afterwards and half covers its inner half
    // (grey 0.3 there); the sphere itself is 0.8 over the white.
    std::vector<SbVec2f> ring;
    for (int y = 0; y < withOutline.height; ++y)
        for (int x = 0; x < withOutline.width; ++x)
            if (withOutline.channel(x, y, 0) < 128)
                ring.emplace_back(x + 0.5f, y + 0.5f);
    ASSERT_FALSE(ring.empty()) << "no outline";
    for (const SbVec2f& p : ring) {
        ASSERT_GE(radiusOf(p), 48.0f);
        ASSERT_LE(radiusOf(p), 51.5f);
    }
    EXPECT_GE(sectorCoverage(ring), 0.97f);
    int differing = 0;
    for (int y = 70; y < 130; ++y)
        for (int x = 70; x < 130; ++x)
            for (int c = 0; c < 3; ++c)
                differing += withOutline.channel(x, y, c) != without.channel(x, y, c);
    EXPECT_EQ(differing, 0) << "the inside of the sphere";
    outlined->unref();
    plain->unref();
}

INSTANTIATE_TEST_SUITE_P(Types, SoOutlineTransparencyRender,
                         ::testing::Values(SoTransparencyType::SCREEN_DOOR,
                                           SoTransparencyType::BLEND,
                                           SoTransparencyType::DELAYED_BLEND,
                                           SoTransparencyType::SORTED_OBJECT_BLEND));

TEST(SoOutlineRender, WhatFollowsRendersAsWithoutTheNode)
{
    // A half transparent, lit sphere inside: the feedback pass draws it at once, sending
    // lighting and transparency that the pass then takes back.
    SoGroup* content = new SoGroup;
    SoTransparencyType* type = new SoTransparencyType;
    type->value = SoTransparencyType::DELAYED_BLEND;
    content->addChild(type);
    SoTranslation* left = new SoTranslation;
    left->translation.setValue(-1.0f, 0, 0);
    content->addChild(left);
    SoMaterial* glass = new SoMaterial;
    glass->diffuseColor.setValue(0.7f, 0.7f, 0.7f);
    glass->transparency = 0.5f;
    content->addChild(glass);
    content->addChild(new SoSphere);

    content->ref();
    for (bool litFirst : {true, false}) {
        SCOPED_TRACE(litFirst ? "lit probe first" : "unlit probe first");
        RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
        SoSeparator* outlined = probeScene(new SoOutline, content, litFirst);
        SoSeparator* plain = probeScene(new SoSeparator, content, litFirst);
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame == 0 ? "extraction frame" : "kept outline");
            const RenderResult a = view.render(outlined);
            const RenderResult b = view.render(plain);
            EXPECT_EQ(rightHalfDifferences(a, b), 0);
            EXPECT_GT(a.countDiffering(SbColor(1, 1, 1)), 1000); // the probes are there
        }
        outlined->unref();
        plain->unref();
    }
    content->unref();
}

TEST(SoOutlineRender, OutlinesInsideAnotherAreDrawnAndTheOuterToo)
{
    // One black inner outline used twice, at x = -1 and, turned, at x = 1: each use extracts
    // anew, also within the red outer node's feedback pass, where it must not start a feedback
    // pass of its own (that would end the outer one).  The outer outline, the union of the two
    // circles, is drawn last, over the inner ones.
    SoOutline* inner = new SoOutline;
    inner->addChild(greySphere(0.9f));
    SoGroup* content = new SoGroup;
    SoTranslation* left = new SoTranslation;
    left->translation.setValue(-1.0f, 0, 0);
    content->addChild(left);
    content->addChild(inner);
    SoTranslation* right = new SoTranslation;
    right->translation.setValue(2.0f, 0, 0);
    content->addChild(right);
    SoRotation* turn = new SoRotation; // not only a translation apart
    turn->rotation.setValue(SbVec3f(0, 0, 1), float(M_PI / 2));
    content->addChild(turn);
    content->addChild(inner);
    SphereScene scene(content);
    scene.outline->outlineColor.setValue(1, 0, 0);
    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const RenderResult result = view.render(scene.root);
        std::vector<SbVec2f> red[2];
        int elsewhere = 0;
        for (int y = 0; y < result.height; ++y)
            for (int x = 0; x < result.width; ++x) {
                const bool isRed = result.channel(x, y, 0) > 200 &&
                                   result.channel(x, y, 1) < 64 && result.channel(x, y, 2) < 64;
                if (!isRed && !isDark(result, x, y))
                    continue;
                const SbVec2f p(x + 0.5f, y + 0.5f);
                const int side = p[0] < viewCentre ? 0 : 1;
                const float r = radiusOf(p, side == 0 ? 50.0f : 150.0f);
                if (r < 43.0f || r > 46.5f)
                    ++elsewhere;
                else if (isRed)
                    red[side].push_back(p);
            }
        EXPECT_EQ(elsewhere, 0);
        EXPECT_GE(sectorCoverage(red[0], 50.0f), 0.9f);
        EXPECT_GE(sectorCoverage(red[1], 150.0f), 0.9f);
    }
}

} // namespace
