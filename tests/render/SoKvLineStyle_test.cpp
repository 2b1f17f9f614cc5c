// The node without fields: a scene file naming it reads and draws and measures as without it.
#include "RenderHarness.h"
#include "ShapeProbe.h"

#include "render/SoKvLineStyle.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <string>

TEST(SoKvLineStyleRender, ReadsFromAFileAndChangesNothing)
{
    // The %s placeholder marks where the node under test goes: the second child, right after the
    // camera.
    const std::string scene = "#Inventor V2.1 ascii\n"
                              "Separator {\n"
                              " OrthographicCamera { position 0 0 5 height 4 nearDistance 1 farDistance 10 }\n"
                              " %s\n"
                              " Material { diffuseColor 1 0.5 0 }\n"
                              " DirectionalLight { }\n"
                              " Cube { width 1.5 }\n"
                              " Translation { translation 1 1 0 }\n"
                              " Sphere { radius 0.5 }\n"
                              "}\n";
    // Replaces the first "%s" by the given text; an empty text gives the scene without the node.
    auto with = [&](const std::string& node) {
        std::string text = scene;
        text.replace(text.find("%s"), 2, node);
        return text;
    };
    SoSeparator* plain = readScene(with(""));
    SoSeparator* styled = readScene(with("SoKvLineStyle {}"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(styled, nullptr);
    // Reading the node adds exactly one child and nothing else.
    ASSERT_EQ(styled->getNumChildren(), plain->getNumChildren() + 1);
    // Index 1 is the slot right after the camera, where the placeholder stood.
    EXPECT_EQ(styled->getChild(1)->getTypeId(), SoKvLineStyle::getClassTypeId());

    const RenderResult a = renderScene(plain, 96, 96);
    const RenderResult b = renderScene(styled, 96, 96);
    // The plain picture has over 1000 non-black pixels, so the equal buffers below compare a real
    // picture.
    EXPECT_GT(a.countDiffering(SbColor(0, 0, 0)), 1000);
    // Colour and depth must match exactly, so the node changes no state the render uses.
    EXPECT_EQ(a.rgb, b.rgb);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(boundingBox(plain).getMin(), boundingBox(styled).getMin());
    EXPECT_EQ(boundingBox(plain).getMax(), boundingBox(styled).getMax());
    EXPECT_EQ(callbackTriangles(plain), callbackTriangles(styled));
    plain->unref();
    styled->unref();
}

TEST(SoKvLineStyle, HasNoFields)
{
    SoKvLineStyle* node = new SoKvLineStyle;
    node->ref();
    SoFieldList fields;
    // getFields returns the number of fields it added, and the node has none.
    EXPECT_EQ(node->getFields(fields), 0);
    node->unref();
    // A field it does not have is a read error.
    SoInput in;
    const char text[] = "SoKvLineStyle { width 2 }";
    // The -1 leaves the terminating NUL out of the buffer length.
    in.setBuffer(text, sizeof(text) - 1);
    // readAll gives null when the text cannot be read, here because of the unknown field.
    EXPECT_EQ(SoDB::readAll(&in), nullptr);
}
