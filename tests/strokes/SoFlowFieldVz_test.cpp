#include "strokes/SoFlowFieldVz.h"

#include "CaptureStdout.h"
#include "RenderHarness.h"
#include "SceneCallbacks.h"
#include "TestSurfaces.h"
#include "base/halfedge/SbHeModelVz.h"
#include "strokes/SoFlowFieldElementVz.h"
#include "strokes/SoGenerateCurvatureVz.h"
#include "strokes/SoGenerateFlowFieldVz.h"
#include "strokes/SoHeModelElementVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Records the flow field each traversal sees at its place in the scene.
struct FieldProbe {
    std::vector<const SbFlowFieldVz*> seen;
    static void record(void* data, SoAction* action)
    {
        if (action->isOfType(SoGLRenderAction::getClassTypeId()) ||
            action->isOfType(SoCallbackAction::getClassTypeId()))
            static_cast<FieldProbe*>(data)->seen.push_back(SoFlowFieldElementVz::get(action->getState()));
    }
};

const int side = 5;     // flat side x side patch with unit spacing
const int pixels = 100; // 20 pixels per unit

// root { source; Separator { curvature; flow field { probe }; probe; display;
// Separator { second source; display for another model } } }.  Every generator sits in a separator of its own,
// which would cache it away if it forgot to invalidate render caches.
struct Scene {
    ModelSource source, other;
    FieldProbe inside, after;
    SoSeparator* root = new SoSeparator;
    SoGenerateCurvatureVz* curvature = new SoGenerateCurvatureVz;
    SoGenerateFlowFieldVz* generator = new SoGenerateFlowFieldVz;
    SoFlowFieldVz* display = new SoFlowFieldVz;
    SoFlowFieldVz* otherDisplay = new SoFlowFieldVz;
    SoOrthographicCamera* camera = new SoOrthographicCamera;
    Scene(bool withModel = true)
    {
        root->ref();
        camera->ref();
        // Vertices on pixel centres.
        camera->position.setValue(2.0f - 0.025f, 2.0f - 0.025f, 10.0f);
        camera->height = 5.0f;
        camera->nearDistance = 1.0f;
        camera->farDistance = 20.0f;
        if (withModel)
            root->addChild(callbackNode(ModelSource::publish, &source));
        auto* sep = new SoSeparator;
        root->addChild(sep);
        sep->addChild(curvature);
        sep->addChild(generator);
        generator->addChild(callbackNode(FieldProbe::record, &inside));
        sep->addChild(callbackNode(FieldProbe::record, &after));
        // The display alone in a separator: only its own invalidation keeps a cache from
        // replaying a stale picture.
        auto* shown = new SoSeparator;
        shown->renderCaching = SoSeparator::ON;
        sep->addChild(shown);
        shown->addChild(display);
        auto* late = new SoSeparator;
        sep->addChild(late);
        late->addChild(callbackNode(ModelSource::publish, &other));
        late->addChild(otherDisplay);
    }
    ~Scene()
    {
        camera->unref();
        root->unref();
    }
    RenderResult render(int frames = 4, std::string* output = nullptr)
    {
        CaptureStdout out;
        RenderResult image = renderScene(root, pixels, pixels, camera, SbColor(0, 0, 0), frames);
        const std::string text = out.stop();
        if (output)
            *output = text;
        return image;
    }
};

// Pixels showing the display's green at the given alpha over black (a little rounding allowed).
int greenPixels(const RenderResult& image, int alpha)
{
    const int expected = 128 * alpha / 255;
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.channel(x, y, 0) == 0 && image.channel(x, y, 2) == 0 &&
                std::abs(image.channel(x, y, 1) - expected) <= 3)
                ++n;
    return n;
}

void flat(SbHeModelVz& m)
{
    testsurfaces::flatPatch(m, side);
}

} // namespace

TEST(SoFlowFieldVzRender, WithoutTheHalfEdgeGeneratorNothingIsPublishedOrDrawn)
{
    Scene scene(false);
    scene.display->sendLines = TRUE;
    const RenderResult image = scene.render();
    ASSERT_FALSE(scene.inside.seen.empty());
    for (const SbFlowFieldVz* f : scene.inside.seen)
        EXPECT_EQ(f, nullptr);
    for (const SbFlowFieldVz* f : scene.after.seen)
        EXPECT_EQ(f, nullptr);
    EXPECT_EQ(image.countDiffering(SbColor(0, 0, 0), 0.0f), 0);
    EXPECT_TRUE(scene.generator->flowField.vertices.empty());
}

