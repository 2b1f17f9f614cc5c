/*
 * Tests the curvature generator node in rendered scenes and callback traversals. A callback node
 * publishes a half-edge model into the state, the generator fits curvature under it, and two
 * probes record the curvature pointer the state holds inside the generator and after it in the
 * same separator. Fits are counted in the text the code prints to stdout, captured around each
 * render, by searching for "SbCurvatureVz::from". The tests check that a fit happens once per
 * model stamp, that render caching does not hide a refit, that a missing model yields null, and
 * that the node reads by name from scene text.
 */
#include "strokes/SoGenerateCurvatureVz.h"

#include "CaptureStdout.h"
#include "RenderHarness.h"
#include "SceneCallbacks.h"
#include "TestSurfaces.h"
#include "base/halfedge/SbHeModelVz.h"
#include "strokes/SoCurvatureElementVz.h"
#include "strokes/SoHeModelElementVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts hits of what in text. The search restarts one character past each hit, so overlapping
// hits count too: "aaa" holds "aa" twice.
int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Records the curvature each traversal sees at its place in the scene.
struct Probe {
    // One entry per recorded traversal that reaches the probe, in traversal order.
    std::vector<const SbCurvatureVz*> seen;
    static void record(void* data, SoAction* action)
    {
        // Only GL render and callback traversals are recorded, so other actions applied to the
        // scene leave seen unchanged.
        if (action->isOfType(SoGLRenderAction::getClassTypeId()) ||
            action->isOfType(SoCallbackAction::getClassTypeId()))
            static_cast<Probe*>(data)->seen.push_back(SoCurvatureElementVz::get(action->getState()));
    }
};

// root { source; Separator { generator { probe; Cube }; probe after } }.  The generator sits in a
// separator of its own, which would cache it away if it forgot to invalidate render caches.
struct Scene {
    ModelSource source;
    Probe inside, after;
    SoSeparator* root = new SoSeparator;
    SoGenerateCurvatureVz* generator = new SoGenerateCurvatureVz;
    Scene()
    {
        root->ref();
        // The source comes first in traversal order, so the model is in the state before the
        // generator runs.
        root->addChild(callbackNode(ModelSource::publish, &source));
        auto* sep = new SoSeparator;
        root->addChild(sep);
        sep->addChild(generator);
        generator->addChild(callbackNode(Probe::record, &inside));
        generator->addChild(new SoCube);
        sep->addChild(callbackNode(Probe::record, &after));
    }
    // The root holds the only reference taken here, so unref frees the whole scene.
    ~Scene() { root->unref(); }
};

} // namespace

TEST(SoGenerateCurvatureVzRender, FitsOnceAndRefitsOnlyAfterTheModelChanged)
{
    // Declared before the scene, so the model outlives the pointer the scene's source keeps to it.
    SbHeModelVz model;
    testsurfaces::torus(model, 2.0, 0.5, 24, 12);
    Scene scene;
    scene.source.model = &model;

    CaptureStdout first;
    // Six frames but exactly one fit: the later frames find the model's stamp unchanged and reuse
    // the curvature.
    renderScene(scene.root, 32, 32, nullptr, SbColor(0, 0, 0), 6);
    const std::string out = first.stop();
    EXPECT_EQ(count(out, "SbCurvatureVz::from: 0"), 1) << out;
    const SbCurvatureVz& curvature = scene.generator->curvature;
    ASSERT_EQ(curvature.curvatures.size(), model.vertices.size());
    // The fit records which model state it used; this equals the model's stamp until the model
    // changes.
    EXPECT_EQ(curvature.modelStamp, model.changeStamp);
    ASSERT_FALSE(scene.inside.seen.empty());
    for (const SbCurvatureVz* c : scene.inside.seen)
        EXPECT_EQ(c, &curvature);
    for (const SbCurvatureVz* c : scene.after.seen) // a group keeps no state of its own
        EXPECT_EQ(c, &curvature);
    // A direct fit of vertex 7 must give exactly the generator's kMax, compared for equality
    // rather than within a tolerance.
    VertexCurvature direct;
    SbCurvatureVz::fitVertex(*model.vertices[7], &direct);
    EXPECT_EQ(curvature.curvatures[7]->kMax, direct.kMax);

    // Unchanged model: published again, nothing refitted.
    const ChangeStamp stamp = curvature.changeStamp;
    CaptureStdout again;
    // Four more frames with an unchanged stamp must print nothing from the fit at all.
    renderScene(scene.root, 32, 32, nullptr, SbColor(0, 0, 0), 4);
    EXPECT_EQ(count(again.stop(), "SbCurvatureVz::from"), 0);
    EXPECT_EQ(curvature.changeStamp, stamp);

    // A rebuilt model has a new stamp: the next frame refits, even under render caching.
    model.clear();
    testsurfaces::cylinder(model, 1.0, 16, 5, 2.0);
    CaptureStdout refit;
    // Three frames after the rebuild: exactly one refit, then reuse again.
    renderScene(scene.root, 32, 32, nullptr, SbColor(0, 0, 0), 3);
    EXPECT_EQ(count(refit.stop(), "SbCurvatureVz::from: 0"), 1);
    EXPECT_NE(curvature.changeStamp, stamp);
    EXPECT_EQ(curvature.curvatures.size(), model.vertices.size());
    EXPECT_EQ(curvature.modelStamp, model.changeStamp);
}

TEST(SoGenerateCurvatureVzRender, WithoutAModelPublishesNull)
{
    Scene scene;
    // The source's model is null, so nothing is published and the generator must publish null and
    // leave its curvatures empty.
    renderScene(scene.root, 16, 16, nullptr, SbColor(0, 0, 0), 2);
    ASSERT_FALSE(scene.inside.seen.empty());
    for (const SbCurvatureVz* c : scene.inside.seen)
        EXPECT_EQ(c, nullptr);
    EXPECT_TRUE(scene.generator->curvature.curvatures.empty());
}

TEST(SoGenerateCurvatureVzRender, CallbackTraversalPublishesAndReachesTheChildren)
{
    SbHeModelVz model;
    testsurfaces::flatPatch(model, 4);
    Scene scene;
    scene.source.model = &model;
    CaptureStdout quiet;
    SoCallbackAction action;
    action.apply(scene.root);
    // One callback traversal fits once and reaches each probe once.
    EXPECT_EQ(count(quiet.stop(), "SbCurvatureVz::from"), 1);
    ASSERT_EQ(scene.inside.seen.size(), 1u); // the children are traversed once
    EXPECT_EQ(scene.inside.seen[0], &scene.generator->curvature);
    ASSERT_EQ(scene.after.seen.size(), 1u);
    EXPECT_EQ(scene.after.seen[0], &scene.generator->curvature);
}

TEST(SoGenerateCurvatureVzRender, ReadByNameFromASceneFile)
{
    SoSeparator* root = readScene("#Inventor V2.1 ascii\n"
                                  "SoGenerateCurvatureVz { LightModel { model BASE_COLOR } Cube {} }\n");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getNumChildren(), 1);
    EXPECT_TRUE(root->getChild(0)->isOfType(SoGenerateCurvatureVz::getClassTypeId()));
    EXPECT_EQ(static_cast<SoGroup*>(root->getChild(0))->getNumChildren(), 2);
    // BASE_COLOR turns lighting off, so the cube shows in its base colour and differs from the
    // black background.
    const RenderResult image = renderScene(root, 32, 32, nullptr, SbColor(0, 0, 0), 1);
    EXPECT_GT(image.countDiffering(SbColor(0, 0, 0)), 0); // the cube below it is drawn
    root->unref();
}
