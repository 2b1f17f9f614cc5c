// The mesh modifier node: field combinations in a scene of the generator, the modifier and the
// exporter (counts, points and the written triangles), when it works and when it leaves the mesh
// alone, and silhouette extraction before and after it on a mesh it replaces.
#include "CaptureStdout.h"
#include "LineSetProbe.h"
#include "MeshProbe.h"
#include "RenderHarness.h"
#include "StripModel.h"
#include "WingedEdgeChecker.h"
#include "WingedEdgeQuery.h"

#include "base/support/MemoryBudget.h"
#include "base/wingededge/SbWingedEdge.h"
#include "lines/SoGenerateSilhouette.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoModifyWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"
#include "mesh/SoWingedEdgeOutput.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoRayPickAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace {

template <class T>
T* findIn(SoNode* root)
{
    SoSearchAction search;
    search.setType(T::getClassTypeId());
    search.apply(root);
    return search.getPath() ? static_cast<T*>(search.getPath()->getTail()) : nullptr;
}

// The cube [-1, 1]^3 as two strip sets of three sides each, around (-1, -1, -1) and (1, 1, 1).
std::string cubeHalves()
{
    const std::vector<SbVec3f> p = StripModel::cubeStrips().coordinates;
    const StripModel a = StripModel::triangles(p, {{{0, 2, 3}}, {{0, 3, 1}}, {{0, 1, 5}}, {{0, 5, 4}},
                                                   {{0, 4, 6}}, {{0, 6, 2}}})
                             .withRadialNormals();
    const StripModel b = StripModel::triangles(p, {{{7, 3, 2}}, {{7, 2, 6}}, {{7, 6, 4}}, {{7, 4, 5}},
                                                   {{7, 5, 1}}, {{7, 1, 3}}})
                             .withRadialNormals();
    return "Separator { " + a.inventorText() + " } Separator { " + b.inventorText() + " }";
}

// "Separator { SoGenerateWingedEdge { geometry } SoModifyWingedEdge { fields } <probe>
// SoWingedEdgeOutput { } }".
struct ModifierScene {
    explicit ModifierScene(const std::string& geometry, const std::string& fields = "")
    {
        root = readScene("Separator { SoGenerateWingedEdge { " + geometry + " } SoModifyWingedEdge { " + fields +
                         " } SoWingedEdgeOutput { } }");
        if (!root)
            return;
        generator = findIn<SoGenerateWingedEdge>(root);
        modifier = findIn<SoModifyWingedEdge>(root);
        output = findIn<SoWingedEdgeOutput>(root);
        root->insertChild(probe.node, root->findChild(output));
    }
    ~ModifierScene()
    {
        if (root)
            root->unref();
    }
    // One render; what the traversal printed.
    std::string render()
    {
        CaptureStdout out;
        renderScene(root, 32, 32);
        return out.stop();
    }
    SoSeparator* root = nullptr;
    SoGenerateWingedEdge* generator = nullptr;
    SoModifyWingedEdge* modifier = nullptr;
    SoWingedEdgeOutput* output = nullptr;
    MeshProbe probe;
};

bool allFlagsClear(const SbWingedEdge& mesh)
{
    for (const SbWEObject& o : mesh.objects) {
        for (const SbWEVertex& v : o.vertices)
            if (v.flags)
                return false;
        for (const SbWEEdge& e : o.edges)
            if (e.flags)
                return false;
        for (const SbWEFace& f : o.faces)
            if (f.flags)
                return false;
    }
    return true;
}

float largestCoordinate(const SbVec3f& p)
{
    return std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
}

// Absolute coordinates sorted, against a pattern.
bool hasPattern(const SbVec3f& p, std::array<float, 3> pattern)
{
    std::array<float, 3> a = {std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])};
    std::sort(a.begin(), a.end());
    std::sort(pattern.begin(), pattern.end());
    for (int c = 0; c < 3; ++c)
        if (std::fabs(a[c] - pattern[c]) > 1e-5f)
            return false;
    return true;
}