TEST(SoFlowFieldVzRender, GeneratorResetsOnlyWhenTheCurvatureChanges)
{
    SbHeModelVz model;
    testsurfaces::torus(model, 2.0, 0.5, 24, 12);
    Scene scene;
    scene.source.model = &model;
    std::string out;
    scene.render(3, &out);
    const SbFlowFieldVz& field = scene.generator->flowField;
    ASSERT_EQ(field.vertices.size(), model.vertices.size());
    EXPECT_EQ(field.modelStamp, model.changeStamp);
    EXPECT_EQ(scene.generator->curvatureStamp, scene.curvature->curvature.changeStamp);
    for (const SbFlowFieldVz* f : scene.inside.seen)
        EXPECT_EQ(f, &field);
    for (const SbFlowFieldVz* f : scene.after.seen)
        EXPECT_EQ(f, &field);

    // Field operations between frames are kept: no reset without a curvature change.
    scene.generator->flowField.rotate(model, 30.0f);
    const ChangeStamp turned = field.changeStamp;
    const SbVec3f d0 = field.vertices[3]->direction0;
    scene.render(2);
    EXPECT_EQ(field.changeStamp, turned);
    EXPECT_EQ(field.vertices[3]->direction0, d0);

    // A rebuilt model is refitted and the field reset for it on the next frame.
    model.clear();
    testsurfaces::cylinder(model, 1.0, 16, 5, 2.0);
    scene.render(2);
    EXPECT_EQ(field.vertices.size(), model.vertices.size());
    EXPECT_EQ(field.modelStamp, model.changeStamp);
    EXPECT_NE(field.changeStamp, turned);
}

TEST(SoFlowFieldVzRender, DrawsSegmentsInTheSelectionAlphas)
{
    SbHeModelVz model;
    flat(model);
    Scene scene;
    scene.source.model = &model;

    // sendLines FALSE (the default): nothing drawn.
    EXPECT_EQ(scene.render().countDiffering(SbColor(0, 0, 0), 0.0f), 0);

    scene.display->sendLines = TRUE;
    const RenderResult fixed = scene.render();
    const SbFlowFieldVz& field = scene.generator->flowField;
    ASSERT_EQ(field.vertices.size(), std::size_t(side * side));
    // A flat patch is umbilic everywhere: every vertex is degenerate, hence selected.
    for (const FlowVertex* v : field.vertices)
        ASSERT_TRUE(v->selected);
    // One segment of 8 pixels per vertex, along direction0 (the fallback (0, 1, 0) here).
    EXPECT_GE(greenPixels(fixed, 160), side * side * 7);
    EXPECT_EQ(greenPixels(fixed, 32), 0);
    EXPECT_EQ(fixed.countDiffering(SbColor(0, 0, 0), 0.0f), greenPixels(fixed, 160));
    const int centre = pixels / 2;
    EXPECT_GT(fixed.channel(centre, centre + 3, 1), 70);
    EXPECT_EQ(fixed.channel(centre + 3, centre, 1), 0);
    EXPECT_EQ(fixed.channel(centre, centre + 6, 1), 0);

    // select mode 1 frees every vertex: the alphas swap, without a new field stamp, also
    // through the render caches.
    const ChangeStamp stamp = field.changeStamp;
    scene.generator->flowField.select(model, scene.curvature->curvature, 1, 0.0f, 0.0f);
    EXPECT_EQ(field.changeStamp, stamp);
    const RenderResult freed = scene.render();
    EXPECT_EQ(greenPixels(freed, 160), 0);
    EXPECT_EQ(greenPixels(freed, 32), greenPixels(fixed, 160));
}

TEST(SoFlowFieldVzRender, DrawsNothingForAFieldOfAnotherModel)
{
    SbHeModelVz model, bigger;
    flat(model);
    testsurfaces::flatPatch(bigger, 2 * side); // more vertices than the field holds
    Scene scene;
    scene.source.model = &model;
    scene.other.model = &bigger;
    scene.otherDisplay->sendLines = TRUE;
    const RenderResult image = scene.render();
    EXPECT_EQ(scene.generator->flowField.vertices.size(), std::size_t(side * side));
    EXPECT_EQ(image.countDiffering(SbColor(0, 0, 0), 0.0f), 0);
}

