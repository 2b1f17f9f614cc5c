// The Bezier fit, orientation, perturbator and subdivider as scene files see them: created by
// name, fields in order with their defaults, written and read back with their enumeration names.
#include "CaptureStdout.h"
#include "LineSetSource.h"
#include "RenderHarness.h"

#include "lines/SoLineBezifier.h"
#include "lines/SoLineCoordinateOrientation.h"
#include "lines/SoLinePerturbator.h"
#include "lines/SoLineSubdivider.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoOutput.h>
#include <Inventor/actions/SoWriteAction.h>
#include <Inventor/lists/SoFieldList.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoPointSet.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Field names through getFields and getFieldName, in the order the node reports its fields.
std::vector<std::string> fieldNames(SoNode* node)
{
    SoFieldList fields;
    node->getFields(fields);
    std::vector<std::string> names;
    for (int i = 0; i < fields.getLength(); ++i) {
        SbName name;
        node->getFieldName(fields[i], name);
        names.push_back(name.getString());
    }
    return names;
}

// Uses the same write-to-memory pattern as before: the 1024-byte start buffer may grow through
// realloc, and the final block is copied into the string and then freed.
std::string written(SoNode* node)
{
    SoOutput out;
    out.setBuffer(malloc(1024), 1024, realloc);
    SoWriteAction write(&out);
    write.apply(node);
    void* buffer = nullptr;
    size_t size = 0;
    out.getBuffer(buffer, size);
    std::string text(static_cast<const char*>(buffer), size);
    free(buffer);
    return text;
}

// The first node of a scene text, referenced; null when it does not read.
SoNode* readBack(const std::string& text)
{
    SoInput in;
    in.setBuffer(text.data(), text.size());
    // readAll wraps what it reads in a separator, and only a scene with exactly one top-level node
    // is accepted.
    SoSeparator* root = SoDB::readAll(&in);
    if (!root || root->getNumChildren() != 1)
        return nullptr;
    root->ref();
    SoNode* node = root->getChild(0);
    // The node gets its own reference before the root is released, so it survives the root's
    // deletion and the caller owns that reference.
    node->ref();
    root->unref();
    return node;
}

} // namespace

