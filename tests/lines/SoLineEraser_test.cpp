// The line eraser: inactive it changes and prints nothing; active it prints the counts before and
// after, empties the index list and every per-vertex line attribute, and leaves the coordinates
// to the ordinary shapes after it (render and callback traversals).
#include "CaptureStdout.h"
#include "LinePixels.h"
#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "RenderHarness.h"

#include "lines/SoLineEraser.h"
#include "lines/SoLineShape.h"
#include "lines/SoLineTextureCoordinateGenerator.h"
#include "lines/SoLineThickener.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 64 x 64 pixels, one unit one pixel: pixel column c covers x from c - 32 to c - 31.
SoOrthographicCamera* camera()
{
    SoOrthographicCamera* c = new SoOrthographicCamera;
    c->position.setValue(0, 0, 10);
    c->height = 64;
    c->nearDistance = 1;
    c->farDistance = 20;
    return c;
}

// Two polylines over five coordinates, with every per-vertex attribute.
LineSetSnapshot fullSet()
{
    LineSetSnapshot set;
    for (int i = 0; i < 5; ++i)
        set.coords.emplace_back(float(4 * i), 2.0f * float(i), 0.0f);
    set.indices = {0, 1, 2, -1, 3, 4, -1};
    set.parameterization = {0, 0.5f, 1, -1, 0, 1, -1};
    set.textureCoords = {0, 0.5f, 1, 0, 1};
    set.thickness = {2, 2, 2, 2, 2};
    set.orientation = {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}};
    set.taper = {1, 1, 1, 1, 1};
    set.density = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    return set;
}

// Camera, source, the nodes, probe; one render or callback traversal.
LineSetSnapshot traverse(const LineSetSnapshot& input, const std::vector<SoNode*>& nodes,
                         bool callback)
{
    LineSetSnapshot seen;
    seen.recordCallbacks = callback;
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(camera());
    root->addChild(newLineSetSource(&input));
    for (SoNode* node : nodes)
        root->addChild(node);
    root->addChild(newLineSetProbe(&seen));
    if (callback) {
        SoCallbackAction action(SbViewportRegion(64, 64));
        action.apply(root);
    } else {
        renderScene(root, 64, 64);
    }
    root->unref();
    EXPECT_EQ(seen.traversals, 1);
    return seen;
}

SoLineEraser* eraser(bool active)
{
    SoLineEraser* node = new SoLineEraser;
    node->active = active;
    return node;
}

} // namespace

TEST(LineEraserRender, InactiveChangesAndPrintsNothing)
{
    const LineSetSnapshot input = fullSet();
    for (bool callback : {false, true}) {
        SCOPED_TRACE(callback ? "callback" : "render");
        CaptureStdout capture;
        const LineSetSnapshot seen = traverse(input, {eraser(false)}, callback);
        EXPECT_EQ(capture.stop(), "");
        EXPECT_EQ(seen.coords.size(), input.coords.size());
        EXPECT_EQ(seen.indices, input.indices);
        EXPECT_EQ(seen.parameterization, input.parameterization);
        EXPECT_EQ(seen.textureCoords, input.textureCoords);
        EXPECT_EQ(seen.thickness, input.thickness);
        EXPECT_EQ(seen.orientation, input.orientation);
        EXPECT_EQ(seen.taper, input.taper);
        EXPECT_EQ(seen.density, input.density);
    }
}