bool has(const std::vector<Triangle>& triangles, const SbVec3f& point)
{
    for (const Triangle& t : triangles)
        for (const SbVec3f& q : t)
            if (near(q, point))
                return true;
    return false;
}

} // namespace

TEST(ModifyWingedEdgeRender, FieldCombinationsInOrder)
{
    const std::string cube = StripModel::cubeStrips().inventorText();
    auto everyPoint = [](std::function<bool(const SbVec3f&)> test) {
        return [test](const std::vector<Triangle>& written) {
            for (const Triangle& t : written)
                for (const SbVec3f& p : t)
                    if (!test(p))
                        return false;
            return true;
        };
    };
    auto onCube = everyPoint([](const SbVec3f& p) { return std::fabs(largestCoordinate(p) - 1) < 1e-6f; });
    struct Case {
        const char* name;
        std::string geometry;
        const char* fields;
        int objects;
        MeshCounts after;
        std::function<bool(const std::vector<Triangle>&)> points;
        const char* printed;
    };
    const Case cases[] = {
        {"connecting the cube halves", cubeHalves(), "connectObjects TRUE", 1, {8, 18, 12}, onCube, ""},
        {"halves kept apart", cubeHalves(), "subdivisionSteps 1", 2, {38, 84, 48}, nullptr, ""},
        {"polygonation and Catmull-Clark", cube, "polygonationMode TRUE subdivisionMode 2 subdivisionSteps 1", 1,
         {26, 72, 48},
         everyPoint([](const SbVec3f& p) {
             return hasPattern(p, {5.0f / 9, 5.0f / 9, 5.0f / 9}) || hasPattern(p, {0, 0, 1}) ||
                    hasPattern(p, {0, 0.75f, 0.75f});
         }),
         ""},
        {"Doo-Sabin", cube, "polygonationMode TRUE subdivisionMode 1 subdivisionSteps 1", 1, {24, 66, 44},
         everyPoint([](const SbVec3f& p) { return hasPattern(p, {0.5f, 0.5f, 1}); }), ""},
        {"Loop", cube, "subdivisionSteps 1", 1, {26, 72, 48},
         [](const std::vector<Triangle>& t) {
             return has(t, SbVec3f(-0.625f, -0.625f, -0.625f)) && has(t, SbVec3f(-0.663627f, -0.663627f, 0.495441f));
         },
         ""},
        {"Butterfly", cube, "subdivisionMode 4 subdivisionSteps 1", 1, {26, 72, 48},
         [](const std::vector<Triangle>& t) {
             for (const SbVec3f& corner : StripModel::cubeStrips().coordinates)
                 if (!has(t, corner))
                     return false;
             return true;
         },
         ""},
        {"adaptive Loop", cube, "adaptiveSubdivisionSteps 2", 1, {86, 252, 168}, nullptr, ""},
        {"adaptive Butterfly, then Loop", cube, "adaptiveSubdivisionMode 4 adaptiveSubdivisionSteps 1 subdivisionSteps 1",
         1, {98, 288, 192}, nullptr, ""},
        {"sharp edges and Loop", cube, "useSharpAngles TRUE subdivisionSteps 1", 1, {26, 72, 48}, onCube, ""},
        {"sharp edges and Catmull-Clark", cube,
         "polygonationMode TRUE useSharpAngles TRUE subdivisionMode 2 subdivisionSteps 2", 1, {98, 288, 192}, onCube, ""},
        {"a sharp angle below the cube's", cube, "useSharpAngles TRUE sharpAngle 80 subdivisionSteps 1", 1, {26, 72, 48},
         [](const std::vector<Triangle>& t) { return has(t, SbVec3f(-0.625f, -0.625f, -0.625f)); }, ""},
        {"dividing", cube, "dividingSteps 2", 1, {98, 288, 192}, onCube, ""},
        {"smoothing", cube, "smoothingSteps 2", 1, {8, 18, 12}, nullptr, "ping pong ping pong "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModifierScene scene(c.geometry, c.fields);
        ASSERT_TRUE(scene.modifier && scene.output);
        const std::string path = outputPath(std::string("modified ") + c.name + ".iv");
        scene.output->filename = path.c_str();
        scene.output->requestInventorOutput();
        EXPECT_EQ(scene.render(), c.printed);
        EXPECT_EQ(scene.modifier->getNumObjects(), c.objects);
        EXPECT_EQ((MeshCounts{scene.modifier->getNumVertices(), scene.modifier->getNumEdges(),
                              scene.modifier->getNumFaces()}),
                  c.after);
        ASSERT_TRUE(scene.probe.mesh);
        const SbWingedEdge& mesh = *scene.probe.mesh;
        EXPECT_EQ(mesh.modified, 1);
        EXPECT_TRUE(allFlagsClear(mesh));
        EXPECT_TRUE(WingedEdgeChecker::check(mesh));
        bool readOk = false;
        const std::vector<Triangle> written = fileTriangles(path, &readOk);
        ASSERT_TRUE(readOk);
        EXPECT_EQ(written.size(), std::size_t(c.after.faces));
        EXPECT_TRUE(written == meshTriangles(mesh));
        if (c.points) {
            EXPECT_TRUE(c.points(written));
        }
        EXPECT_EQ(scene.generator->getNumOriginalFaces(), 12); // the built mesh keeps its faces
    }
}

TEST(ModifyWingedEdgeRender, OnceUntilTouched)
{
    // A callback between the generator and the modifier sets every flag word while the mesh is
    // not yet modified; the modifier must clear them.
    const StripModel cube = StripModel::cubeStrips();
    ModifierScene scene(cube.inventorText(), "smoothingSteps 1");
    ASSERT_TRUE(scene.modifier);
    SoCallback* marker = new SoCallback;
    marker->setCallback(
        [](void*, SoAction* action) {
            SbWingedEdge* mesh = SoWingedEdgeElement::get(action->getState());
            if (!mesh || mesh->modified)
                return;
            for (SbWEObject& o : mesh->objects) {
                for (SbWEVertex& v : o.vertices)
                    v.flags = 0x12;
                for (SbWEEdge& e : o.edges)
                    e.flags = 0x48;
                for (SbWEFace& f : o.faces)
                    f.flags = 0x6;
            }
        },
        nullptr);
    scene.root->insertChild(marker, scene.root->findChild(scene.modifier));
    auto smoothed = [&](int steps) {
        SbWingedEdge mesh;
        cube.buildInto(mesh);
        CaptureStdout quiet;
        mesh.smooth(steps, 1.0);
        quiet.stop();
        return meshTriangles(mesh);
    };

    // Before any traversal there is no mesh: touching does nothing, the counts are 0.
    scene.modifier->touchMesh();
    EXPECT_EQ(scene.modifier->getNumObjects() + scene.modifier->getNumFaces() + scene.modifier->getNumEdges() +
                  scene.modifier->getNumVertices(),
              0);

    // Two renders apply the operations once.
    EXPECT_EQ(scene.render() + scene.render(), "ping pong ");
    ASSERT_TRUE(scene.probe.mesh);
    EXPECT_TRUE(allFlagsClear(*scene.probe.mesh));
    EXPECT_TRUE(meshTriangles(*scene.probe.mesh) == smoothed(1));

    // A field change alone does nothing; touchMesh starts again from the built mesh.
    scene.modifier->smoothingSteps = 2;
    EXPECT_EQ(scene.render(), "");
    EXPECT_TRUE(meshTriangles(*scene.probe.mesh) == smoothed(1));
    scene.modifier->touchMesh();
    EXPECT_EQ(scene.probe.mesh->modified, 0);
    EXPECT_EQ(scene.probe.mesh->copyCurrent, 0);
    EXPECT_EQ(scene.render(), "ping pong ping pong ");
    EXPECT_TRUE(meshTriangles(*scene.probe.mesh) == smoothed(2));
    EXPECT_TRUE(allFlagsClear(*scene.probe.mesh));
    EXPECT_EQ(scene.probe.mesh->modified, 1);

    // With the defaults nothing changes but the flags.
    ModifierScene plain(cube.inventorText());
    plain.root->insertChild(marker, plain.root->findChild(plain.modifier));
    EXPECT_EQ(plain.render(), "");
    ASSERT_TRUE(plain.probe.mesh);
    EXPECT_EQ(plain.probe.mesh->modified, 1);
    EXPECT_TRUE(allFlagsClear(*plain.probe.mesh));
    EXPECT_TRUE(meshTriangles(*plain.probe.mesh) == smoothed(0));
    EXPECT_EQ(counts(*plain.probe.mesh), (MeshCounts{8, 18, 12}));
}

TEST(ModifyWingedEdgeRender, WaitsForAModel)
{
    // Without a strip set the mesh has no objects: it is neither changed nor marked, so the
    // operations run once a model arrives.
    ModifierScene scene("Cone { }", "subdivisionSteps 1");
    ASSERT_TRUE(scene.modifier);
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(scene.render(), "");
        ASSERT_TRUE(scene.probe.mesh);
        EXPECT_EQ(scene.probe.mesh->modified, 0);
        EXPECT_EQ(scene.modifier->getNumObjects(), 0);
        EXPECT_EQ(scene.modifier->getNumFaces(), 0);
    }
    SoSeparator* model = readScene(StripModel::cubeStrips().inventorText());
    ASSERT_TRUE(model);
    scene.generator->replaceChild(0, model);
    model->unref();
    scene.generator->requestRebuild();
    scene.render();
    EXPECT_EQ(scene.probe.mesh->modified, 1);
    EXPECT_EQ(scene.modifier->getNumObjects(), 1);
    EXPECT_EQ(scene.modifier->getNumFaces(), 48);
    EXPECT_EQ(scene.generator->getNumOriginalFaces(), 12);

    // Callback, bounding-box and pick traversals modify too, and the counts follow the mesh
    // seen last.
    const SbViewportRegion region(32, 32);
    const std::function<void(SoNode*)> actions[] = {
        [&](SoNode* root) { SoCallbackAction(region).apply(root); },
        [&](SoNode* root) { SoGetBoundingBoxAction(region).apply(root); },
        [&](SoNode* root) {
            // A ray of its own: the scene has no camera, and picking a window point would
            // use the empty default view.
            SoRayPickAction pick(region);
            pick.setRay(SbVec3f(0.3f, 0.2f, 5.0f), SbVec3f(0, 0, -1), 0.1f, 100.0f);
            pick.apply(root);
        },
    };
    for (const auto& apply : actions) {
        ModifierScene called(StripModel::cubeStrips().inventorText(), "subdivisionSteps 2");
        apply(called.root);
        EXPECT_EQ(called.modifier->getNumFaces(), 192);
        apply(called.root); // once only
        EXPECT_EQ((MeshCounts{called.modifier->getNumVertices(), called.modifier->getNumEdges(),
                              called.modifier->getNumFaces()}),
                  (MeshCounts{98, 288, 192}));
    }
}

