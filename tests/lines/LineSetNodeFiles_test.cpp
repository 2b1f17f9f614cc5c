// The parameterization, texture-coordinate, eraser and manager nodes in scene files: created by
// name, their fields in order after modifyMethod, their defaults written back as nothing but
// the field list, values read by name, and the "ThickenMethod" names of the texture-coordinate
// generator and the thickener each read by their own node from one file.
#include "RenderHarness.h"

#include "lines/SoLineEraser.h"
#include "lines/SoLineManager.h"
#include "lines/SoLineParameterization.h"
#include "lines/SoLineTextureCoordinateGenerator.h"
#include "lines/SoLineThickener.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoOutput.h>
#include <Inventor/actions/SoWriteAction.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Field names in the order the node's field data declares them; the test compares this order with
// the expected list.
Names fieldNames(SoNode* node)
{
    Names names;
    const SoFieldData* fields = node->getFieldData();
    for (int i = 0; i < fields->getNumFields(); ++i)
        names.push_back(fields->getFieldName(i).getString());
    return names;
}

// Writes the node with SoWriteAction into a memory buffer that starts at 1024 bytes and may grow
// through realloc; getBuffer hands back the final block, which is copied into the string and then
// freed.
std::string written(SoNode* node)
{
    SoOutput out;
    out.setBuffer(std::malloc(1024), 1024, std::realloc);
    SoWriteAction write(&out);
    write.apply(node);
    void* buffer = nullptr;
    size_t size = 0;
    out.getBuffer(buffer, size);
    const std::string text(static_cast<const char*>(buffer), size);
    std::free(buffer);
    return text;
}

// Reads a scene quietly; null when it does not parse.
SoSeparator* tryRead(const std::string& text)
{
    // The current read-error handler and its data are saved, so the silent handler can be swapped
    // back out after reading and later reads report errors as before.
    SoErrorCB* handler = SoReadError::getHandlerCallback();
    void* data = SoReadError::getHandlerData();
    SoReadError::setHandlerCallback([](const SoError*, void*) {}, nullptr);
    SoInput in;
    in.setBuffer(text.c_str(), text.size());
    SoSeparator* root = SoDB::readAll(&in);
    SoReadError::setHandlerCallback(handler, data);
    // A parsed root is referenced here, so the caller holds one reference and must unref it.
    if (root)
        root->ref();
    return root;
}

} // namespace

