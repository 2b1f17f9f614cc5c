// The line modifier base: its field, its registration, and the subclass convention.
#include "LineSetProbe.h"
#include "RenderHarness.h"

#include "lines/SoLineModifier.h"

#include <Inventor/actions/SoGLRenderAction.h>

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/lists/SoFieldList.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cstring>

// A subclass registered the way every line modifier is: parent "Node", fields after modifyMethod.
class TestLineModifier : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(TestLineModifier);

public:
    // Registration goes through the same macro as every line modifier; the test below expects it
    // to put this class under SoNode by the name TestLineModifier.
    static void initClass() { LUMETRA_LINE_MODIFIER_INIT_CLASS(TestLineModifier); }
    TestLineModifier()
    {
        SO_NODE_CONSTRUCTOR(TestLineModifier);
        // Added after the base's modifyMethod, so field-data order is modifyMethod then width,
        // which fieldNames checks below.
        SO_NODE_ADD_FIELD(width, (2.5f));
    }
    SoSFFloat width;
    // Counts doAction calls, so the test can see that both render and callback traversals reached
    // this subclass's work.
    int runs = 0;
    void doAction(SoAction*) override { ++runs; }
    // The qualified call binds statically to this class's doAction, so GLRender and callback share
    // one counter.
    void GLRender(SoGLRenderAction* action) override { TestLineModifier::doAction(action); }
    void callback(SoCallbackAction* action) override { TestLineModifier::doAction(action); }

protected:
    // A protected destructor means instances can only be created on the heap and freed through
    // unref.
    ~TestLineModifier() override {}
};

SO_NODE_SOURCE(TestLineModifier);

namespace {

// Names of a node's fields in field-data order.
std::vector<std::string> fieldNames(SoNode* node)
{
    SoFieldList fields;
    // getFields returns the fields in field-data order, which is what the order assertions rely
    // on.
    node->getFields(fields);
    std::vector<std::string> names;
    for (int i = 0; i < fields.getLength(); ++i) {
        SbName name;
        node->getFieldName(fields[i], name);
        names.push_back(name.getString());
    }
    return names;
}

SoNode* firstOfType(SoNode* root, SoType type)
{
    SoSearchAction search;
    search.setType(type);
    search.apply(root);
    // getPath is null when no node of the type was found, giving nullptr; otherwise its tail is
    // the first match in traversal order.
    return search.getPath() ? search.getPath()->getTail() : nullptr;
}

} // namespace

TEST(SoLineModifier, RegisteredUnderNodeWithPixelBasedDefault)
{
    const SoType type = SoLineModifier::getClassTypeId();
    ASSERT_FALSE(type.isBad());
    EXPECT_STREQ(type.getName().getString(), "SoLineModifier");
    EXPECT_EQ(type.getParent(), SoNode::getClassTypeId());
    SoLineModifier* node = new SoLineModifier;
    node->ref();
    EXPECT_EQ(node->modifyMethod.getValue(), SoLineModifier::PIXEL_BASED);
    // The base node has exactly one field.
    EXPECT_EQ(fieldNames(node), std::vector<std::string>{"modifyMethod"});
    node->unref();
}

TEST(SoLineModifier, ReadByNameWithEveryMethod)
{
    const struct {
        const char* name;
        int value;
    } cases[] = {{"SCREEN_BASED", 0}, {"PIXEL_BASED", 1}, {"OBJECT_BASED", 2}};
    for (const auto& c : cases) {
        const std::string text = std::string("#Inventor V2.1 ascii\nSeparator { SoLineModifier { "
                                             "modifyMethod ") +
                                 c.name + " } }\n";
        SoSeparator* root = readScene(text);
        ASSERT_NE(root, nullptr) << c.name;
        SoLineModifier* m =
            static_cast<SoLineModifier*>(firstOfType(root, SoLineModifier::getClassTypeId()));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->modifyMethod.getValue(), c.value) << c.name;
        root->unref();
    }
    // An unknown method name is a read error.
    SoInput in;
    const char* bad = "#Inventor V2.1 ascii\nSoLineModifier { modifyMethod SIDEWAYS }\n";
    in.setBuffer(bad, std::strlen(bad));
    // The name SIDEWAYS is not an enum value, so the whole read fails and readAll gives null
    // rather than a partial scene.
    EXPECT_EQ(SoDB::readAll(&in), nullptr);
}

TEST(SoLineModifierRender, BaseNodeChangesNothing)
{
    LineSetSnapshot before, after;
    SoSeparator* root = readScene("#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 1 2 3, 4 5 "
                                  "6 ] } }\n");
    ASSERT_NE(root, nullptr);
    root->addChild(newLineSetProbe(&before));
    // A bare base node sits between two probes; equal snapshots show it passes the line set
    // through unchanged.
    root->addChild(new SoLineModifier);
    root->addChild(newLineSetProbe(&after));
    renderScene(root, 16, 16);
    SoCallbackAction callback;
    callback.apply(root);
    root->unref();
    // Only one traversal is counted, although the scene got both a render and a callback action.
    ASSERT_EQ(after.traversals, 1);
    EXPECT_EQ(after.coords, before.coords);
    EXPECT_EQ(after.coords.size(), 2u);
    EXPECT_EQ(after.indices, before.indices);
    EXPECT_EQ(after.orientation, before.orientation);
}

TEST(SoLineModifier, SubclassesStartWithModifyMethodUnderNode)
{
    // Registering only while the type is still bad keeps a repeat run in one process from
    // registering the class twice.
    if (TestLineModifier::getClassTypeId().isBad())
        TestLineModifier::initClass();
    const SoType type = TestLineModifier::getClassTypeId();
    EXPECT_EQ(type.getParent(), SoNode::getClassTypeId());
    EXPECT_STREQ(type.getName().getString(), "TestLineModifier");
    SoSeparator* root = readScene("#Inventor V2.1 ascii\nSeparator { TestLineModifier { "
                                  "modifyMethod OBJECT_BASED width 4 } }\n");
    ASSERT_NE(root, nullptr);
    TestLineModifier* m = static_cast<TestLineModifier*>(firstOfType(root, type));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(fieldNames(m), (std::vector<std::string>{"modifyMethod", "width"}));
    EXPECT_EQ(m->modifyMethod.getValue(), SoLineModifier::OBJECT_BASED);
    EXPECT_FLOAT_EQ(m->width.getValue(), 4.0f);
    TestLineModifier* fresh = new TestLineModifier;
    fresh->ref();
    // A fresh subclass instance gets its modifyMethod default from the base constructor.
    EXPECT_EQ(fresh->modifyMethod.getValue(), SoLineModifier::PIXEL_BASED);
    fresh->unref();
    // Render and callback traversals both run the subclass's own work.
    renderScene(root, 8, 8);
    SoCallbackAction callback;
    callback.apply(root);
    // Two runs mean that the render and the callback traversal each reached doAction once.
    EXPECT_EQ(m->runs, 2);
    root->unref();
}