TEST(ModifyWingedEdgeRender, SilhouettesBeforeAndAfterFollowTheModifiedMesh)
{
    // A silhouette node before the modifier and one after it.  In the frame that modifies, the
    // first still sees the mesh as built; from the next frame on both extract from the modified
    // mesh, also after touchMesh replaced every record again.
    SoSeparator* root = readScene(
        "Separator { OrthographicCamera { position 0.3 0.2 5 nearDistance 1 farDistance 10 height 3 }"
        " DrawStyle { style INVISIBLE } SoGenerateWingedEdge { " +
        StripModel::icosphere(1.0f, 1).inventorText() +
        " } SoGenerateSilhouette { displaySharpEdges FALSE } SoModifyWingedEdge { subdivisionSteps 1 }"
        " SoGenerateSilhouette { displaySharpEdges FALSE } }");
    ASSERT_TRUE(root);
    SoModifyWingedEdge* modifier = findIn<SoModifyWingedEdge>(root);
    LineSetSnapshot before, after;
    root->insertChild(newLineSetProbe(&before), root->findChild(modifier));
    root->addChild(newLineSetProbe(&after));
    // The segments of the second node: those appended after the first node's.
    auto split = [&] {
        const auto all = after.segments();
        const std::size_t first = before.segments().size();
        std::multiset<std::vector<float>> a, b;
        auto key = [](const std::pair<SbVec3f, SbVec3f>& s) {
            std::vector<float> k = {s.first[0], s.first[1], s.first[2], s.second[0], s.second[1], s.second[2]};
            return k;
        };
        for (std::size_t i = 0; i < all.size(); ++i)
            (i < first ? a : b).insert(key(all[i]));
        return std::make_pair(a, b);
    };

    renderScene(root, 64, 64);
    const std::size_t built = before.segments().size();
    EXPECT_GT(built, 0u);
    EXPECT_GT(split().second.size(), built);
    std::size_t once = 0;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        renderScene(root, 64, 64);
        const auto [first, second] = split();
        EXPECT_EQ(first, second);
        once = first.size();
    }
    EXPECT_GT(once, built);

    modifier->subdivisionSteps = 2;
    modifier->touchMesh();
    renderScene(root, 64, 64);
    EXPECT_EQ(before.segments().size(), built);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        renderScene(root, 64, 64);
        const auto [first, second] = split();
        EXPECT_EQ(first, second);
        EXPECT_GT(first.size(), once);
    }
    root->unref();
}

