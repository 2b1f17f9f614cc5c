// The self-drawing mode: a cube drawn filled, its edges drawn by the silhouette node with the
// depth-buffer visibility test, read back at the projected edge midpoints.
#include "LinePixels.h"
#include "RenderHarness.h"
#include "SilhouetteRig.h"

#include "base/wingededge/SbWingedEdge.h"
#include "lines/LineModes.h"
#include "lines/SoGenerateSilhouette.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/SbViewVolume.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class SilhouetteVisibilityRender : public ::testing::Test {
protected:
    void SetUp() override { cameraStaticMode = meshZigZagMode = triangleChunkMode = 0; }
};

const SbColor lineColour(0, 1, 0);

std::string cubeScene(const std::string& silhouetteFields)
{
    return "#Inventor V2.1 ascii\nSeparator {\n LightModel { model BASE_COLOR }\n BaseColor { rgb 0.5 "
           "0.5 0.5 }\n SoGenerateWingedEdge { " +
           TriangleModel::cube().inventorText() + " }\n SoGenerateSilhouette { sendLines FALSE " +
           silhouetteFields + " }\n}\n";
}

SoCamera* obliqueCamera(bool perspective)
{
    SbVec3f d(-5.3f, -2.1f, -1.7f);
    d.normalize();
    SoCamera* camera;
    if (perspective) {
        camera = new SoPerspectiveCamera;
        camera->position = -7.0f * d;
    } else {
        SoOrthographicCamera* ortho = new SoOrthographicCamera;
        ortho->height = 4.5f;
        camera = ortho;
        camera->position = -6.0f * d;
    }
    camera->orientation = SbRotation(SbVec3f(0, 0, -1), d);
    camera->nearDistance = 1.0f;
    camera->farDistance = 20.0f;
    return camera;
}

// Window pixel (x right, y up from the bottom row) of a point.
SbVec2f pixelOf(SoCamera* camera, int w, int h, const SbVec3f& p)
{
    const float aspect = float(w) / float(h);
    SbViewVolume volume = camera->getViewVolume(aspect);
    if (aspect < 1.0f) // as the camera adjusts itself to a tall viewport
        volume.scale(1.0f / aspect);
    SbVec3f s;
    volume.projectToScreen(p, s);
    return SbVec2f(s[0] * w, s[1] * h);
}

// Corner pairs: seen from (+, +, +) the three edges at corner 0 (-1, -1, -1) are hidden.
const std::vector<std::pair<int, int>> visibleEdges = {{1, 2}, {2, 3}, {3, 7}, {7, 4}, {4, 5},
                                                       {5, 1}, {6, 2}, {6, 5}, {6, 7}};
const std::vector<std::pair<int, int>> hiddenEdges = {{0, 1}, {0, 3}, {0, 4}};

struct Midpoints {
    std::vector<SbVec2f> visible, hidden;
};

Midpoints midpoints(SoCamera* camera, int w, int h)
{
    const std::vector<SbVec3f> corner = TriangleModel::cube().points;
    Midpoints m;
    std::vector<std::pair<SbVec2f, SbVec2f>> visibleSegments;
    for (auto e : visibleEdges) {
        m.visible.push_back(pixelOf(camera, w, h, (corner[e.first] + corner[e.second]) * 0.5f));
        visibleSegments.emplace_back(pixelOf(camera, w, h, corner[e.first]),
                                     pixelOf(camera, w, h, corner[e.second]));
    }
    for (auto e : hiddenEdges) {
        m.hidden.push_back(pixelOf(camera, w, h, (corner[e.first] + corner[e.second]) * 0.5f));
        // The check below needs the hidden midpoints clear of every visible edge.
        for (const auto& s : visibleSegments)
            EXPECT_GT(distanceToSegment(m.hidden.back(), s.first, s.second), 3.0f)
                << w << "x" << h << " hidden " << m.hidden.size() - 1;
    }
    return m;
}

void expectVisibleOnly(const RenderResult& r, const Midpoints& m, bool hiddenToo, const char* what)
{
    for (size_t i = 0; i < m.visible.size(); ++i)
        EXPECT_TRUE(lineNear(r, m.visible[i], 1))
            << what << " " << r.width << "x" << r.height << ": visible edge " << i;
    for (size_t i = 0; i < m.hidden.size(); ++i)
        EXPECT_EQ(lineNear(r, m.hidden[i], 1), hiddenToo)
            << what << " " << r.width << "x" << r.height << ": hidden edge " << i;
}

} // namespace

