// What makes an image modifier recompute: the priority-0 sensors on input (and on the selector's
// A and B and the ditherer's matrix) print their line at once, also while a file is read, and
// mark the node dirty; the other fields change nothing until a sensed field changes.  The base
// node itself does nothing when rendered.
#include "CaptureStdout.h"
#include "RenderHarness.h"
#include "TestImage.h"

#include "render/SoImageDitherer.h"
#include "render/SoImageFilterer.h"
#include "render/SoImageIncrementalTexturer.h"
#include "render/SoImageModifier.h"
#include "render/SoImageSelector.h"

#include <Inventor/SbName.h>
#include <Inventor/SoType.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/fields/SoField.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The line printed by the input sensor whenever a sensed field changes.
const char* const sensorLine = "modifier: input changed CB!\n";

// The node is created from its registered type name and referenced here; the caller must unref it.
SoImageModifier* create(const char* typeName)
{
    SoType type = SoType::fromName(SbName(typeName));
    EXPECT_FALSE(type.isBad()) << typeName;
    SoImageModifier* node = static_cast<SoImageModifier*>(type.createInstance());
    node->ref();
    return node;
}

// The first node of the given type in root.
template <class Node>
Node* find(SoNode* root)
{
    SoSearchAction search;
    search.setType(Node::getClassTypeId());
    search.apply(root);
    // When the search finds no node of that type, the result is nullptr.
    return search.getPath() ? static_cast<Node*>(search.getPath()->getTail()) : nullptr;
}

TEST(SoImageModifier, OnlyTheSourceImagesCallTheSensorAndEachChangeAtOnce)
{
    const struct {
        const char* type;
        const char* field;
        const char* value;
        bool sensed;
    } cases[] = {
        {"SoImageModifier", "input", "1 1 3 0x102030", true},
        {"SoImageModifier", "output", "1 1 3 0x102030", false},
        {"SoImageSelector", "input", "1 1 3 0x102030", true},
        {"SoImageSelector", "A", "1 1 3 0x102030", true},
        {"SoImageSelector", "B", "1 1 3 0x102030", true},
        {"SoImageSelector", "threshold", "7", false},
        {"SoImageFilterer", "input", "1 1 3 0x102030", true},
        {"SoImageFilterer", "filterMethod", "DARKEN", false},
        {"SoImageDitherer", "input", "1 1 3 0x102030", true},
        {"SoImageDitherer", "ditherMatrix", "1 1 1 0x80", true},
        {"SoImageDitherer", "ditherMethod", "DITHER_MATRIX", false},
        {"SoImageIncrementalTexturer", "input", "1 1 3 0x102030", true},
        {"SoImageIncrementalTexturer", "image0", "1 1 3 0x102030", false},
        {"SoImageIncrementalTexturer", "image9", "1 1 3 0x102030", false},
        {"SoImageIncrementalTexturer", "refImage", "1 1 3 0x102030", false},
    };
    for (const auto& c : cases) {
        SoImageModifier* node = create(c.type);
        // Every modifier type starts dirty at 1.
        EXPECT_EQ(node->dirty, 1) << c.type << " is dirty from construction";
        // Dirty is cleared so that the check after the set shows whether that set marked the node
        // dirty.
        node->dirty = 0;
        SoField* field = node->getField(SbName(c.field));
        ASSERT_NE(field, nullptr) << c.type << "." << c.field;
        CaptureStdout capture;
        ASSERT_TRUE(field->set(c.value)) << c.type << "." << c.field;
        // Nothing processes the sensor queue here: a sensed change fires during the set.
        EXPECT_EQ(capture.stop(), c.sensed ? sensorLine : "") << c.type << "." << c.field;
        EXPECT_EQ(node->dirty, c.sensed ? 1 : 0) << c.type << "." << c.field;
        node->unref();
    }
}

// Only the selector's input and A are sensed fields. The ditherer's ditherMethod, the selector's
// threshold and the texturer's image0 are read into the scene without printing anything.
TEST(SoImageModifier, ReadingAFilePrintsTheLineForEverySensedFieldItSets)
{
    CaptureStdout capture;
    SoSeparator* root = readScene("#Inventor V2.1 ascii\n"
                                  "SoImageSelector { input 1 1 3 0xff0000 A 1 1 3 0x00ff00"
                                  " threshold 3 }\n"
                                  "SoImageDitherer { ditherMethod DITHER_MATRIX }\n"
                                  "SoImageIncrementalTexturer { image0 1 1 3 0x000000 }\n");
    EXPECT_EQ(capture.stop(), std::string(sensorLine) + sensorLine);
    ASSERT_NE(root, nullptr);
    SoImageDitherer* ditherer = find<SoImageDitherer>(root);
    ASSERT_NE(ditherer, nullptr);
    EXPECT_EQ(ditherer->ditherMethod.getValue(), SoImageDitherer::DITHER_MATRIX);
    EXPECT_EQ(find<SoImageSelector>(root)->threshold.getValue(), 3);
    root->unref();
}

