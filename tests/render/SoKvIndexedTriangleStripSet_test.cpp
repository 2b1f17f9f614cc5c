// The triangle-strip set that is never drawn: one strip of four vertices and a real model seen
// by every action but rendering, exactly as a plain indexed triangle-strip set would be.
#include "RenderHarness.h"
#include "SampleModel.h"
#include "ShapeProbe.h"

#include "render/SoKvIndexedTriangleStripSet.h"

#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// An orthographic view 4 units high from z = 5 shows the unit square at z = 0 in the middle of the
// picture.
const std::string view = "OrthographicCamera { position 0 0 5 height 4 nearDistance 1 farDistance 10 }"
                         " LightModel { model BASE_COLOR } ";

// The text with every plain strip set turned into the Kv one.
std::string asKv(std::string text)
{
    // Every occurrence of this name in the text is prefixed with "SoKv".
    const std::string plain = "IndexedTriangleStripSet";
    // After the insert the old name starts 4 characters later, so the search resumes past its end;
    // without the +4 the same name would be found and prefixed forever. For example, a name at 0
    // becomes "SoKvIndexedTriangleStripSet" and the next search starts at 27.
    for (std::size_t at = text.find(plain); at != std::string::npos;
         at = text.find(plain, at + plain.size() + 4))
        text.insert(at, "SoKv");
    return text;
}

} // namespace

TEST(SoKvIndexedTriangleStripSetRender, OneStripIsNotDrawnButPickedBoundedAndSeen)
{
    // One strip of four vertices gives two triangles covering the square from -1 to 1 at z = 0.
    const std::string strip = "Coordinate3 { point [ -1 -1 0, 1 -1 0, -1 1 0, 1 1 0 ] }"
                              " IndexedTriangleStripSet { coordIndex [ 0, 1, 2, 3, -1 ] }";
    SoSeparator* kv = readScene("Separator { " + view + asKv(strip) + " }");
    SoSeparator* plain = readScene("Separator { " + view + strip + " }");
    ASSERT_NE(kv, nullptr);
    ASSERT_NE(plain, nullptr);
    const SbColor background(0.2f, 0.3f, 0.4f);
    EXPECT_EQ(renderScene(kv, 64, 64, nullptr, background).countDiffering(background, 0.002f), 0);
    // The plain strip set changes over 500 pixels, so an unchanged Kv picture means it was really
    // not drawn.
    EXPECT_GT(renderScene(plain, 64, 64, nullptr, background).countDiffering(background), 500);

    // A ray along -z at (0.5, 0.25) meets the plane z = 0 at that same point, inside the second
    // triangle.
    const PickHit hit = pickFirst(kv, SbVec3f(0.5f, 0.25f, 5), SbVec3f(0, 0, -1));
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.tail, SoKvIndexedTriangleStripSet::getClassTypeId());
    EXPECT_LT((hit.point - SbVec3f(0.5f, 0.25f, 0)).length(), 1e-5f);
    const SbBox3f box = boundingBox(kv);
    EXPECT_EQ(box.getMin(), SbVec3f(-1, -1, 0));
    EXPECT_EQ(box.getMax(), SbVec3f(1, 1, 0));
    // Four strip vertices give 4-2 = 2 triangles.
    EXPECT_EQ(callbackTriangles(kv), 2);
    kv->unref();
    plain->unref();
}

TEST(SoKvIndexedTriangleStripSetRender, RealModelIsSeenAsThePlainStripSetSeesIt)
{
    StripModel cow;
    std::string error;
    // On failure the loader's error text is shown with the assertion.
    ASSERT_TRUE(SampleModel::load("cow", cow, error)) << error;
    SoSeparator* plain = readScene("Separator { LightModel { model BASE_COLOR } " +
                                   cow.inventorText() + " }");
    // The conversion is applied to the whole text, so every strip set of the model becomes the Kv
    // node.
    SoSeparator* kv = readScene(asKv("Separator { LightModel { model BASE_COLOR } " +
                                     cow.inventorText() + " }"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(kv, nullptr);

    const SbBox3f box = boundingBox(plain);
    EXPECT_EQ(boundingBox(kv).getMin(), box.getMin());
    EXPECT_EQ(boundingBox(kv).getMax(), box.getMax());
    EXPECT_EQ(callbackTriangles(kv), callbackTriangles(plain));
    // More than 5000 triangles make sure a real model is compared and not an almost empty one.
    EXPECT_GT(callbackTriangles(kv), 5000);

    // Rays from in front of the model through points of its box.
    const SbVec3f lo = box.getMin(), hi = box.getMax();
    // Nine rays start at 30, 50 and 70 percent across the box in x and y, one unit in front of its
    // far side in +z, and shoot along -z.
    int hits = 0;
    for (float u : {0.3f, 0.5f, 0.7f})
        for (float v : {0.3f, 0.5f, 0.7f}) {
            const SbVec3f from(lo[0] + u * (hi[0] - lo[0]), lo[1] + v * (hi[1] - lo[1]),
                               hi[2] + 1.0f);
            const PickHit a = pickFirst(plain, from, SbVec3f(0, 0, -1));
            const PickHit b = pickFirst(kv, from, SbVec3f(0, 0, -1));
            // Both scenes must agree on hit or miss, and where they hit, on the exact point; the
            // Kv scene's hit must end at the Kv node.
            ASSERT_EQ(a.hit, b.hit);
            if (a.hit) {
                ++hits;
                EXPECT_EQ(a.point, b.point);
                EXPECT_EQ(b.tail, SoKvIndexedTriangleStripSet::getClassTypeId());
            }
        }
    // At least four of the nine rays must hit, so the agreement above is not just a series of
    // misses.
    EXPECT_GT(hits, 3);

    // The same camera for both: the plain model shows, the Kv one does not.
    const SbColor background(0.2f, 0.3f, 0.4f);
    EXPECT_GT(renderScene(plain, 128, 128, nullptr, background).countDiffering(background), 500);
    EXPECT_EQ(renderScene(kv, 128, 128, nullptr, background).countDiffering(background, 0.002f), 0);
    plain->unref();
    kv->unref();
}