TEST_F(SilhouetteVisibilityRender, VisibleCubeEdgesOnlyAtSeveralSizes)
{
    const int sizes[][2] = {{120, 120}, {157, 97}, {203, 150}, {110, 190}, {250, 211}, {128, 96}};
    for (bool perspective : {false, true}) {
        for (const auto& size : sizes) {
            const int w = size[0], h = size[1];
            SoCamera* camera = obliqueCamera(perspective);
            camera->ref();
            const Midpoints m = midpoints(camera, w, h);
            const RenderResult r = renderSceneText(cubeScene("antialiasing FALSE"), w, h, camera,
                                                   SbColor(0, 0, 0), 2);
            expectVisibleOnly(r, m, false, perspective ? "perspective" : "orthographic");
            camera->unref();
        }
    }
}

TEST_F(SilhouetteVisibilityRender, WithoutTheTestHiddenEdgesAreDrawnToo)
{
    SoCamera* camera = obliqueCamera(false);
    camera->ref();
    const Midpoints m = midpoints(camera, 120, 100);
    const RenderResult r = renderSceneText(
        cubeScene("antialiasing FALSE displaySilhouette FALSE"), 120, 100, camera);
    expectVisibleOnly(r, m, true, "no test");
    // Antialiased, thicker and with crack filling the visible ones still come out in the colour.
    const RenderResult smooth =
        renderSceneText(cubeScene("lineWidth 3"), 120, 100, camera);
    expectVisibleOnly(smooth, m, false, "antialiased");
    camera->unref();
}

TEST_F(SilhouetteVisibilityRender, SamplingStepOutOfRangeStillEnds)
{
    SoCamera* camera = obliqueCamera(true);
    camera->ref();
    const Midpoints m = midpoints(camera, 90, 70);
    for (float error : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), 1e-30f, 1e30f}) {
        SoSeparator* root = readScene(cubeScene("antialiasing FALSE"));
        ASSERT_NE(root, nullptr);
        SoSearchAction search;
        search.setType(SoGenerateSilhouette::getClassTypeId());
        search.apply(root);
        ASSERT_NE(search.getPath(), nullptr);
        static_cast<SoGenerateSilhouette*>(search.getPath()->getTail())->maximalError = error;
        const RenderResult r = renderScene(root, 90, 70, camera);
        // End points are tested as they are: even with one sample per edge the ends decide.
        for (size_t i = 0; i < m.visible.size(); ++i)
            EXPECT_TRUE(lineNear(r, m.visible[i], 1)) << "error " << error << " edge " << i;
        root->unref();
    }
    camera->unref();
}

TEST_F(SilhouetteVisibilityRender, EdgesPassingBehindTheEyeAreClippedNotLost)
{
    // A long strip on the ground, the camera just above it looking along it: its two long border
    // edges run from behind the eye to far in front.  Their parts in front are drawn.
    TriangleModel strip;
    strip.points = {SbVec3f(-1, -10, 0), SbVec3f(1, -10, 0), SbVec3f(1, 10, 0), SbVec3f(-1, 10, 0)};
    strip.triangles = {{0, 1, 2}, {0, 2, 3}};
    const std::string text = "#Inventor V2.1 ascii\nSeparator {\n LightModel { model BASE_COLOR }\n"
                             " BaseColor { rgb 0.5 0.5 0.5 }\n SoGenerateWingedEdge { " +
                             strip.inventorText() +
                             " }\n SoGenerateSilhouette { sendLines FALSE antialiasing FALSE "
                             "displaySharpEdges FALSE }\n}\n";
    SoPerspectiveCamera* camera = new SoPerspectiveCamera;
    camera->ref();
    camera->position = SbVec3f(0, 0, 1);
    camera->orientation = SbRotation(SbVec3f(0, 0, -1), SbVec3f(0, 1, -0.35f));
    camera->nearDistance = 0.1f;
    camera->farDistance = 50;
    const int w = 160, h = 120;
    const RenderResult r = renderSceneText(text, w, h, camera);
    for (float y : {2.0f, 4.0f, 7.0f}) {
        for (float x : {-1.0f, 1.0f}) {
            const SbVec2f p = pixelOf(camera, w, h, SbVec3f(x, y, 0));
            ASSERT_TRUE(p[0] > 1 && p[0] < w - 2 && p[1] > 1 && p[1] < h - 2) << x << " " << y;
            EXPECT_TRUE(lineNear(r, p, 1)) << "border at x " << x << ", y " << y;
        }
    }
    camera->unref();
}

TEST_F(SilhouetteVisibilityRender, LeavesNoMarksOnTheMesh)
{
    SoSeparator* root = readScene(cubeScene(""));
    ASSERT_NE(root, nullptr);
    SbWingedEdge* mesh = nullptr;
    SoCallback* grab = new SoCallback;
    grab->setCallback(
        [](void* data, SoAction* action) {
            if (action->isOfType(SoGLRenderAction::getClassTypeId()))
                *static_cast<SbWingedEdge**>(data) = SoWingedEdgeElement::get(action->getState());
        },
        &mesh);
    root->addChild(grab);
    SoCamera* camera = obliqueCamera(true);
    camera->ref();
    renderScene(root, 80, 80, camera, SbColor(0, 0, 0), 2);
    ASSERT_NE(mesh, nullptr);
    for (const SbWEObject& o : mesh->objects) {
        for (const SbWEVertex& v : o.vertices)
            EXPECT_EQ(v.flags, 0u);
        for (const SbWEEdge& e : o.edges)
            EXPECT_EQ(e.flags, 0u);
    }
    camera->unref();
    root->unref();
}

