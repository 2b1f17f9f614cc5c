/*
 * Tests the half-edge model generator inside the pipeline read from scene text: a winged-edge
 * generator holding stripped geometry, then in a separator the half-edge generator and the
 * curvature generator as siblings. A StateProbe records, on each render or callback visit, which
 * model and curvature the state holds where it sits. The generator's public built flag drives the
 * tests: once set, frames publish the same model without work; clearing it rebuilds on the next
 * frame with a new change stamp, which the curvature generator notices in that same frame. The
 * tests cover exact vertex counts and curvature against the analytic torus, an empty model when no
 * mesh is above, callback versus search traversals, and rebuilds seen through render caches.
 */
#include "strokes/SoGenerateHeModelVz.h"

#include "CaptureStdout.h"
#include "RenderHarness.h"
#include "StripModel.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "strokes/SoCurvatureElementVz.h"
#include "strokes/SoGenerateCurvatureVz.h"
#include "strokes/SoHeModelElementVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Records what the state holds for the half-edge model and the curvature where it sits.
struct StateProbe {
    // Hold the values of the most recent visit only; visits counts every recorded visit.
    const SbHeModelVz* model = nullptr;
    const SbCurvatureVz* curvature = nullptr;
    int visits = 0;
    // Referenced in the constructor, so the node survives a scene's unref and is freed only when
    // the probe is destroyed.
    SoCallback* node = new SoCallback;
    StateProbe()
    {
        node->ref();
        node->setCallback(record, this);
    }
    ~StateProbe() { node->unref(); }
    static void record(void* data, SoAction* action)
    {
        // Other actions, such as a search, are ignored, so a search leaves the recorded values and
        // the visit count unchanged.
        if (!action->isOfType(SoGLRenderAction::getClassTypeId()) &&
            !action->isOfType(SoCallbackAction::getClassTypeId()))
            return;
        auto* self = static_cast<StateProbe*>(data);
        self->model = SoHeModelElementVz::get(action->getState());
        self->curvature = SoCurvatureElementVz::get(action->getState());
        ++self->visits;
    }
};

// Returns the first node of type T a search finds under root, or null when there is none.
template <class T>
T* findNode(SoNode* root)
{
    SoSearchAction search;
    search.setType(T::getClassTypeId());
    search.apply(root);
    return search.getPath() ? static_cast<T*>(search.getPath()->getTail()) : nullptr;
}

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Major radius and tube radius of the stripped torus; the curvature test derives its expected
// values from them.
const float tubeR = 2.0f, tubeRadius = 0.5f;

// The application's order: the winged-edge generator with the model, then the half-edge and
// curvature generators as siblings, each in a separator of its own so that render caching
// would hide a node that forgot to invalidate.
struct Pipeline {
    // Stays null when the scene text fails to parse; the other pointers then stay null too, so
    // each test asserts root first.
    SoSeparator* root = nullptr;
    SoGenerateWingedEdge* meshGenerator = nullptr;
    SoGenerateHeModelVz* modelGenerator = nullptr;
    SoGenerateCurvatureVz* curvatureGenerator = nullptr;
    StateProbe probe;
    explicit Pipeline(const std::string& geometry)
    {
        root = readScene("Separator { SoGenerateWingedEdge { " + geometry +
                         " } Separator { SoGenerateHeModelVz { } SoGenerateCurvatureVz { } } }");
        if (!root)
            return;
        meshGenerator = findNode<SoGenerateWingedEdge>(root);
        modelGenerator = findNode<SoGenerateHeModelVz>(root);
        curvatureGenerator = findNode<SoGenerateCurvatureVz>(root);
        // Placed under the curvature generator, the probe sees the state after both generators
        // have run in the frame.
        curvatureGenerator->addChild(probe.node);
    }
    ~Pipeline()
    {
        if (root)
            root->unref();
    }
    // Returns what the frames printed, so callers can count fits.
    std::string render(int frames)
    {
        CaptureStdout capture;
        renderScene(root, 32, 32, nullptr, SbColor(0, 0, 0), frames);
        return capture.stop();
    }
};

} // namespace

