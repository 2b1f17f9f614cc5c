// Silhouette extraction on small meshes: what comes out for known cameras, how it is published,
// and what the node keeps and leaves behind between frames.
#include "LineSetProbe.h"
#include "RenderHarness.h"
#include "SilhouetteRig.h"

#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWingedEdge.h"
#include "lines/LineModes.h"
#include "lines/SoGenerateSilhouette.h"
#include "lines/SoLineCoordinateIndexElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

namespace {

// Switches at their start values for each test.
class Silhouette : public ::testing::Test {
protected:
    void SetUp() override { cameraStaticMode = meshZigZagMode = triangleChunkMode = 0; }
    void TearDown() override { cameraStaticMode = meshZigZagMode = triangleChunkMode = 0; }
};
using SilhouetteRender = Silhouette;

SbVec3f corner(int i)
{
    return TriangleModel::cube().points[i];
}

// The cube's edges by corner numbers.
std::vector<std::pair<SbVec3f, SbVec3f>> cubeEdges(const std::vector<std::pair<int, int>>& pairs)
{
    std::vector<std::pair<SbVec3f, SbVec3f>> result;
    for (auto p : pairs)
        result.emplace_back(corner(p.first), corner(p.second));
    return result;
}

const std::vector<std::pair<int, int>> nearFace = {{4, 5}, {5, 6}, {6, 7}, {7, 4}};
const std::vector<std::pair<int, int>> twelve = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                                 {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Seen from (+, +, +): the edges that touch neither corner 6 (1, 1, 1) nor corner 0.
const std::vector<std::pair<int, int>> hexagon = {{1, 2}, {2, 3}, {3, 7},
                                                  {7, 4}, {4, 5}, {5, 1}};

} // namespace

TEST_F(SilhouetteRender, PerspectiveInFrontOfACubeFace)
{
    SilhouetteRig rig(TriangleModel::cube().inventorText(), "sharpEdgesAngle 60");
    ASSERT_TRUE(rig.valid());
    rig.lookPerspective(SbVec3f(0.2f, 0.1f, 6), SbVec3f(0, 0, 0));
    const LineSetSnapshot& seen = rig.render();
    EXPECT_EQ(rig.edges(), rig.keysOf(cubeEdges(nearFace)));
    EXPECT_EQ(rig.unmatched, 0);
    // Every result edge is a polyline of its own, and each corner one coordinate.
    for (const auto& line : seen.polylines())
        EXPECT_EQ(line.size(), 2u);
    EXPECT_EQ(seen.indices.size(), 12u);
    EXPECT_EQ(seen.coords.size(), 4u + 1u); // after the one default coordinate

    // The default crease angle makes all twelve edges sharp, the face diagonals stay out.
    rig.silhouette()->sharpEdgesAngle = 115;
    rig.render();
    EXPECT_EQ(rig.edges(), rig.keysOf(cubeEdges(twelve)));
    EXPECT_EQ(rig.unmatched, 0);
    EXPECT_EQ(seen.coords.size(), 8u + 1u);
}

TEST_F(SilhouetteRender, OrthographicObliqueCubeGivesTheHexagon)
{
    SilhouetteRig rig(TriangleModel::cube().inventorText(), "displaySharpEdges FALSE");
    ASSERT_TRUE(rig.valid());
    rig.lookOrthographic(SbVec3f(-5, -4, -3));
    rig.render();
    EXPECT_EQ(rig.edges(), rig.keysOf(cubeEdges(hexagon)));
    // The same with the large-mesh cell search.
    rig.silhouette()->setLargeMeshFaceLimit(0);
    rig.render();
    EXPECT_EQ(rig.edges(), rig.keysOf(cubeEdges(hexagon)));
    // A perspective camera at the same place sees the same three faces.
    rig.lookPerspective(SbVec3f(5, 4, 3), SbVec3f(0, 0, 0));
    rig.render();
    EXPECT_EQ(rig.edges(), rig.keysOf(cubeEdges(hexagon)));
}

TEST_F(SilhouetteRender, ResultOrderIsStableAndObjectsComeInOrder)
{
    // Two cubes, the second one moved along x: two mesh objects.
    TriangleModel second = TriangleModel::cube();
    for (SbVec3f& p : second.points)
        p += SbVec3f(5, 0, 0);
    SilhouetteRig rig(TriangleModel::cube().inventorText() + second.inventorText(),
                      "sharpEdgesAngle 60");
    ASSERT_TRUE(rig.valid());
    rig.lookPerspective(SbVec3f(2.5f, 0.5f, 12), SbVec3f(2.5f, 0, 0));
    const LineSetSnapshot first = rig.render();
    ASSERT_EQ(rig.mesh()->objects.size(), 2u);
    const auto segments = first.segments();
    ASSERT_FALSE(segments.empty());
    // All edges of object 0 come before those of object 1.
    bool inSecond = false;
    for (const auto& s : segments) {
        const bool second = s.first[0] > 2.5f;
        EXPECT_TRUE(second || !inSecond) << "object 0 edge after object 1";
        inSecond = inSecond || second;
    }
    EXPECT_TRUE(inSecond);
    for (int frame = 0; frame < 3; ++frame) {
        const LineSetSnapshot& again = rig.render();
        EXPECT_EQ(again.indices, first.indices);
        EXPECT_EQ(again.coords, first.coords);
    }
    // shapeKey picks one object; an unknown key gives nothing but keeps the incoming set.
    rig.silhouette()->shapeKey = 1;
    rig.render();
    for (const auto& s : rig.render().segments())
        EXPECT_GT(s.first[0], 2.5f);
    EXPECT_FALSE(rig.render().indices.empty());
    rig.silhouette()->shapeKey = 7;
    EXPECT_TRUE(rig.render().indices.empty());
    EXPECT_EQ(rig.render().coords.size(), 1u);
}

TEST_F(SilhouetteRender, AppendsAfterAnEarlierProducer)
{
    // A second silhouette node after the first (its own crease angle) appends its edges: the
    // earlier coordinates keep their places and the earlier polylines come first.
    SilhouetteRig rig(TriangleModel::cube().inventorText(), "sharpEdgesAngle 60");
    ASSERT_TRUE(rig.valid());
    rig.lookPerspective(SbVec3f(0.2f, 0.1f, 6), SbVec3f(0, 0, 0));
    const LineSetSnapshot alone = rig.render();
    SoGenerateSilhouette* more = new SoGenerateSilhouette;
    rig.pipeline()->insertChild(more, rig.pipeline()->getNumChildren() - 1);
    const LineSetSnapshot& both = rig.render();
    ASSERT_GE(both.coords.size(), alone.coords.size());
    EXPECT_TRUE(std::equal(alone.coords.begin(), alone.coords.end(), both.coords.begin()));
    EXPECT_TRUE(std::equal(alone.indices.begin(), alone.indices.end(), both.indices.begin()));
    EXPECT_EQ(both.indices.size(), alone.indices.size() + 12 * 3);
    EXPECT_EQ(both.coords.size(), alone.coords.size() + 8);
}

TEST_F(SilhouetteRender, SharpEdgesFollowTheSwitchBordersStay)
{
    // An open box (the cube without its top face): the four top edges are border edges.
    TriangleModel box = TriangleModel::cube();
    box.triangles.erase(box.triangles.begin() + 2, box.triangles.begin() + 4);
    SilhouetteRig rig(box.inventorText());
    ASSERT_TRUE(rig.valid());
    rig.lookPerspective(SbVec3f(0.3f, 0.2f, -7), SbVec3f(0, 0, 0)); // looks at the bottom
    rig.render();
    const EdgeKeys top = rig.keysOf(cubeEdges(nearFace));
    const EdgeKeys withSharp = rig.edges();
    EXPECT_EQ(withSharp.size(), 12u);
    rig.silhouette()->displaySharpEdges = FALSE;
    rig.render();
    const EdgeKeys withoutSharp = rig.edges();
    for (const EdgeKey& k : top)
        EXPECT_EQ(withoutSharp.count(k), 1u) << "a border edge went missing";
    // From below the bottom face's four edges are silhouettes, and the top rim stays.
    EXPECT_EQ(withoutSharp, [&] {
        EdgeKeys expected = top;
        for (const EdgeKey& k : rig.keysOf(cubeEdges({{0, 1}, {1, 2}, {2, 3}, {3, 0}})))
            expected.insert(k);
        return expected;
    }());
    rig.silhouette()->displaySharpEdges = TRUE;
    rig.render();
    EXPECT_EQ(rig.edges(), withSharp);
}

TEST_F(SilhouetteRender, StaticCameraKeepsTheStoredEye)
{
    // Before any extraction the stored eye sits at the origin: a cube in front of it (at z = -5)
    // shows the four edges of its +z face, whatever the real camera.
    TriangleModel moved = TriangleModel::cube();
    for (SbVec3f& p : moved.points)
        p += SbVec3f(0, 0, -5);
    SilhouetteRig rig(moved.inventorText(), "sharpEdgesAngle 60");
    ASSERT_TRUE(rig.valid());
    std::vector<std::pair<SbVec3f, SbVec3f>> front;
    for (auto p : nearFace)
        front.emplace_back(corner(p.first) + SbVec3f(0, 0, -5), corner(p.second) + SbVec3f(0, 0, -5));
    cameraStaticMode = 1;
    rig.lookPerspective(SbVec3f(8, 0, -5), SbVec3f(0, 0, -5));
    rig.render();
    EXPECT_EQ(rig.edges(), rig.keysOf(front));
    // Following the camera: from +x the +x face's edges.
    cameraStaticMode = 0;
    rig.render();
    const EdgeKeys fromX = rig.edges();
    EXPECT_NE(fromX, rig.keysOf(front));
    EXPECT_EQ(fromX.size(), 4u);
    // Static again: turning the camera changes nothing.
    cameraStaticMode = 1;
    rig.lookPerspective(SbVec3f(0, 8, -5), SbVec3f(0, 0, -5));
    rig.render();
    EXPECT_EQ(rig.edges(), fromX);
    // Orthographic: the stored view direction stays too.
    cameraStaticMode = 0;
    rig.lookOrthographic(SbVec3f(-1, -0.8f, -0.6f));
    rig.render();
    const EdgeKeys oblique = rig.edges();
    EXPECT_EQ(oblique.size(), 6u);
    cameraStaticMode = 1;
    rig.lookOrthographic(SbVec3f(0.6f, 0.8f, -1));
    rig.render();
    EXPECT_EQ(rig.edges(), oblique);
    cameraStaticMode = 0;
    rig.render();
    EXPECT_NE(rig.edges(), oblique);
}

TEST_F(SilhouetteRender, FlagsAreScratchOnly)
{
    SilhouetteRig rig(TriangleModel::sphere(24, 12, 0.05f, 7).inventorText(), "sharpEdgesAngle 160");
    ASSERT_TRUE(rig.valid());
    for (int view = 0; view < 4; ++view) {
        if (view % 2)
            rig.lookOrthographic(SbVec3f(1, -2 + view, 0.5f));
        else
            rig.lookPerspective(SbVec3f(3, view, 2), SbVec3f(0, 0, 0));
        rig.render();
        ASSERT_NE(rig.mesh(), nullptr);
        EXPECT_FALSE(rig.edges().empty());
        for (const SbWEObject& object : rig.mesh()->objects) {
            for (const SbWEEdge& e : object.edges)
                ASSERT_EQ(e.flags, 0u) << "edge " << e.id << " view " << view;
            for (const SbWEVertex& v : object.vertices)
                ASSERT_EQ(v.flags, 0u);
            for (const SbWEFace& f : object.faces)
                ASSERT_EQ(f.flags & ~(SbWEFaceFlags::FRONT | SbWEFaceFlags::CHUNK_TRIANGLE), 0u);
        }
        EXPECT_EQ(rig.mesh()->silhouettesPrepared, 1);
    }
}

TEST_F(SilhouetteRender, RunsEveryFrameAndOnlyInRenderTraversals)
{
    SilhouetteRig rig(TriangleModel::cube().inventorText(), "sharpEdgesAngle 60");
    ASSERT_TRUE(rig.valid());
    rig.lookPerspective(SbVec3f(0.2f, 0.1f, 6), SbVec3f(0, 0, 0));
    rig.render();
    const EdgeKeys front = rig.keysOf(cubeEdges(nearFace));
    // Under render caching the camera moves between frames and the result follows each time.
    for (int frame = 0; frame < 6; ++frame) {
        rig.lookPerspective(frame % 2 ? SbVec3f(6, 0.1f, 0.2f) : SbVec3f(0.2f, 0.1f, 6),
                            SbVec3f(0, 0, 0));
        rig.render();
        const EdgeKeys now = rig.edges();
        EXPECT_EQ(now.size(), 4u);
        EXPECT_EQ(now == front, frame % 2 == 0) << "frame " << frame;
    }
    // With the camera still, every frame still runs the extraction (the probe after it counts),
    // also when the pipeline's separator holds shapes worth caching.
    rig.pipeline()->addChild(new SoCube);
    for (int frame = 0; frame < 20; ++frame)
        rig.render();
    EXPECT_EQ(rig.render().traversals, 28);
    // A callback traversal leaves the line set untouched.
    SbBool sawLines = FALSE;
    SoCallbackAction callback;
    callback.addPostCallback(
        SoGenerateSilhouette::getClassTypeId(),
        [](void* data, SoCallbackAction* action, const SoNode*) {
            SoState* state = action->getState();
            const int index = SoLineCoordinateIndexElement::getClassStackIndex();
            if (state->isElementEnabled(index) &&
                static_cast<const SoLineCoordinateIndexElement*>(state->getConstElement(index))->num > 0)
                *static_cast<SbBool*>(data) = TRUE;
            return SoCallbackAction::CONTINUE;
        },
        &sawLines);
    callback.apply(rig.root());
    EXPECT_FALSE(sawLines);
    // doComputation FALSE: nothing at all.
    rig.silhouette()->doComputation = FALSE;
    EXPECT_TRUE(rig.render().indices.empty());
}

TEST_F(SilhouetteRender, OneNodeOverTwoMeshesKeepsEachPreparationApart)
{
    // The same node instance after two generators with different meshes, in one frame.  Its
    // preparation (border, sharp and Gauss-map lists) belongs to the mesh it was made for.
    TriangleModel box = TriangleModel::cube();
    box.triangles.erase(box.triangles.begin() + 2, box.triangles.begin() + 4);
    for (SbVec3f& p : box.points)
        p += SbVec3f(10, 0, 0);
    // Looking along -(3, 4, 5).
    SoSeparator* root = readScene("#Inventor V2.1 ascii\nSeparator {\n"
                                  " OrthographicCamera { position 3 4 5 orientation -0.8 0.6 0 "
                                  "0.7854 nearDistance 0.1 farDistance 50 height 5 }\n"
                                  " DrawStyle { style INVISIBLE }\n"
                                  " Separator { SoGenerateWingedEdge { " +
                                  TriangleModel::cube().inventorText() +
                                  " } DEF S SoGenerateSilhouette { displaySharpEdges FALSE } }\n"
                                  " Separator { SoGenerateWingedEdge { " +
                                  box.inventorText() + " } USE S }\n}\n");
    ASSERT_NE(root, nullptr);
    SoSeparator* first = static_cast<SoSeparator*>(root->getChild(2));
    SoSeparator* second = static_cast<SoSeparator*>(root->getChild(3));
    LineSetSnapshot a, b;
    first->addChild(newLineSetProbe(&a));
    second->addChild(newLineSetProbe(&b));
    for (int frame = 0; frame < 3; ++frame) {
        renderScene(root, 32, 32);
        // The closed cube shows its hexagon; the open box four silhouette and four rim edges.
        EXPECT_EQ(a.segments().size(), 6u) << "frame " << frame;
        EXPECT_EQ(b.segments().size(), 8u) << "frame " << frame;
        for (const auto& s : a.segments())
            EXPECT_TRUE(s.first[0] < 5 && s.second[0] < 5);
        for (const auto& s : b.segments())
            EXPECT_TRUE(s.first[0] > 5 && s.second[0] > 5);
    }
    root->unref();
}