TEST_F(SilhouetteVisibilityRender, RecedingEdgeBehindAWallIsCutWhereTheWallIs)
{
    // A long strip on the ground, wholly in front of the eye, and a low red wall across it: seen
    // from just above, each long border edge is visible before the wall, hidden behind it up to
    // where the sight line over the wall's top meets the ground (y = 40 / 7), and visible beyond.
    // Its visible pieces are found on the screen, where the far part is squeezed, and must be
    // drawn at the same places along the edge in space.
    TriangleModel strip;
    strip.points = {SbVec3f(-1, 2, 0), SbVec3f(1, 2, 0), SbVec3f(1, 12, 0), SbVec3f(-1, 12, 0)};
    strip.triangles = {{0, 1, 2}, {0, 2, 3}};
    const std::string text =
        "#Inventor V2.1 ascii\nSeparator {\n LightModel { model BASE_COLOR }\n"
        " Separator { BaseColor { rgb 1 0 0 }\n"
        "  Coordinate3 { point [ -3 4 -0.1, 3 4 -0.1, 3 4 0.3, -3 4 0.3 ] }\n"
        "  FaceSet { numVertices 4 } }\n"
        " BaseColor { rgb 0.5 0.5 0.5 }\n SoGenerateWingedEdge { " +
        strip.inventorText() +
        " }\n SoGenerateSilhouette { sendLines FALSE antialiasing FALSE displaySharpEdges FALSE "
        "maximalError 2 }\n}\n";
    SoPerspectiveCamera* camera = new SoPerspectiveCamera;
    camera->ref();
    camera->position = SbVec3f(0, 0, 1);
    camera->orientation = SbRotation(SbVec3f(0, 0, -1), SbVec3f(0, 1, -0.35f));
    camera->nearDistance = 0.1f;
    camera->farDistance = 50;
    const int w = 200, h = 240;
    const RenderResult r = renderSceneText(text, w, h, camera);
    struct Sample {
        float y;
        bool visible;
    };
    const Sample samples[] = {{2.5f, true}, {3.5f, true}, {4.5f, false}, {5.0f, false},
                              {7.0f, true}, {9.0f, true}, {11.0f, true}};
    for (const Sample& s : samples)
        for (float x : {-1.0f, 1.0f}) {
            const SbVec2f p = pixelOf(camera, w, h, SbVec3f(x, s.y, 0));
            ASSERT_TRUE(p[0] > 1 && p[0] < w - 2 && p[1] > 1 && p[1] < h - 2) << x << " " << s.y;
            EXPECT_EQ(lineNear(r, p, 1), s.visible) << "border at x " << x << ", y " << s.y;
        }
    camera->unref();
}

TEST_F(SilhouetteVisibilityRender, ShapesDrawnAfterKeepTheirOwnColour)
{
    // A lit cube after the self-drawing node, with no material of its own: it must look as it
    // does without the node, not take the line colour.
    auto scene = [](bool withLines) {
        return "#Inventor V2.1 ascii\nSeparator {\n DirectionalLight { direction 0 0 -1 }\n"
               " SoGenerateWingedEdge { " +
               TriangleModel::cube().inventorText() + " }\n" +
               (withLines ? " SoGenerateSilhouette { sendLines FALSE }\n" : "") +
               " Translation { translation 5 0 0 }\n Cube { }\n}\n";
    };
    SoOrthographicCamera* camera = new SoOrthographicCamera;
    camera->ref();
    camera->position = SbVec3f(2.5f, 0, 10);
    camera->height = 8;
    camera->nearDistance = 1;
    camera->farDistance = 20;
    const int w = 160, h = 100;
    const SbVec2f centre = pixelOf(camera, w, h, SbVec3f(5, 0, 1));
    const RenderResult plain = renderSceneText(scene(false), w, h, camera, SbColor(0, 0, 0), 2);
    const RenderResult lined = renderSceneText(scene(true), w, h, camera, SbColor(0, 0, 0), 2);
    const SbColor expected = plain.color(int(centre[0]), int(centre[1]));
    ASSERT_GT(expected[0], 0.2f); // the cube is there, lit
    for (int dy = -5; dy <= 5; dy += 5)
        for (int dx = -5; dx <= 5; dx += 5) {
            const SbColor got = lined.color(int(centre[0]) + dx, int(centre[1]) + dy);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], expected[c], 0.02f) << "pixel offset " << dx << ", " << dy;
        }
    camera->unref();
}