TEST(SoGenerateHeModelVzRender, StrippedTorusReachesTheCurvatureFit)
{
    // 32 by 64 strips: 2048 vertices, checked below.
    const StripModel torus = StripModel::torus(32, 64, tubeR, tubeRadius);
    Pipeline scene(torus.inventorText());
    ASSERT_NE(scene.root, nullptr);
    const std::string out = scene.render(3);
    EXPECT_EQ(count(out, "SbCurvatureVz::from: 0"), 1) << out;

    const SbHeModelVz& model = scene.modelGenerator->model;
    // The generator's flag says a build was done; the model's own flag says it holds built
    // geometry.
    EXPECT_TRUE(scene.modelGenerator->built);
    EXPECT_TRUE(model.built);
    EXPECT_EQ(model.vertices.size(), 32u * 64u);
    EXPECT_EQ(model.triangles.size(), torus.triangleCount());
    EXPECT_EQ(scene.probe.model, &model);
    EXPECT_EQ(scene.probe.curvature, &scene.curvatureGenerator->curvature);

    const SbCurvatureVz& curvature = scene.curvatureGenerator->curvature;
    ASSERT_EQ(curvature.curvatures.size(), model.vertices.size());
    for (const HeVertex* v : model.vertices) {
        const VertexCurvature& c = *curvature.curvatures[v->index];
        ASSERT_FALSE(c.degenerate) << "vertex " << v->index;
        const SbVec3f& p = v->position;
        // Cosine of the tube angle: distance from the z axis minus the major radius, over the tube
        // radius. On the outer equator the distance is 2.5, so cosT is 1 and kMin is 1 / (2 + 0.5)
        // = 0.4; on the inner equator cosT is -1 and kMin is -1 / 1.5, about -0.67. kMax is 1 /
        // 0.5 = 2 everywhere.
        const double cosT = (std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1]) - tubeR) / tubeRadius;
        EXPECT_NEAR(c.kMax, 1 / tubeRadius, 0.05) << "vertex " << v->index;
        EXPECT_NEAR(c.kMin, cosT / (tubeR + tubeRadius * cosT), 0.01) << "vertex " << v->index;
    }
}

TEST(SoGenerateHeModelVzRender, BuildsOnlyAfterBuiltWasCleared)
{
    Pipeline scene(StripModel::torus(12, 16).inventorText());
    ASSERT_NE(scene.root, nullptr);
    scene.render(2);
    const SbHeModelVz& model = scene.modelGenerator->model;
    const ChangeStamp built = model.changeStamp;
    const ChangeStamp fitted = scene.curvatureGenerator->curvature.changeStamp;

    // Later frames publish the same model and curvature without any work.
    EXPECT_EQ(count(scene.render(4), "SbCurvatureVz::from"), 0);
    EXPECT_EQ(model.changeStamp, built);
    EXPECT_EQ(scene.curvatureGenerator->curvature.changeStamp, fitted);

    // Clearing the flag rebuilds on the next frame, with a new stamp, and the curvature follows
    // within the same frame.
    scene.modelGenerator->built = false;
    // Within two frames after the flag is cleared, the model is rebuilt and the curvature refitted
    // exactly once.
    EXPECT_EQ(count(scene.render(2), "SbCurvatureVz::from: 0"), 1);
    EXPECT_TRUE(scene.modelGenerator->built);
    EXPECT_NE(model.changeStamp, built);
    EXPECT_NE(scene.curvatureGenerator->curvature.changeStamp, fitted);
    EXPECT_EQ(model.vertices.size(), 12u * 16u);

    // A rebuild after the mesh was rebuilt from other geometry takes the new mesh.
    scene.meshGenerator->removeAllChildren();
    // The parsed separator comes back referenced; the mesh generator takes its own reference, so
    // the unref below leaves it owned by the mesh generator.
    SoSeparator* other = readScene(StripModel::torus(6, 8).inventorText());
    ASSERT_NE(other, nullptr);
    scene.meshGenerator->addChild(other);
    other->unref();
    // Both the winged-edge mesh and the half-edge model are told to rebuild, and one frame carries
    // the 6 by 8 torus through to the curvature: 48 vertices and 48 fits.
    scene.meshGenerator->requestRebuild();
    scene.modelGenerator->built = false;
    scene.render(1);
    EXPECT_EQ(model.vertices.size(), 48u);
    EXPECT_EQ(scene.curvatureGenerator->curvature.curvatures.size(), 48u);
}

