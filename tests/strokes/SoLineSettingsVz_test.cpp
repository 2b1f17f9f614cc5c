// The line settings node: fields and defaults, the record it publishes in render and callback
// traversals with every field copied (the range in either order), and no settings where the
// state has none.
#include "RenderHarness.h"

#include "base/outline/LineSettings.h"
#include "strokes/SoLineSettingsElementVz.h"
#include "strokes/SoLineSettingsVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Seen {
    int visits = 0;
    const LineSettings* settings = nullptr;
    LineSettings copy;
};

void look(void* data, SoAction* action)
{
    Seen* seen = static_cast<Seen*>(data);
    ++seen->visits;
    seen->settings = SoLineSettingsElementVz::get(action->getState());
    if (seen->settings) {
        seen->copy.lineWidth = seen->settings->lineWidth;
        seen->copy.tolerance = seen->settings->tolerance;
        seen->copy.maxWidth = seen->settings->maxWidth;
        seen->copy.rebalance = seen->settings->rebalance;
        seen->copy.tones.setRange(seen->settings->tones.minDistance,
                                  seen->settings->tones.maxDistance);
    }
}

} // namespace

TEST(LineSettingsVz, FieldsAndDefaults)
{
    SoLineSettingsVz* node = new SoLineSettingsVz;
    node->ref();
    const char* order[] = {"rebalance", "lineWidth", "tolerance",
                           "maxWidth",  "minDistance", "maxDistance"};
    const SoFieldData* fields = static_cast<SoNode*>(node)->getFieldData();
    ASSERT_EQ(fields->getNumFields(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(fields->getFieldName(i).getString(), order[i]);
    EXPECT_TRUE(node->rebalance.getValue());
    EXPECT_EQ(node->lineWidth.getValue(), 4.0f);
    EXPECT_EQ(node->tolerance.getValue(), 2.0f);
    EXPECT_EQ(node->maxWidth.getValue(), 4.0f);
    EXPECT_EQ(node->minDistance.getValue(), 2.0f);
    EXPECT_EQ(node->maxDistance.getValue(), 100.0f);
    // The record keeps its construction values until the first traversal.
    EXPECT_EQ(node->getSettings().lineWidth, 20.0f);
    EXPECT_EQ(node->getSettings().maxWidth, 30.0f);
    EXPECT_EQ(node->getSettings().tones.maxDistance, 100.0f);
    node->unref();
}

TEST(LineSettingsVzRender, PublishesItsFieldsInRenderAndCallbackTraversals)
{
    SoSeparator* root = readScene("SoLineSettingsVz { rebalance FALSE lineWidth 7 tolerance 3 "
                                  "maxWidth 9 minDistance 50 maxDistance 1.5 }");
    ASSERT_NE(root, nullptr);
    Seen seen;
    auto* probe = new SoCallback;
    probe->setCallback(look, &seen);
    root->addChild(probe);
    auto* node = static_cast<SoLineSettingsVz*>(root->getChild(0));

    renderScene(root, 16, 16, nullptr, SbColor(0, 0, 0), 2);
    ASSERT_GE(seen.visits, 1);
    EXPECT_EQ(seen.settings, &node->getSettings());
    EXPECT_FALSE(seen.copy.rebalance);
    EXPECT_EQ(seen.copy.lineWidth, 7.0f);
    EXPECT_EQ(seen.copy.tolerance, 3.0f);
    EXPECT_EQ(seen.copy.maxWidth, 9.0f);
    EXPECT_EQ(seen.copy.tones.minDistance, 1.5f); // the range in either order
    EXPECT_EQ(seen.copy.tones.maxDistance, 50.0f);

    // A field change reaches the record on the next traversal, render or callback.
    node->lineWidth = 11.0f;
    node->minDistance = 0.0f;
    seen.visits = 0;
    seen.settings = nullptr;
    SoCallbackAction callback;
    callback.apply(root);
    ASSERT_NE(seen.settings, nullptr);
    EXPECT_EQ(seen.copy.lineWidth, 11.0f);
    EXPECT_FLOAT_EQ(node->getSettings().tones.maxTone, 0.999999f);
    root->unref();
}

TEST(LineSettingsVz, NoSettingsWithoutTheElement)
{
    // Before any settings node, and in an action that does not enable the element.
    SoSeparator* root = readScene("Separator {}");
    Seen seen;
    auto* probe = new SoCallback;
    probe->setCallback(look, &seen);
    root->addChild(probe);
    SoCallbackAction callback;
    callback.apply(root);
    EXPECT_EQ(seen.visits, 1);
    EXPECT_EQ(seen.settings, nullptr);
    SoGetBoundingBoxAction box(SbViewportRegion(16, 16));
    root->insertChild(new SoLineSettingsVz, 0);
    box.apply(root);
    EXPECT_EQ(seen.settings, nullptr);
    root->unref();
}