TEST(SoFlowFieldVzRender, ReadByNameFromASceneFile)
{
    SoSeparator* root = readScene("#Inventor V2.1 ascii\n"
                                  "SoGenerateFlowFieldVz { SoFlowFieldVz { } SoFlowFieldVz { sendLines TRUE } }\n");
    ASSERT_NE(root, nullptr);
    auto* group = static_cast<SoGroup*>(root->getChild(0));
    ASSERT_TRUE(group->isOfType(SoGenerateFlowFieldVz::getClassTypeId()));
    ASSERT_EQ(group->getNumChildren(), 2);
    auto* first = static_cast<SoFlowFieldVz*>(group->getChild(0));
    auto* second = static_cast<SoFlowFieldVz*>(group->getChild(1));
    EXPECT_FALSE(first->sendLines.getValue());
    EXPECT_TRUE(second->sendLines.getValue());
    root->unref();
}

TEST(SoFlowFieldVzRender, KeptSegmentsFollowTheFieldAndTheView)
{
    // The display keeps its segments between frames; after the field turns, its flags change or
    // the view zooms, it draws what a new display draws.
    SbHeModelVz model;
    testsurfaces::torus(model, 2.0, 0.5, 24, 12);
    Scene scene;
    scene.source.model = &model;
    scene.display->sendLines = TRUE;
    scene.camera->position.setValue(0.0f, 0.0f, 10.0f);
    scene.camera->height = 6.0f;
    scene.render(2);
    SbFlowFieldVz& field = scene.generator->flowField;
    ASSERT_EQ(field.vertices.size(), model.vertices.size());
    SoSearchAction search;
    search.setNode(scene.display);
    search.apply(scene.root);
    ASSERT_NE(search.getPath(), nullptr);
    auto* parent = static_cast<SoGroup*>(search.getPath()->getNodeFromTail(1));
    const struct {
        const char* change;
        std::function<void()> apply;
    } steps[] = {
        {"the field turned", [&] { field.rotate(model, 40.0f); }},
        {"flags changed", [&] { field.select(model, scene.curvature->curvature, 1, 0.0f, 0.0f); }},
        {"the view zoomed", [&] { scene.camera->height = 4.0f; }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        const RenderResult kept = scene.render(1);
        SoFlowFieldVz* keptDisplay = scene.display;
        keptDisplay->ref();
        SoFlowFieldVz* fresh = new SoFlowFieldVz;
        fresh->sendLines = TRUE;
        parent->replaceChild(keptDisplay, fresh);
        const RenderResult drawnAnew = scene.render(1);
        parent->replaceChild(fresh, keptDisplay);
        keptDisplay->unrefNoDelete();
        EXPECT_EQ(kept.rgb, drawnAnew.rgb);
        EXPECT_GT(kept.countDiffering(SbColor(0, 0, 0), 0.0f), 200);
    }
}

namespace {

// Views of the torus of radii 2 and 0.5 about the origin: from the front, turned, zoomed, turned
// about an axis off the origin, and in perspective.
struct View {
    const char* name;
    std::function<void(SoOrthographicCamera&)> set;
    bool perspective = false;
};

std::vector<View> torusViews()
{
    return {
        {"front", [](SoOrthographicCamera& c) {
             c.position.setValue(0.0f, 0.0f, 10.0f);
             c.height = 6.0f;
         }},
        {"turned", [](SoOrthographicCamera& c) {
             c.orientation.setValue(SbVec3f(1, 0, 0), 0.7f);
             SbVec3f back;
             c.orientation.getValue().multVec(SbVec3f(0, 0, 10), back);
             c.position = back;
         }},
        {"zoomed", [](SoOrthographicCamera& c) { c.height = 3.5f; }},
        {"turned about a point off the origin", [](SoOrthographicCamera& c) {
             c.orientation.setValue(SbRotation(SbVec3f(0, 1, 0), 0.5f) * SbRotation(SbVec3f(1, 0, 0), 0.3f));
             SbVec3f back;
             c.orientation.getValue().multVec(SbVec3f(0, 0, 10), back);
             c.position = back + SbVec3f(0.7f, -0.4f, 0.0f);
         }},
        {"perspective", [](SoOrthographicCamera&) {}, true},
    };
}

} // namespace

TEST(SoFlowFieldVzRender, SegmentsScaledByTheGLAreTheSegmentsComputedHere)
{
    // The same picture, pixel for pixel, whether the segment ends are computed here for the
    // view or the GL applies the view's length to kept arrays.
    // A fine torus, so that many segment ends fall near pixel edges and rounding would show.
    SbHeModelVz model;
    testsurfaces::torus(model, 2.0, 0.5, 240, 120);
    Scene scene;
    scene.source.model = &model;
    scene.display->sendLines = TRUE;
    scene.render(1);
    // Some vertices fixed, some free: both alphas show.
    SbFlowFieldVz& field = scene.generator->flowField;
    field.select(model, scene.curvature->curvature, 0, 0.0f, 0.0f);
    for (std::size_t i = 0; i < field.vertices.size(); i += 3)
        field.vertices[i]->selected = true;
    SoPerspectiveCamera* perspective = new SoPerspectiveCamera;
    perspective->ref();
    perspective->position.setValue(3.0f, -4.0f, 6.0f);
    perspective->pointAt(SbVec3f(0, 0, 0), SbVec3f(0, 0, 1));
    perspective->nearDistance = 1.0f;
    perspective->farDistance = 30.0f;
    for (const View& view : torusViews()) {
        SCOPED_TRACE(view.name);
        view.set(*scene.camera);
        SoCamera* camera = view.perspective ? static_cast<SoCamera*>(perspective) : scene.camera;
        scene.display->setScaleInGL(false);
        const int size = 4 * pixels;
        const RenderResult computed = renderScene(scene.root, size, size, camera, SbColor(0, 0, 0), 2);
        scene.display->setScaleInGL(true);
        const RenderResult scaled = renderScene(scene.root, size, size, camera, SbColor(0, 0, 0), 2);
        EXPECT_EQ(computed.rgb, scaled.rgb);
        EXPECT_EQ(computed.depth, scaled.depth);
        int strong = 0, faint = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const int g = scaled.channel(x, y, 1);
                strong += g >= 60 ? 1 : 0;
                faint += g > 0 && g < 30 ? 1 : 0;
            }
        EXPECT_GT(strong, 100);
        EXPECT_GT(faint, 20);
    }
    perspective->unref();
}