TEST(ReshapingModifiers, CreatedByNameWithTheirDefaultsWrittenBack)
{
    // Each case gives the class name, its field names in order, the fields declaration that a
    // written default carries, and non-default values in scene-file form.
    const struct {
        const char* name;
        std::vector<std::string> fields;
        std::string fieldsLine; // what a written file declares
        const char* changed;    // non-default values in scene-file form
    } cases[] = {
        {"SoLineBezifier",
         {"modifyMethod", "fitness", "segments"},
         "fields [ SFEnum modifyMethod, SFFloat fitness, SFInt32 segments ]",
         "modifyMethod OBJECT_BASED fitness 0.5 segments 3"},
        {"SoLineCoordinateOrientation",
         {"modifyMethod"},
         "fields [ SFEnum modifyMethod ]",
         "modifyMethod SCREEN_BASED"},
        {"SoLinePerturbator",
         {"modifyMethod", "fixedEndPoints", "numCycles", "amplitude", "perturbateMethod"},
         "fields [ SFEnum modifyMethod, SFBool fixedEndPoints, SFFloat numCycles, SFFloat "
         "amplitude, SFEnum perturbateMethod ]",
         "fixedEndPoints FALSE numCycles 40 amplitude 3 perturbateMethod SINUS"},
        {"SoLineSubdivider",
         {"modifyMethod", "subdivideLength", "numSubdivides", "subdivideMethod"},
         "fields [ SFEnum modifyMethod, SFFloat subdivideLength, SFInt32 numSubdivides, SFEnum "
         "subdivideMethod ]",
         "subdivideLength 2.5 numSubdivides 3 subdivideMethod RANDOM"},
    };
    for (const auto& c : cases) {
        const SoType type = SoType::fromName(c.name);
        // ASSERT_FALSE stops the test on an unknown name before createInstance could be called on
        // a bad type.
        ASSERT_FALSE(type.isBad()) << c.name;
        EXPECT_EQ(type.getParent(), SoNode::getClassTypeId()) << c.name;
        SoNode* node = static_cast<SoNode*>(type.createInstance());
        node->ref();
        EXPECT_EQ(fieldNames(node), c.fields) << c.name;
        // Defaults: nothing but the declaration is written, and it reads back as defaults.
        const std::string text = written(node);
        // A default node writes only its header and field declarations, so the class name and the
        // declaration line are searched for instead of matching the whole text.
        EXPECT_NE(text.find(std::string(c.name) + " {"), std::string::npos) << text;
        EXPECT_NE(text.find(c.fieldsLine), std::string::npos) << text;
        // Reading the written text back must give a node equal to the original in every field,
        // with each field still marked as default.
        SoNode* back = readBack(text);
        ASSERT_NE(back, nullptr) << text;
        EXPECT_TRUE(back->fieldsAreEqual(node)) << c.name;
        SoFieldList fields;
        back->getFields(fields);
        for (int i = 0; i < fields.getLength(); ++i)
            EXPECT_TRUE(fields[i]->isDefault()) << c.name << " " << c.fields[size_t(i)];
        back->unref();
        // Other values, enumerations by name, survive a write and a read.
        SoNode* changed =
            readBack(std::string("#Inventor V2.1 ascii\n") + c.name + " { " + c.changed + " }\n");
        ASSERT_NE(changed, nullptr) << c.name;
        // The changed node must differ from the defaults, or the round trip below would show
        // nothing about non-default values.
        EXPECT_FALSE(changed->fieldsAreEqual(node)) << c.name;
        // Written and read again, the changed node must keep every value, enumerations included,
        // which are written by name.
        SoNode* again = readBack(written(changed));
        ASSERT_NE(again, nullptr) << c.name;
        EXPECT_TRUE(again->fieldsAreEqual(changed)) << c.name;
        // All three references taken in this iteration are released: the re-read node, the changed
        // node and the created instance.
        again->unref();
        changed->unref();
        node->unref();
    }
    // The defaults by value.
    SoLineBezifier* bezifier = new SoLineBezifier;
    SoLinePerturbator* perturbator = new SoLinePerturbator;
    SoLineSubdivider* subdivider = new SoLineSubdivider;
    for (SoNode* n : std::vector<SoNode*>{bezifier, perturbator, subdivider})
        n->ref();
    EXPECT_EQ(bezifier->modifyMethod.getValue(), SoLineBezifier::PIXEL_BASED);
    EXPECT_FLOAT_EQ(bezifier->fitness.getValue(), 0.25f);
    EXPECT_EQ(bezifier->segments.getValue(), 8);
    EXPECT_TRUE(perturbator->fixedEndPoints.getValue());
    EXPECT_FLOAT_EQ(perturbator->numCycles.getValue(), 1.0f);
    EXPECT_FLOAT_EQ(perturbator->amplitude.getValue(), 1.0f);
    EXPECT_EQ(perturbator->perturbateMethod.getValue(), SoLinePerturbator::RANDOM);
    // The numeric values are checked apart from the names, so reordering an enumeration fails here
    // even though files, which store names, would still read.
    EXPECT_EQ(SoLinePerturbator::SINUS, 0);
    EXPECT_EQ(SoLinePerturbator::COSINUS, 1);
    EXPECT_FLOAT_EQ(subdivider->subdivideLength.getValue(), 5.0f);
    EXPECT_EQ(subdivider->numSubdivides.getValue(), 1);
    EXPECT_EQ(subdivider->subdivideMethod.getValue(), SoLineSubdivider::REGULAR);
    EXPECT_EQ(SoLineSubdivider::RANDOM, 1);
    for (SoNode* n : std::vector<SoNode*>{bezifier, perturbator, subdivider})
        n->unref();
}