TEST(SoGenerateHeModelVzRender, WithoutAMeshPublishesAnEmptyModel)
{
    // No winged-edge generator sits above, so the half-edge generator has no mesh to build from.
    SoSeparator* root = readScene("Separator { SoGenerateHeModelVz { } }");
    ASSERT_NE(root, nullptr);
    auto* generator = findNode<SoGenerateHeModelVz>(root);
    StateProbe probe;
    root->addChild(probe.node);
    renderScene(root, 16, 16, nullptr, SbColor(0, 0, 0), 2);
    EXPECT_TRUE(generator->built);
    EXPECT_FALSE(generator->model.built); // cleared, not built from anything
    EXPECT_TRUE(generator->model.vertices.empty());
    EXPECT_EQ(probe.model, &generator->model); // published, empty
    EXPECT_GT(probe.visits, 0);
    root->unref();
}

TEST(SoGenerateHeModelVzRender, CallbackTraversalBuildsAndReachesTheChildren)
{
    SoSeparator* root =
        readScene("Separator { SoGenerateWingedEdge { " + StripModel::torus(8, 8).inventorText() +
                  " } SoGenerateHeModelVz { } }");
    ASSERT_NE(root, nullptr);
    auto* generator = findNode<SoGenerateHeModelVz>(root);
    StateProbe probe;
    generator->addChild(probe.node);
    SoCallbackAction action;
    action.apply(root);
    // One callback traversal visits the probe once and builds the 8 by 8 torus: 64 vertices.
    EXPECT_EQ(probe.visits, 1);
    EXPECT_EQ(probe.model, &generator->model);
    EXPECT_EQ(generator->model.vertices.size(), 64u);
    // A search traverses it as a plain group: it finds the child and builds nothing new.
    generator->built = false;
    SoSearchAction search;
    search.setNode(probe.node);
    search.apply(root);
    EXPECT_NE(search.getPath(), nullptr);
    // The search reached the probe, yet the cleared flag stays cleared: no build happened.
    EXPECT_FALSE(generator->built);
    root->unref();
}

TEST(SoGenerateHeModelVzRender, ClearedFlagIsSeenThroughRenderCaches)
{
    // The generator alone in a separator with a shape: nothing else there keeps the separator
    // from caching the traversal away.
    SoSeparator* root =
        readScene("Separator { SoGenerateWingedEdge { " + StripModel::torus(8, 8).inventorText() +
                  " } Separator { SoGenerateHeModelVz { } Cube { } } }");
    ASSERT_NE(root, nullptr);
    auto* generator = findNode<SoGenerateHeModelVz>(root);
    // Several frames first, so that any cache the separator builds is in place before the rounds
    // begin.
    renderScene(root, 16, 16, nullptr, SbColor(0, 0, 0), 5);
    ASSERT_TRUE(generator->built);
    // Each round clears the flag and renders one frame; every round must rebuild and move the
    // stamp, so a replayed cache would fail it.
    for (int round = 0; round < 3; ++round) {
        const ChangeStamp before = generator->model.changeStamp;
        generator->built = false;
        renderScene(root, 16, 16, nullptr, SbColor(0, 0, 0), 1);
        EXPECT_TRUE(generator->built) << "round " << round;
        EXPECT_NE(generator->model.changeStamp, before) << "round " << round;
    }
    root->unref();
}