// A node rendered once (so it is clean), one field changed, the node rendered again.
struct Change {
    const char* type;
    const char* field;
    const char* value;
    const char* secondRender; // the console lines of the render after the change
    bool recomputes;          // whether that render computes a new output
};

// Gtest calls this to name each parameter in test names and failure messages, instead of dumping
// its bytes.
void PrintTo(const Change& c, std::ostream* out)
{
    *out << c.type << "." << c.field;
}

class SoImageModifierRender : public ::testing::TestWithParam<Change> {};

TEST_P(SoImageModifierRender, RecomputesOnlyAfterASensedChange)
{
    const Change& c = GetParam();
    const std::string input = "input 2 1 3 0x808080 0xffffff";
    // The selector also needs A and B, and the ditherer needs a matrix with DITHER_MATRIX, so that
    // the first render produces a non-empty output to compare against.
    const std::string fields =
        std::string(c.type) == "SoImageSelector"
            ? input + " A 2 1 3 0xff0000 0xff0000 B 2 1 3 0x0000ff 0x0000ff"
        : std::string(c.type) == "SoImageDitherer"
            ? input + " ditherMatrix 1 1 1 0x40 ditherMethod DITHER_MATRIX"
            : input;
    SoSeparator* root =
        readScene(std::string("#Inventor V2.1 ascii\n") + c.type + " { " + fields + " }\n");
    ASSERT_NE(root, nullptr);
    SoImageModifier* node = find<SoImageModifier>(root);
    ASSERT_NE(node, nullptr);
    // The first render computes the output and clears dirty.
    renderCapturing(root);
    EXPECT_EQ(node->dirty, 0);
    const TestImage before = TestImage::of(node->output);
    ASSERT_GT(before.width, 0);

    // The capture swallows the sensor line that a set of a sensed field prints.
    CaptureStdout capture;
    ASSERT_TRUE(node->getField(SbName(c.field))->set(c.value));
    capture.stop();
    EXPECT_EQ(renderCapturing(root), c.secondRender) << c.type << "." << c.field;
    // An unsensed change leaves the output as it was; a sensed change must produce a different
    // output.
    if (!c.recomputes)
        EXPECT_EQ(TestImage::of(node->output), before) << c.type << "." << c.field;
    else
        EXPECT_NE(TestImage::of(node->output), before) << c.type << "." << c.field;
    root->unref();
}

// SecondRender is the console output of the render that follows the change. The selector prints
// its combining line and the matrix ditherer prints two lines, while the filterer recomputes
// without printing. Threshold, filterMethod and ditherMethod print nothing and change nothing.
INSTANTIATE_TEST_SUITE_P(
    Fields, SoImageModifierRender,
    ::testing::Values(
        Change{"SoImageSelector", "threshold", "0", "", false},
        Change{"SoImageSelector", "A", "2 1 3 0x00ff00 0x00ff00", "combining image!!!\n", true},
        Change{"SoImageSelector", "B", "2 1 3 0x00ff00 0x00ff00", "combining image!!!\n", true},
        Change{"SoImageSelector", "input", "2 1 3 0x000000 0x000000", "combining image!!!\n",
               true},
        Change{"SoImageFilterer", "filterMethod", "DARKEN", "", false},
        Change{"SoImageFilterer", "input", "2 1 3 0x000000 0x000000", "", true},
        Change{"SoImageDitherer", "ditherMethod", "RANDOM", "", false},
        Change{"SoImageDitherer", "ditherMatrix", "1 1 1 0xff",
               "matrix dithering image!!!\ndither (2,1,3)...set output to 2,1\n", true}));

TEST(SoImageModifierRenderBase, TheBaseNodeDoesNothing)
{
    SoSeparator* root = readScene("#Inventor V2.1 ascii\nSoImageModifier { input 1 1 3 0xff0000 }\n");
    ASSERT_NE(root, nullptr);
    // Rendering the base node twice prints nothing and leaves output empty. Dirty stays 1, because
    // reading input set it and the base render never clears it.
    EXPECT_EQ(renderCapturing(root, 2), "");
    const TestImage output = TestImage::of(find<SoImageModifier>(root)->output);
    EXPECT_EQ(output.width, 0);
    EXPECT_EQ(find<SoImageModifier>(root)->dirty, 1);
    root->unref();
}

} // namespace