TEST(ReshapingModifiersRender, CachedPicturesFollowTheCamera)
{
    // The four nodes inside a separator that Coin may cache, drawn as points by an ordinary
    // shape: a cached frame must show what a fresh render shows, also after a zoom (every node
    // measures in screen units, so its output changes with the camera).
    LineSetSnapshot input;
    // With invalidateCaches FALSE, the source leaves Coin free to cache the lines separator, which
    // is the case under test.
    input.invalidateCaches = false;
    // There are two polylines, a three-point arch and a two-point segment below it, in pixel units
    // of the 256-unit camera.
    input.coords = {{-100, -40, 0}, {0, 60, 0}, {100, -40, 0}, {-60, -80, 0}, {60, -80, 0}};
    input.indices = {0, 1, 2, -1, 3, 4, -1};
    // Builds the whole scene for one camera height; the subdivider, Bezier fit, orientation and
    // perturbator reshape the coordinates that the SoPointSet then draws as points.
    auto scene = [&](float height) {
        SoSeparator* root = new SoSeparator;
        root->ref();
        SoOrthographicCamera* camera = new SoOrthographicCamera;
        camera->position = SbVec3f(0, 0, 10);
        camera->height = height;
        camera->nearDistance = 1;
        camera->farDistance = 20;
        root->addChild(camera);
        SoSeparator* lines = new SoSeparator;
        lines->addChild(newLineSetSource(&input));
        SoLineSubdivider* subdivider = new SoLineSubdivider;
        subdivider->subdivideLength = 40;
        lines->addChild(subdivider);
        SoLineBezifier* bezifier = new SoLineBezifier;
        bezifier->segments = 30;
        lines->addChild(bezifier);
        lines->addChild(new SoLineCoordinateOrientation);
        SoLinePerturbator* perturbator = new SoLinePerturbator;
        perturbator->perturbateMethod = SoLinePerturbator::SINUS;
        perturbator->amplitude = 12;
        perturbator->numCycles = 90;
        lines->addChild(perturbator);
        SoDrawStyle* style = new SoDrawStyle;
        style->pointSize = 2;
        lines->addChild(style);
        lines->addChild(new SoPointSet);
        root->addChild(lines);
        return root;
    };
    const int size = 256;
    // Each fresh render builds a new scene and a new view, so no cache from an earlier frame can
    // take part.
    auto fresh = [&](float height) {
        SoSeparator* root = scene(height);
        RenderView view(size, size);
        const RenderResult picture = view.render(root);
        root->unref();
        return picture;
    };
    CaptureStdout quiet; // the Bezier fit prints its interval counts
    SoSeparator* root = scene(256);
    RenderView view(size, size);
    ASSERT_TRUE(view.valid());
    // The long-lived root is rendered through one view with the extra argument 5, which the fresh
    // render does not pass; the result must match the fresh picture pixel for pixel.
    const RenderResult wide = view.render(root, 5);
    const RenderResult wideFresh = fresh(256);
    // Requiring more than 40 non-black pixels rules out two equally empty pictures passing the
    // comparison.
    EXPECT_GT(wideFresh.countDiffering(SbColor(0, 0, 0)), 40);
    EXPECT_EQ(wide.rgb, wideFresh.rgb);
    // Halving the camera height makes one unit two pixels, so subdivideLength 40 now spans 80
    // pixels and the modifiers' output changes; a stale cache would keep the wide picture.
    static_cast<SoOrthographicCamera*>(root->getChild(0))->height = 128;
    const RenderResult close = view.render(root, 5);
    root->unref();
    const RenderResult closeFresh = fresh(128);
    EXPECT_EQ(close.rgb, closeFresh.rgb);
    // The close picture must also differ from the wide one; otherwise matching the fresh render
    // would not show that the cached result followed the zoom.
    EXPECT_NE(close.rgb, wide.rgb);
}