TEST(SoFlowFieldVzRender, OnlyTheFieldOrTheModelRebuildTheArraysNotTheCamera)
{
    SbHeModelVz model;
    testsurfaces::torus(model, 2.0, 0.5, 24, 12);
    Scene scene;
    scene.source.model = &model;
    scene.display->sendLines = TRUE;
    // One view kept for all frames, as a viewer keeps its context.
    SoSeparator* viewed = new SoSeparator;
    viewed->ref();
    viewed->addChild(scene.camera);
    viewed->addChild(scene.root);
    RenderView view(pixels, pixels);
    ASSERT_TRUE(view.valid());
    auto render = [&](int frames) {
        CaptureStdout out;
        return view.render(viewed, frames);
    };
    render(2);
    const int built = scene.display->getArrayBuildCount();
    EXPECT_EQ(built, 1);
    for (const View& v : torusViews()) {
        if (v.perspective)
            continue;
        SCOPED_TRACE(v.name);
        v.set(*scene.camera);
        EXPECT_GT(render(2).countDiffering(SbColor(0, 0, 0), 0.0f), 200);
        EXPECT_EQ(scene.display->getArrayBuildCount(), built);
    }
    // The field and its flags do rebuild them, once.
    SbFlowFieldVz& field = scene.generator->flowField;
    field.rotate(model, 40.0f);
    render(3);
    EXPECT_EQ(scene.display->getArrayBuildCount(), built + 1);
    field.select(model, scene.curvature->curvature, 1, 0.0f, 0.0f);
    render(3);
    EXPECT_EQ(scene.display->getArrayBuildCount(), built + 2);

    // Another GL context builds its own once; the first keeps its own.
    {
        RenderView other(pixels, pixels);
        CaptureStdout out;
        const RenderResult there = other.render(viewed, 2);
        EXPECT_EQ(scene.display->getArrayBuildCount(), built + 3);
        EXPECT_EQ(there.rgb, render(1).rgb);
        EXPECT_EQ(scene.display->getArrayBuildCount(), built + 3);
    }

    // Where the ends are computed here, a zoom rebuilds them.
    scene.display->setScaleInGL(false);
    render(2);
    const int computed = scene.display->getArrayBuildCount();
    scene.camera->height = 5.0f;
    render(2);
    EXPECT_EQ(scene.display->getArrayBuildCount(), computed + 1);
    viewed->unref();
}