TEST(ModifyWingedEdgeRender, AShapeBeforeTheModifierDrawsTheModifiedMesh)
{
    // A flat-shaded shape placed before the modifier compiled its display lists from the mesh as
    // built; from the next frame on it must draw what a shape after the modifier draws, also
    // after touchMesh with other fields, and although a second shape after the modifier (out of
    // view) has compiled its lists from the modified mesh.  The view keeps its GL context, so
    // stale lists would survive.
    // The generator's own strips are hidden, as in the application's scene.
    const std::string camera = "OrthographicCamera { position 0.4 0.3 5 nearDistance 1 farDistance 10 height 3.2 } "
                               "DirectionalLight { direction -0.2 -0.3 -1 } ";
    const std::string generator = "DrawStyle { style INVISIBLE } SoGenerateWingedEdge { visualizationMode 2 " +
                                  StripModel::cubeStrips().inventorText() + " } DrawStyle { style FILLED } ";
    auto scene = [&](bool shapeFirst) {
        return readScene("Separator { " + camera + generator + (shapeFirst ? "SoWingedEdge { } " : "") +
                         "SoModifyWingedEdge { smoothingSteps 3 } " +
                         (shapeFirst ? "Separator { Translation { translation 0 0 -20 } SoWingedEdge { } } "
                                     : "SoWingedEdge { } ") + "}");
    };
    SoSeparator* before = scene(true);
    SoSeparator* after = scene(false);
    ASSERT_TRUE(before && after);
    SoModifyWingedEdge* beforeModifier = findIn<SoModifyWingedEdge>(before);
    SoModifyWingedEdge* afterModifier = findIn<SoModifyWingedEdge>(after);
    RenderView beforeView(64, 64), afterView(64, 64);
    ASSERT_TRUE(beforeView.valid() && afterView.valid());
    const SbColor black(0, 0, 0);
    auto covered = [&](const RenderResult& image) { return image.countDiffering(black, 0.02f); };
    // Each smoothing step prints two words; they are not what this test is about.
    auto draw = [](RenderView& view, SoNode* root) {
        CaptureStdout quiet;
        RenderResult image = view.render(root);
        quiet.stop();
        return image;
    };

    const int built = covered(draw(beforeView, before)); // drawn before the modifier ran
    const int smoothed = covered(draw(afterView, after));
    EXPECT_LT(smoothed, built); // smoothing pulls the corners in
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        const RenderResult a = draw(beforeView, before);
        const RenderResult b = draw(afterView, after);
        EXPECT_EQ(covered(a), smoothed);
        EXPECT_TRUE(a.rgb == b.rgb);
    }

    // Subdivision instead of smoothing: the first frame after touchMesh draws the built cube
    // again, the next ones the subdivided mesh.
    for (SoModifyWingedEdge* m : {beforeModifier, afterModifier}) {
        m->smoothingSteps = 0;
        m->subdivisionSteps = 2;
        m->touchMesh();
    }
    EXPECT_EQ(covered(draw(beforeView, before)), built);
    const int subdivided = covered(draw(afterView, after));
    EXPECT_LT(subdivided, built);
    EXPECT_NE(subdivided, smoothed);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        const RenderResult a = draw(beforeView, before);
        const RenderResult b = draw(afterView, after);
        EXPECT_TRUE(a.rgb == b.rgb);
    }
    before->unref();
    after->unref();
}

