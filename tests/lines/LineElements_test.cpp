// The current line set travels through the traversal state: defaults, setting, separators.
#include "LineSetProbe.h"
#include "RenderHarness.h"

#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineParameterizationElement.h"
#include "lines/SoLineTextureCoordinateElement.h"
#include "lines/SoLineThicknessElement.h"
#include "lines/SoOrientedCoordinateElement.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoReplacedElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

namespace {

// SO_ENABLE gives the GL render action's state a stack for each line element; each render test
// calls this before its traversal so that the set and get calls have an element to work on.
void enableLineElements()
{
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoLineParameterizationElement);
    SO_ENABLE(SoGLRenderAction, SoLineTextureCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineThicknessElement);
    SO_ENABLE(SoGLRenderAction, SoOrientedCoordinateElement);
}

// One polyline (0, 1, -1) with its attributes, owned here as a node would own them.
struct PublishedSet {
    // The index list holds one polyline of two vertices. The parameterization has one value per
    // index entry, with -1 at the separator, while texture, thickness and orientation have one
    // value per line vertex.
    int32_t indices[3] = {0, 1, -1};
    float parameterization[3] = {0.0f, 1.0f, -1.0f};
    float texture[2] = {0.0f, 1.0f};
    float thickness[2] = {2.0f, 3.0f};
    SbVec2f orientation[2] = {SbVec2f(1, 0), SbVec2f(0, -1)};
    // Filled during traversal with the id of the callback node, to be compared with the id the
    // element records.
    SbUniqueId publisher = 0;
};

// Runs only for GL render actions. The path tail is the SoCallback node being traversed, so it is
// passed as the node that sets each element; every count matches its array's length.
void publish(void* data, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    PublishedSet* p = static_cast<PublishedSet*>(data);
    SoState* state = action->getState();
    SoNode* node = action->getCurPathTail();
    p->publisher = node->getNodeId();
    SoLineCoordinateIndexElement::set(state, node, 3, p->indices);
    SoLineParameterizationElement::set(state, node, 3, p->parameterization);
    SoLineTextureCoordinateElement::set(state, node, 2, p->texture);
    SoLineThicknessElement::set(state, node, 2, p->thickness);
    SoOrientedCoordinateElement::set(state, node, 2, p->orientation);
}

// File-scope so that the test can read it after the render returns; readNodeId overwrites it on
// each frame.
SbUniqueId indexElementNodeId = 0;

void readNodeId(void*, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    SoState* state = action->getState();
    // getConstElement reads the top of the stack without pushing a writable copy, so reading
    // leaves the state unchanged.
    indexElementNodeId = static_cast<const SoLineCoordinateIndexElement*>(
                             state->getConstElement(SoLineCoordinateIndexElement::getClassStackIndex()))
                             ->getNodeId();
}

} // namespace

// Checks that each element type is valid, derives from SoReplacedElement, and that lookup by type
// and by name agree in both directions.
TEST(LineElements, RegisteredAsReplacedElements)
{
    const SoType types[] = {SoLineCoordinateIndexElement::getClassTypeId(),
                            SoLineParameterizationElement::getClassTypeId(),
                            SoLineTextureCoordinateElement::getClassTypeId(),
                            SoLineThicknessElement::getClassTypeId(),
                            SoOrientedCoordinateElement::getClassTypeId()};
    const char* names[] = {"SoLineCoordinateIndexElement", "SoLineParameterizationElement",
                           "SoLineTextureCoordinateElement", "SoLineThicknessElement",
                           "SoOrientedCoordinateElement"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(types[i].isBad()) << names[i];
        EXPECT_TRUE(types[i].isDerivedFrom(SoReplacedElement::getClassTypeId())) << names[i];
        EXPECT_STREQ(types[i].getName().getString(), names[i]);
        EXPECT_EQ(SoType::fromName(names[i]), types[i]);
    }
    // Each has a stack of its own.
    EXPECT_NE(SoLineThicknessElement::getClassStackIndex(),
              SoLineTextureCoordinateElement::getClassStackIndex());
    EXPECT_NE(SoLineCoordinateIndexElement::getClassStackIndex(),
              SoLineParameterizationElement::getClassStackIndex());
}

// With nothing set, every array is empty except orientation, which defaults to the single up
// vector (0, 1).
TEST(LineElementsRender, NothingSetMeansAnEmptySetAndOneUpDirection)
{
    enableLineElements();
    LineSetSnapshot seen;
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(newLineSetProbe(&seen));
    renderScene(root, 16, 16);
    root->unref();
    ASSERT_EQ(seen.traversals, 1);
    EXPECT_TRUE(seen.indices.empty());
    EXPECT_TRUE(seen.parameterization.empty());
    EXPECT_TRUE(seen.textureCoords.empty());
    EXPECT_TRUE(seen.thickness.empty());
    ASSERT_EQ(seen.orientation.size(), 1u);
    EXPECT_EQ(seen.orientation[0], SbVec2f(0, 1));
}

TEST(LineElementsRender, SetValuesReachLaterNodesUntilTheSeparatorEnds)
{
    enableLineElements();
    PublishedSet set;
    LineSetSnapshot inside, after;
    SoSeparator* root = new SoSeparator;
    root->ref();
    SoSeparator* pipeline = new SoSeparator;
    SoCallback* publisher = new SoCallback;
    publisher->setCallback(publish, &set);
    SoCallback* nodeIdReader = new SoCallback;
    nodeIdReader->setCallback(readNodeId, nullptr);
    pipeline->addChild(publisher);
    pipeline->addChild(newLineSetProbe(&inside));
    pipeline->addChild(nodeIdReader);
    root->addChild(pipeline);
    root->addChild(newLineSetProbe(&after));
    // Three frames check that the values are published again on every traversal, not only the
    // first.
    renderScene(root, 16, 16, nullptr, SbColor(0, 0, 0), 3);
    root->unref();

    EXPECT_EQ(inside.traversals, 3);
    EXPECT_EQ(inside.indices, (std::vector<int32_t>{0, 1, -1}));
    EXPECT_EQ(inside.parameterization, (std::vector<float>{0.0f, 1.0f, -1.0f}));
    EXPECT_EQ(inside.textureCoords, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(inside.thickness, (std::vector<float>{2.0f, 3.0f}));
    EXPECT_EQ(inside.orientation, (std::vector<SbVec2f>{SbVec2f(1, 0), SbVec2f(0, -1)}));
    // The element records the node that set it (render caches compare that id).
    EXPECT_EQ(indexElementNodeId, set.publisher);

    // When the pipeline separator pops the state, the later probe sees the defaults again.
    EXPECT_EQ(after.traversals, 3);
    EXPECT_TRUE(after.indices.empty());
    EXPECT_TRUE(after.thickness.empty());
    ASSERT_EQ(after.orientation.size(), 1u);
    EXPECT_EQ(after.orientation[0], SbVec2f(0, 1));
}

TEST(LineSetProbe, SplitsPolylines)
{
    LineSetSnapshot s;
    s.coords = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(2, 0, 0)};
    // Two polylines split at the -1 entries; the second keeps its indices in order, including the
    // return to 0.
    s.indices = {0, 1, -1, 1, 2, 0, -1};
    const auto lines = s.polylines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], (std::vector<int32_t>{1, 2, 0}));
    ASSERT_EQ(s.segments().size(), 1u);
    EXPECT_EQ(s.segments()[0].second, SbVec3f(1, 0, 0));
}
