// The cube that is never drawn: a render shows only the background (where a plain cube shows),
// while picking, bounding boxes and callback traversals see the cube.
#include "RenderHarness.h"
#include "ShapeProbe.h"

#include "render/SoKvCube.h"

#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// An orthographic view 4 units high from z = 5 puts the default 2-unit cube in the middle of the
// picture; BASE_COLOR turns lighting off.
const std::string view = "OrthographicCamera { position 0 0 5 height 4 nearDistance 1 farDistance 10 }"
                         " LightModel { model BASE_COLOR } ";

} // namespace

TEST(SoKvCubeRender, IsNotDrawnButPickedBoundedAndSeenByCallbacks)
{
    SoSeparator* kv = readScene("Separator { " + view + "SoKvCube { } }");
    SoSeparator* plain = readScene("Separator { " + view + "Cube { } }");
    ASSERT_NE(kv, nullptr);
    ASSERT_NE(plain, nullptr);
    const SbColor background(0.2f, 0.3f, 0.4f);
    // The 0.002 tolerance absorbs readback rounding of the background colour, and not one pixel
    // may differ.
    EXPECT_EQ(renderScene(kv, 64, 64, nullptr, background).countDiffering(background, 0.002f), 0);
    // The same view with a plain cube changes over 1000 of the 4096 pixels, so an empty picture
    // above is not a view problem.
    EXPECT_GT(renderScene(plain, 64, 64, nullptr, background).countDiffering(background), 1000);

    // A ray from z = 5 along -z meets the default cube's front face at z = 1.
    const PickHit hit = pickFirst(kv, SbVec3f(0, 0, 5), SbVec3f(0, 0, -1));
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.tail, SoKvCube::getClassTypeId());
    EXPECT_LT((hit.point - SbVec3f(0, 0, 1)).length(), 1e-5f);

    const SbBox3f box = boundingBox(kv);
    EXPECT_EQ(box.getMin(), SbVec3f(-1, -1, -1));
    EXPECT_EQ(box.getMax(), SbVec3f(1, 1, 1));
    // A cube gives 6 faces of 2 triangles each, which is 12.
    EXPECT_EQ(callbackTriangles(kv), 12);
    kv->unref();
    plain->unref();
}

TEST(SoKvCube, KeepsTheCubesFields)
{
    // The box is centred at the origin with half extents 2, 0.5 and 0.25.
    SoSeparator* root = readScene("SoKvCube { width 4 height 1 depth 0.5 }");
    ASSERT_NE(root, nullptr);
    const SbBox3f box = boundingBox(root);
    EXPECT_EQ(box.getMin(), SbVec3f(-2, -0.5f, -0.25f));
    EXPECT_EQ(box.getMax(), SbVec3f(2, 0.5f, 0.25f));
    root->unref();
}