TEST(LineEraserRender, ActiveEmptiesTheIndicesAndEveryAttributeButKeepsTheCoordinates)
{
    const LineSetSnapshot input = fullSet();
    for (bool callback : {false, true}) {
        SCOPED_TRACE(callback ? "callback" : "render");
        CaptureStdout capture;
        const LineSetSnapshot seen = traverse(input, {eraser(true)}, callback);
        EXPECT_EQ(capture.stop(), "In SoLineEraser: Coords 5 Indices 7 Parameters 7\n"
                                  "After SoLineEraser: Coords 5 Indices 0 Parameters 0\n");
        EXPECT_EQ(seen.coords.size(), 5u);
        EXPECT_TRUE(seen.indices.empty());
        EXPECT_TRUE(seen.parameterization.empty());
        EXPECT_TRUE(seen.textureCoords.empty());
        EXPECT_TRUE(seen.thickness.empty());
        EXPECT_TRUE(seen.orientation.empty());
        EXPECT_TRUE(seen.taper.empty());
        EXPECT_TRUE(seen.density.empty());
    }
    // Thickness and texture coordinates that line nodes set before it are gone.
    LineSetSnapshot plain = fullSet();
    plain.thickness.clear();
    plain.textureCoords.clear();
    const LineSetSnapshot before =
        traverse(plain, {new SoLineThickener, new SoLineTextureCoordinateGenerator}, false);
    EXPECT_EQ(before.thickness.size(), 5u);
    EXPECT_EQ(before.textureCoords.size(), 5u);
    CaptureStdout capture;
    const LineSetSnapshot after = traverse(
        plain, {new SoLineThickener, new SoLineTextureCoordinateGenerator, eraser(true)}, false);
    capture.stop();
    EXPECT_TRUE(after.thickness.empty());
    EXPECT_TRUE(after.textureCoords.empty());
}

namespace {

// Coordinate3 with three points, a line set of the diagonal over them, the eraser (or not), a
// line shape, and an ordinary IndexedLineSet along two sides over the same coordinates.
SoSeparator* sharedCoordinates(const LineSetSnapshot* diagonal, bool erase)
{
    SoSeparator* root = readScene(
        "Separator { LightModel { model BASE_COLOR } BaseColor { rgb 0 1 0 } "
        "Coordinate3 { point [ -19.5 -19.5 0, 19.5 -19.5 0, 19.5 19.5 0 ] } }");
    if (!root)
        return nullptr;
    root->insertChild(camera(), 0);
    root->addChild(newLineSetSource(diagonal)); // indices only: the Coordinate3's points
    if (erase)
        root->addChild(eraser(true));
    root->addChild(new SoLineShape);
    SoIndexedLineSet* sides = new SoIndexedLineSet;
    sides->coordIndex.setValues(0, 4, std::vector<int32_t>{0, 1, 2, -1}.data());
    root->addChild(sides);
    return root;
}

void countSegment(void* data, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*)
{
    ++*static_cast<int*>(data);
}

} // namespace

TEST(LineEraserRender, LineShapeAfterItDrawsNothingButInventorShapesKeepTheirCoordinates)
{
    LineSetSnapshot diagonal;
    diagonal.indices = {0, 2, -1};
    for (bool erase : {false, true}) {
        SCOPED_TRACE(erase ? "erased" : "not erased");
        SoSeparator* root = sharedCoordinates(&diagonal, erase);
        ASSERT_TRUE(root);
        CaptureStdout capture;
        const RenderResult r = renderScene(root, 64, 64, nullptr, SbColor(0, 0, 0), 2);
        const std::string counts = "In SoLineEraser: Coords 3 Indices 3 Parameters 0\n"
                                   "After SoLineEraser: Coords 3 Indices 0 Parameters 0\n";
        EXPECT_EQ(capture.stop(), erase ? counts + counts : "");
        // The line shape's diagonal, through (0, 0).
        EXPECT_EQ(lineNear(r, SbVec2f(32, 32), 1), !erase);
        EXPECT_EQ(lineNear(r, SbVec2f(22, 22), 1), !erase);
        // The IndexedLineSet: its three points and the sides between them.
        for (const SbVec2f& p : {SbVec2f(12, 12), SbVec2f(51, 12), SbVec2f(51, 51),
                                 SbVec2f(32, 12), SbVec2f(51, 32)})
            EXPECT_TRUE(lineNear(r, p, 1)) << p[0] << " " << p[1];

        // A callback traversal generates the IndexedLineSet's two segments.
        int segments = 0;
        SoCallbackAction action(SbViewportRegion(64, 64));
        action.addLineSegmentCallback(SoIndexedLineSet::getClassTypeId(), countSegment, &segments);
        CaptureStdout quiet;
        action.apply(root);
        EXPECT_EQ(quiet.stop(), erase ? counts : "");
        EXPECT_EQ(segments, 2);
        root->unref();
    }
}
