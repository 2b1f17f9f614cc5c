// The thickener on known lines: constant, added up, by texture height and by depth.
#include "CaptureStdout.h"
#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "RenderHarness.h"

#include "lines/SoLineThickener.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/lists/SoFieldList.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Values = std::vector<float>;

// Looks down -z from z = 10; the near plane is at z = 9, the far plane at z = -11.
SoOrthographicCamera* camera()
{
    SoOrthographicCamera* c = new SoOrthographicCamera;
    c->position = SbVec3f(0, 0, 10);
    c->height = 10;
    c->nearDistance = 1;
    c->farDistance = 21;
    return c;
}

// Two polylines over five coordinates at the given depths (z values).
LineSetSnapshot lines(const std::vector<float>& z = {0, 0, 0, 0, 0})
{
    LineSetSnapshot set;
    for (size_t i = 0; i < z.size(); ++i)
        set.coords.emplace_back(float(i), 0.5f * float(i), z[i]);
    set.indices = {0, 1, 2, -1, 3, 4, -1};
    return set;
}

// Camera, source, the given nodes, probe: the thickness after one frame.
Values thicken(const LineSetSnapshot& input, const std::vector<SoNode*>& nodes)
{
    LineSetSnapshot seen;
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(camera());
    root->addChild(newLineSetSource(&input));
    for (SoNode* node : nodes)
        root->addChild(node);
    root->addChild(newLineSetProbe(&seen));
    renderScene(root, 64, 64);
    root->unref();
    EXPECT_EQ(seen.traversals, 1);
    EXPECT_EQ(seen.indices, input.indices); // never changed
    return seen.thickness;
}

SoLineThickener* thickener(float amplitude, int method = SoLineThickener::CONSTANT,
                           int modify = SoLineThickener::PIXEL_BASED)
{
    SoLineThickener* node = new SoLineThickener;
    node->amplitude = amplitude;
    node->thickenMethod = method;
    node->modifyMethod = modify;
    return node;
}

void expectValues(const Values& seen, const Values& expected)
{
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-4f) << "vertex " << i;
}

} // namespace

TEST(SoLineThickenerRender, ConstantPerVertexAndAddedToTheIncoming)
{
    expectValues(thicken(lines(), {new SoLineThickener}), {1, 1, 1, 1, 1});
    // Two thickeners add up; so does an incoming thickness.
    expectValues(thicken(lines(), {thickener(1), thickener(2.5f)}), {3.5f, 3.5f, 3.5f, 3.5f, 3.5f});
    LineSetSnapshot thick = lines();
    thick.thickness = {1, 2, 3, 4, 5};
    expectValues(thicken(thick, {thickener(0.5f, SoLineThickener::CONSTANT_TEXTURE_WIDTH)}),
                 {1.5f, 2.5f, 3.5f, 4.5f, 5.5f});
    // An incoming thickness shorter than the vertices is added where it has values.
    thick.thickness = {1, 2};
    expectValues(thicken(thick, {thickener(1)}), {2, 3, 1, 1, 1});
}

TEST(SoLineThickenerRender, TextureHeightInTexels)
{
    SoTexture2* texture = new SoTexture2;
    std::vector<unsigned char> pixels(2 * 64, 200);
    texture->image.setValue(SbVec2s(2, 64), 1, pixels.data());
    expectValues(thicken(lines(), {texture, thickener(1.5f, SoLineThickener::CONSTANT_TEXTURE_HEIGHT)}),
                 {96, 96, 96, 96, 96});
    // Without a texture there are no texels.
    expectValues(thicken(lines(), {thickener(1.5f, SoLineThickener::CONSTANT_TEXTURE_HEIGHT)}),
                 {0, 0, 0, 0, 0});
}

