// The render action type below the GL render action: its registration, and that it renders as
// the GL render action does, library nodes registered after it included (buffer clearing,
// delayed text, the silhouette and line pipeline on a real model), as well as a node and an
// element class registered only after it has been applied.
#include "ActionRender.h"
#include "RenderHarness.h"
#include "SampleModel.h"

#include "render/SoKvRenderAction.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/elements/SoInt32Element.h>
#include <Inventor/elements/SoSubElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSubNode.h>

#include <gtest/gtest.h>

#include <string>

// An element and a node registered by the test itself, long after the library's classes.
class KvLateElement : public SoInt32Element {
    typedef SoInt32Element inherited;
    SO_ELEMENT_HEADER(KvLateElement);

public:
    static void initClass() { SO_ELEMENT_INIT_CLASS(KvLateElement, inherited); }
    // The base init runs first, then the value is set to 7, so a node reading 7 knows this element
    // was set up in the action's state.
    void init(SoState* state) override
    {
        inherited::init(state);
        data = 7;
    }

protected:
    ~KvLateElement() override {}
};

SO_ELEMENT_SOURCE(KvLateElement);

class KvLateNode : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(KvLateNode);

public:
    // The element must be registered before it is enabled. It is enabled for SoGLRenderAction
    // only, so the Kv action has to pick it up from its parent type even after its own lists were
    // built.
    static void initClass()
    {
        SO_NODE_INIT_CLASS(KvLateNode, SoNode, "Node");
        KvLateElement::initClass();
        SO_ENABLE(SoGLRenderAction, KvLateElement);
    }
    KvLateNode() { SO_NODE_CONSTRUCTOR(KvLateNode); }
    // Each call is counted, and the element is read only where the state has it enabled, so value
    // stays -1 otherwise.
    void GLRender(SoGLRenderAction* action) override
    {
        ++renders;
        SoState* state = action->getState();
        if (state->isElementEnabled(KvLateElement::getClassStackIndex()))
            value = SoInt32Element::get(KvLateElement::getClassStackIndex(), state);
    }
    int renders = 0;
    int value = -1; // the element's value, -1 while it is not enabled

protected:
    ~KvLateNode() override {}
};

SO_NODE_SOURCE(KvLateNode);

namespace {

const int size = 128;
const SbColor background(0.1f, 0.2f, 0.3f);

// Renders one root with both actions on the same viewport and background. The plain picture must
// change over 100 pixels, so equal pixels are not two empty pictures, and the Kv render must raise
// no GL error.
void expectSamePicture(SoSeparator* root, const char* what)
{
    SCOPED_TRACE(what);
    const SbViewportRegion viewport(size, size);
    SoGLRenderAction gl(viewport);
    SoKvRenderAction kv(viewport);
    const ActionRenderResult a = renderWithAction(gl, root, background, 2);
    const ActionRenderResult b = renderWithAction(kv, root, background, 2);
    EXPECT_GT(a.image.countDiffering(background), 100) << "something is drawn";
    EXPECT_EQ(a.image.rgb, b.image.rgb);
    EXPECT_TRUE(b.glErrors.empty());
}

} // namespace

TEST(SoKvRenderAction, IsAGLRenderActionTypeWithoutCreationFunction)
{
    const SoType type = SoType::fromName("SoKvRenderAction");
    EXPECT_EQ(type, SoKvRenderAction::getClassTypeId());
    EXPECT_EQ(type.getParent(), SoGLRenderAction::getClassTypeId());
    // The type has no creation function, so an instance can only be made by constructing it
    // directly, as the next line does.
    EXPECT_FALSE(type.canCreateInstance());
    SoKvRenderAction action(SbViewportRegion(10, 10));
    EXPECT_EQ(action.getTypeId(), type);
    EXPECT_TRUE(action.isOfType(SoGLRenderAction::getClassTypeId()));
}

