// The vertex-program separator read from a scene file: it is a separator (a colour and a
// translation inside do not reach the shape after it) and enables its element for GL render.
#include "RenderHarness.h"

#include "render/SoNvGLVertexProgramElement.h"
#include "render/SoNvVertexProgramNode.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <utility>

namespace {

bool near(const SbColor& a, const SbColor& b)
{
    return (a - b).length() < 0.05f;
}

} // namespace

TEST(SoNvVertexProgramNodeRender, ReadsFromAFileAndSeparates)
{
    // Left: a red cube inside the node, moved left; right: a white cube after it, moved right
    // from the origin (not from the left cube's place).
    const char* scene = "OrthographicCamera { position 0 0 5 height 4 }\n"
                        "LightModel { model BASE_COLOR }\n"
                        "SoNvVertexProgramNode {\n"
                        "  BaseColor { rgb 1 0 0 }\n"
                        "  Translation { translation -1 0 0 }\n"
                        "  Cube { width 1 height 1 depth 1 }\n"
                        "}\n"
                        "Translation { translation 1 0 0 }\n"
                        "Cube { width 1 height 1 depth 1 }\n";
    SoSeparator* root = readScene(scene);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getNumChildren(), 5);
    SoNode* node = root->getChild(2);
    ASSERT_TRUE(node->isOfType(SoNvVertexProgramNode::getClassTypeId()));
    EXPECT_TRUE(node->isOfType(SoSeparator::getClassTypeId()));
    EXPECT_EQ(static_cast<SoNvVertexProgramNode*>(node)->getNumChildren(), 3);

    // The element is enabled inside, and holds 0.
    bool enabled = false;
    int32_t value = -1;
    std::pair<bool*, int32_t*> out(&enabled, &value);
    SoCallback* probe = new SoCallback;
    probe->setCallback(
        [](void* data, SoAction* action) {
            if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
                return;
            SoState* state = action->getState();
            const int index = SoNvGLVertexProgramElement::getClassStackIndex();
            auto* out = static_cast<std::pair<bool*, int32_t*>*>(data);
            *out->first = state->isElementEnabled(index) != FALSE;
            if (*out->first)
                *out->second =
                    static_cast<const SoNvGLVertexProgramElement*>(state->getConstElement(index))
                        ->value;
        },
        &out);
    static_cast<SoNvVertexProgramNode*>(node)->addChild(probe);

    const int size = 64;
    const RenderResult image = renderScene(root, size, size);
    EXPECT_TRUE(near(image.color(size / 4, size / 2), SbColor(1, 0, 0))) << "left cube red";
    EXPECT_TRUE(near(image.color(3 * size / 4, size / 2), SbColor(0.8f, 0.8f, 0.8f)))
        << "right cube in the default grey, at +1";
    EXPECT_TRUE(near(image.color(size / 2, size / 2), SbColor(0, 0, 0))) << "nothing between";
    EXPECT_TRUE(enabled);
    EXPECT_EQ(value, 0);
    root->unref();
}