// Scene files that asked for more than memory holds (30 subdivision steps, 2^31 - 1 dividing
// steps) or for a smoothing speed that throws the points out of range: the node stops each
// refinement where memory ends, smooths nothing, says so, and the mesh stays whole.  The memory
// figure is set here (a mebibyte, 1,024 faces), not read from the machine.
TEST(ModifyWingedEdgeRender, HugeStepCountsAndWildSpeedsFromAFile)
{
    struct AssumedMemory {
        AssumedMemory() { MemoryBudget::setPhysicalBytes(1024.0 * 1024.0); }
        ~AssumedMemory() { MemoryBudget::setPhysicalBytes(0.0); }
    } memory;
    struct Case {
        const char* fields;
        const char* message;
        int faces; // -1: not checked
    };
    const Case cases[] = {
        // 12 faces: 48, 192, 768, then 3,072 would not fit.
        {"subdivisionSteps 30", "SbWingedEdge::subdivide: stopped after 3 of 30 steps", 768},
        {"subdivisionMode 1 subdivisionSteps 30", "SbWingedEdge::subdivide: stopped after 2 of 30 steps", -1},
        {"dividingMode 2 dividingSteps 2147483647", "SbWingedEdge::divide: stopped after 2 of 2147483647 steps", -1},
        {"smoothingSteps 3 smoothingSpeed 1e30", "smoothing speed 1e+30 drives points out of range", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        ModifierScene scene(cubeHalves(), c.fields);
        ASSERT_TRUE(scene.modifier);
        const std::string printed = scene.render();
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        ASSERT_TRUE(scene.probe.mesh);
        EXPECT_LE(scene.probe.mesh->getNumFaces(), 1024);
        if (c.faces >= 0) {
            EXPECT_EQ(scene.probe.mesh->getNumFaces(), c.faces);
        }
        EXPECT_TRUE(WingedEdgeChecker::check(*scene.probe.mesh));
        for (const Triangle& t : meshTriangles(*scene.probe.mesh))
            for (const SbVec3f& p : t)
                EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
    }

    // A speed no file can hold, set through the field: the model stays as built.
    ModifierScene scene(cubeHalves(), "smoothingSteps 2");
    scene.modifier->smoothingSpeed = std::numeric_limits<float>::quiet_NaN();
    const std::string printed = scene.render();
    EXPECT_NE(printed.find("SbWESmoothing::smooth: smoothing speed nan is not finite: nothing is smoothed"),
              std::string::npos)
        << printed;
    ASSERT_TRUE(scene.probe.mesh);
    ModifierScene plain(cubeHalves());
    plain.render();
    ASSERT_TRUE(plain.probe.mesh);
    EXPECT_TRUE(meshTriangles(*scene.probe.mesh) == meshTriangles(*plain.probe.mesh));
}