TEST(SoLineThickenerRender, DepthByModifyMethod)
{
    // On the near plane, halfway, on the far plane, a quarter of the way, behind the eye.
    const LineSetSnapshot input = lines({9, -1, -11, 4, 12});
    expectValues(thicken(input, {thickener(2, SoLineThickener::DEPTH)}), {0, 4, 2, 8, 0});
    expectValues(thicken(input, {thickener(2, SoLineThickener::DEPTH,
                                           SoLineThickener::OBJECT_BASED)}),
                 {2.0f / 1, 2.0f / 11, 2.0f / 21, 2.0f / 6, 0});
    expectValues(thicken(input, {thickener(2, SoLineThickener::DEPTH,
                                           SoLineThickener::SCREEN_BASED)}),
                 {2, 2, 2, 2, 2});
    // On the near plane the incoming value is all that is left.
    LineSetSnapshot thick = input;
    thick.thickness = {0.25f, 0, 0, 0, 0};
    EXPECT_NEAR(thicken(thick, {thickener(2, SoLineThickener::DEPTH)})[0], 0.25f, 1e-6f);
    // A vertex outside the coordinates has no depth: it gets nothing, and the count is told.
    LineSetSnapshot bad = input;
    bad.indices = {0, 1, -1, 9, 2, -1};
    CaptureStdout capture;
    expectValues(thicken(bad, {thickener(2, SoLineThickener::DEPTH)}), {0, 4, 0, 2});
    EXPECT_EQ(capture.stop(), "SoLineThickener::doAction: 1 index outside the 5 coordinates: no "
                              "depth thickness\n");
}

TEST(SoLineThickenerRender, TooLittleOrACallbackLeavesTheThicknessAlone)
{
    LineSetSnapshot one = lines();
    one.indices = {0};
    one.thickness = {7};
    EXPECT_EQ(thicken(one, {thickener(1)}), (Values{7}));
    LineSetSnapshot single;
    single.coords = {SbVec3f(0, 0, 0)};
    single.indices = {0, 0, -1};
    single.thickness = {7, 8};
    EXPECT_EQ(thicken(single, {thickener(1)}), (Values{7, 8}));

    // A callback traversal: the line elements read as absent, nothing is set.
    LineSetSnapshot input = lines();
    input.thickness = {1, 2, 3, 4, 5};
    LineSetSnapshot seen;
    seen.recordCallbacks = true;
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(camera());
    root->addChild(newLineSetSource(&input));
    root->addChild(thickener(1));
    root->addChild(newLineSetProbe(&seen));
    SoCallbackAction callback(SbViewportRegion(64, 64));
    callback.apply(root);
    root->unref();
    EXPECT_EQ(seen.traversals, 1);
    EXPECT_EQ(seen.thickness, input.thickness);
}

TEST(SoLineThickener, FieldsInOrderAndReadByName)
{
    SoSeparator* root = readScene("#Inventor V2.1 ascii\nSeparator { SoLineThickener { "
                                  "modifyMethod OBJECT_BASED amplitude 3 thickenMethod DEPTH } }\n");
    ASSERT_NE(root, nullptr);
    SoSearchAction search;
    search.setType(SoLineThickener::getClassTypeId());
    search.apply(root);
    ASSERT_NE(search.getPath(), nullptr);
    SoLineThickener* node = static_cast<SoLineThickener*>(search.getPath()->getTail());
    EXPECT_EQ(node->modifyMethod.getValue(), SoLineThickener::OBJECT_BASED);
    EXPECT_FLOAT_EQ(node->amplitude.getValue(), 3);
    EXPECT_EQ(node->thickenMethod.getValue(), SoLineThickener::DEPTH);
    root->unref();

    SoLineThickener* fresh = new SoLineThickener;
    fresh->ref();
    SoFieldList fields;
    fresh->getFields(fields);
    std::vector<std::string> names;
    for (int i = 0; i < fields.getLength(); ++i) {
        SbName name;
        fresh->getFieldName(fields[i], name);
        names.push_back(name.getString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"modifyMethod", "amplitude", "thickenMethod"}));
    EXPECT_FLOAT_EQ(fresh->amplitude.getValue(), 1);
    EXPECT_EQ(fresh->thickenMethod.getValue(), SoLineThickener::CONSTANT);
    EXPECT_EQ(fresh->modifyMethod.getValue(), SoLineThickener::PIXEL_BASED);
    EXPECT_EQ(SoLineThickener::getClassTypeId().getParent(), SoNode::getClassTypeId());
    fresh->unref();
}
