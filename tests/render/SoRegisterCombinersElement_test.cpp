// The register-combiner element's push and pop, seen in GL's feedback stream through the
// recorder's marks: a separator that sets no list changes nothing; one whose element was set
// to 0 inside a program's scope applies the outer list again when it is left, as set does.
#include "NvShaderView.h"
#include "NvparseRecorder.h"
#include "RenderHarness.h"

#include "render/SoRegisterCombinersElement.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

namespace {

// A callback node that sets the element to `list` during GL render.
SoCallback* setter(std::int32_t* list)
{
    SoCallback* node = new SoCallback;
    node->setCallback(
        [](void* data, SoAction* action) {
            if (action->isOfType(SoGLRenderAction::getClassTypeId()))
                SoRegisterCombinersElement::set(action->getState(), nullptr,
                                                *static_cast<std::int32_t*>(data));
        },
        list);
    return node;
}

} // namespace

TEST(SoRegisterCombinersElementRender, PopRestoresOrReappliesTheOuterList)
{
    NvparseRecorder recorder;
    recorder.marksInFeedback = true;
    NvShaderView view;
    ASSERT_TRUE(view.valid());
    // Two empty lists to call.
    GLuint lists = 0;
    view.inContext([&] { lists = glGenLists(2); });
    ASSERT_NE(lists, 0u);
    std::int32_t outer = std::int32_t(lists), none = 0, inner = std::int32_t(lists + 1);

    // Separator { set outer; Separator { }; Separator { set 0 }; Separator { set inner } }
    SoSeparator* root = new SoSeparator;
    root->ref();
    SoSeparator* scope = new SoSeparator;
    root->addChild(scope);
    scope->addChild(setter(&outer));
    scope->addChild(new SoSeparator);
    SoSeparator* cleared = new SoSeparator;
    cleared->addChild(setter(&none));
    scope->addChild(cleared);
    SoSeparator* nested = new SoSeparator;
    nested->addChild(setter(&inner));
    scope->addChild(nested);

    const float o = float(outer), i = float(inner);
    const std::vector<float> expected = {
        o,  -1,     // set outer: call, enable
        o,  -1,     // leaving the cleared separator: the outer list applied again as set does
        i,  -1, o,  // set inner; leaving it calls the outer list again
        -2,         // leaving the outer scope: disabled
    };
    for (int frame = 0; frame < 3; ++frame) {
        const NvShaderView::Frame f = view.render(root);
        EXPECT_EQ(f.marks, expected) << "frame " << frame;
        EXPECT_TRUE(f.errors.empty());
    }
    view.inContext([&] { glDeleteLists(lists, 2); });
    root->unref();
}