TEST(LineSetNodeFiles, CreatedByNameWithTheirFieldsInOrderAndDefaultsWrittenBack)
{
    struct Case {
        const char* name;
        Names fields;
        const char* fieldList; // what a default node writes
    };
    // Each case gives a node class, its field names in declaration order, and the field list that
    // a default instance writes in its header.
    const Case cases[] = {
        {"SoLineParameterization", {"modifyMethod"}, "fields [ SFEnum modifyMethod ]"},
        {"SoLineTextureCoordinateGenerator",
         {"modifyMethod", "textureMethod"},
         "fields [ SFEnum modifyMethod, SFEnum textureMethod ]"},
        {"SoLineEraser",
         {"modifyMethod", "active"},
         "fields [ SFEnum modifyMethod, SFBool active ]"},
        {"SoLineManager",
         {"coordinates", "coordinateIndices", "normals"},
         "fields [ MFVec3f coordinates, MFInt32 coordinateIndices, MFVec3f normals ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The node is created by its class name from a complete file with the header, so this also
        // checks that the class is registered for reading.
        SoSeparator* root = readScene(std::string("#Inventor V2.1 ascii\nSeparator { ") + c.name +
                                      " { } }\n");
        ASSERT_TRUE(root);
        SoNode* node = root->getChild(0);
        EXPECT_STREQ(node->getTypeId().getName().getString(), c.name);
        // The parent check requires each class to derive from SoNode directly.
        EXPECT_EQ(node->getTypeId().getParent(), SoNode::getClassTypeId());
        EXPECT_EQ(fieldNames(node), c.fields);
        // Nothing but the field list: every field is at its default.
        EXPECT_EQ(written(node), std::string("#Inventor V2.1 ascii\n\n\n") + c.name + " {\n  " +
                                     c.fieldList + "\n\n}\n");
        root->unref();
    }

    // The defaults themselves.
    SoLineTextureCoordinateGenerator* texture = new SoLineTextureCoordinateGenerator;
    SoLineEraser* eraser = new SoLineEraser;
    SoLineManager* manager = new SoLineManager;
    SoLineParameterization* parameterization = new SoLineParameterization;
    // Each node is referenced once, so the matching unref loop at the end deletes it; the casts
    // give the initializer list a single element type.
    for (SoNode* node : {static_cast<SoNode*>(texture), static_cast<SoNode*>(eraser),
                         static_cast<SoNode*>(manager), static_cast<SoNode*>(parameterization)})
        node->ref();
    EXPECT_EQ(parameterization->modifyMethod.getValue(), SoLineModifier::PIXEL_BASED);
    EXPECT_EQ(texture->modifyMethod.getValue(), SoLineModifier::PIXEL_BASED);
    EXPECT_EQ(texture->textureMethod.getValue(), SoLineTextureCoordinateGenerator::LINE_LENGTH);
    EXPECT_EQ(eraser->modifyMethod.getValue(), SoLineModifier::PIXEL_BASED);
    EXPECT_TRUE(eraser->active.getValue());
    // An SoLineManager starts with empty coordinate, index and normal arrays.
    EXPECT_EQ(manager->coordinates.getNum(), 0);
    EXPECT_EQ(manager->coordinateIndices.getNum(), 0);
    EXPECT_EQ(manager->normals.getNum(), 0);
    for (SoNode* node : {static_cast<SoNode*>(texture), static_cast<SoNode*>(eraser),
                         static_cast<SoNode*>(manager), static_cast<SoNode*>(parameterization)})
        node->unref();
}

TEST(LineSetNodeFiles, ValuesReadByNameAndWrittenBack)
{
    // One file sets a non-default value in every node; enumerations are given by name, and the
    // index list 0, 1, -1 holds three entries.
    const std::string text =
        "#Inventor V2.1 ascii\nSeparator { "
        "SoLineParameterization { modifyMethod SCREEN_BASED } "
        "SoLineTextureCoordinateGenerator { modifyMethod OBJECT_BASED textureMethod PER_SEGMENT } "
        "SoLineEraser { active FALSE } "
        "SoLineManager { coordinates [ 0 0 0, 1 2 3 ] coordinateIndices [ 0, 1, -1 ] "
        "normals [ 0 0 1, 0 1 0 ] } }\n";
    SoSeparator* root = readScene(text);
    ASSERT_TRUE(root);
    // Children keep the order they have in the file, so these casts by position match the node
    // types in the text.
    auto* parameterization = static_cast<SoLineParameterization*>(root->getChild(0));
    auto* texture = static_cast<SoLineTextureCoordinateGenerator*>(root->getChild(1));
    auto* eraser = static_cast<SoLineEraser*>(root->getChild(2));
    auto* manager = static_cast<SoLineManager*>(root->getChild(3));
    EXPECT_EQ(parameterization->modifyMethod.getValue(), SoLineModifier::SCREEN_BASED);
    EXPECT_EQ(texture->modifyMethod.getValue(), SoLineModifier::OBJECT_BASED);
    EXPECT_EQ(texture->textureMethod.getValue(), SoLineTextureCoordinateGenerator::PER_SEGMENT);
    EXPECT_FALSE(eraser->active.getValue());
    ASSERT_EQ(manager->coordinates.getNum(), 2);
    EXPECT_EQ(manager->coordinates[1], SbVec3f(1, 2, 3));
    EXPECT_EQ(manager->coordinateIndices.getNum(), 3);
    EXPECT_EQ(manager->normals[1], SbVec3f(0, 1, 0));

    // Written and read again, the values are the same.
    SoSeparator* again = readScene(written(root));
    ASSERT_TRUE(again);
    // Comparing the two written texts checks that a write, read and write again reaches the same
    // text, not only the same values.
    EXPECT_EQ(written(again), written(root));
    // PER_SEGMENT is checked once more after the round trip, because an enumeration written by
    // anything but its name would not read back as this value.
    EXPECT_EQ(static_cast<SoLineTextureCoordinateGenerator*>(again->getChild(1))
                  ->textureMethod.getValue(),
              SoLineTextureCoordinateGenerator::PER_SEGMENT);
    again->unref();
    root->unref();
}

// Both nodes' enumerations carry the name ThickenMethod; if one table served both, a thickener
// would take the generator's values or the other way round.
TEST(LineSetNodeFiles, EachThickenMethodTableBelongsToItsOwnNode)
{
    // Both nodes in one file, each with its own "ThickenMethod" names.
    SoSeparator* root = readScene(
        "#Inventor V2.1 ascii\nSeparator { SoLineThickener { thickenMethod DEPTH } "
        "SoLineTextureCoordinateGenerator { textureMethod TEXTURE_LENGTH } "
        "SoLineThickener { thickenMethod CONSTANT_TEXTURE_HEIGHT } }\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(static_cast<SoLineThickener*>(root->getChild(0))->thickenMethod.getValue(),
              SoLineThickener::DEPTH);
    EXPECT_EQ(static_cast<SoLineTextureCoordinateGenerator*>(root->getChild(1))
                  ->textureMethod.getValue(),
              SoLineTextureCoordinateGenerator::TEXTURE_LENGTH);
    EXPECT_EQ(static_cast<SoLineThickener*>(root->getChild(2))->thickenMethod.getValue(),
              SoLineThickener::CONSTANT_TEXTURE_HEIGHT);
    root->unref();

    // Each rejects the other's names.
    for (const char* wrong : {"SoLineThickener { thickenMethod PER_SEGMENT }",
                              "SoLineThickener { thickenMethod LINE_LENGTH }",
                              "SoLineTextureCoordinateGenerator { textureMethod DEPTH }",
                              "SoLineTextureCoordinateGenerator { textureMethod CONSTANT }"}) {
        // Each of these names lies outside the table of the node it is given to, so the text must
        // fail to parse and tryRead must return null.
        SCOPED_TRACE(wrong);
        SoSeparator* bad =
            tryRead(std::string("#Inventor V2.1 ascii\nSeparator { ") + wrong + " }\n");
        EXPECT_EQ(bad, nullptr);
        // Only an unexpected successful parse is released, so a failing case does not leave the
        // scene referenced.
        if (bad)
            bad->unref();
    }

    // The texture-coordinate generator's table, by value.
    SoLineTextureCoordinateGenerator* node = new SoLineTextureCoordinateGenerator;
    node->ref();
    const char* names[] = {"LINE_LENGTH", "TEXTURE_LENGTH", "PER_SEGMENT"};
    // The generator's table has exactly three entries, and each value equals its position:
    // LINE_LENGTH, TEXTURE_LENGTH, PER_SEGMENT.
    ASSERT_EQ(node->textureMethod.getNumEnums(), 3);
    for (int i = 0; i < 3; ++i) {
        SbName name;
        // getEnum fills name with the i-th entry's name and returns that entry's value, so both
        // are checked for position i.
        EXPECT_EQ(node->textureMethod.getEnum(i, name), i);
        EXPECT_STREQ(name.getString(), names[i]);
    }
    node->unref();
}