TEST(SoKvRenderActionRender, DrawsLibraryNodesAsTheGLRenderActionDoes)
{
    const std::string camera =
        "OrthographicCamera { position 0 0 5 height 4 nearDistance 1 farDistance 10 }\n";
    const struct {
        const char* what;
        std::string text;
    } scenes[] = {
        {"cubes around buffer clearing",
         "Separator {\n" + camera +
             " LightModel { model BASE_COLOR } BaseColor { rgb 1 0 0 } Cube { width 3 height 3 }\n"
             " SoClearGLBuffers { whichGLbuffers 16640 }\n"
             " BaseColor { rgb 0 0 1 } Cube { width 1 height 1 } }\n"},
        {"delayed text",
         "Separator {\n" + camera +
             " DirectionalLight { } Cube { } SoTextAnnotation { string [ \"Kv\", \"text\" ] } }\n"},
    };
    // Each scene is read, compared and released in turn; a failed read names the scene.
    for (const auto& s : scenes) {
        SoSeparator* root = readScene(s.text);
        ASSERT_NE(root, nullptr) << s.what;
        expectSamePicture(root, s.what);
        root->unref();
    }

    // The cleared red cube must be gone in the Kv action's picture too.
    SoSeparator* root = readScene(scenes[0].text);
    ASSERT_NE(root, nullptr);
    SoKvRenderAction kv(SbViewportRegion(size, size));
    const RenderResult r = renderWithAction(kv, root, background).image;
    // The corner pixel lies outside both cubes, so it shows the background: red channel 0.1*255 =
    // 25.5, rounded to 26.
    EXPECT_EQ(r.channel(5, 5, 0), std::uint8_t(background[0] * 255 + 0.5f));
    // The centre shows the blue cube drawn after the buffers were cleared.
    EXPECT_EQ(r.channel(size / 2, size / 2, 2), 255);
    root->unref();
}

TEST(SoKvRenderActionRender, DrawsTheLinePipelineOnARealModel)
{
    StripModel cow;
    std::string error;
    ASSERT_TRUE(SampleModel::load("cow", cow, error)) << error;
    SoSeparator* root = readScene("Separator { LightModel { model BASE_COLOR }"
                                  " BaseColor { rgb 1 1 0 } DrawStyle { style INVISIBLE }"
                                  " SoGenerateWingedEdge { " +
                                  cow.inventorText() +
                                  " } DrawStyle { style FILLED }"
                                  " SoGenerateSilhouette { sendLines TRUE } SoLineShape { } }");
    ASSERT_NE(root, nullptr);
    SoOrthographicCamera* camera = new SoOrthographicCamera;
    // The camera goes in at index 0 so it is traversed before the model, and viewAll fits it to
    // the whole scene in the 128x128 viewport.
    root->insertChild(camera, 0);
    camera->viewAll(root, SbViewportRegion(size, size));
    expectSamePicture(root, "silhouettes drawn by the line shape");
    root->unref();
}

TEST(SoKvRenderActionRender, RendersANodeClassRegisteredAfterItsFirstUse)
{
    // Apply once before the late classes exist, so the action's lists have been set up.
    SoSeparator* root = readScene("Separator { OrthographicCamera { } Cube { } }");
    ASSERT_NE(root, nullptr);
    SoKvRenderAction kv(SbViewportRegion(size, size));
    // The result is not checked; this apply only makes the action set up its lists before the late
    // classes exist.
    renderWithAction(kv, root, background);

    // The class is registered only once per process, so a repeat run skips initClass.
    if (KvLateNode::getClassTypeId() == SoType::badType())
        KvLateNode::initClass();
    KvLateNode* late = new KvLateNode;
    root->addChild(late);
    renderWithAction(kv, root, background);
    // The second render calls the late node exactly once.
    EXPECT_EQ(late->renders, 1);
    EXPECT_EQ(late->value, 7) << "the late element is enabled in the Kv action's state";
    root->unref();
}
