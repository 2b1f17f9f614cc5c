// The image nodes as a scene file joins them: a reader's image connected to a filterer's input,
// the filterer's output to a paster's image.  One frame reads the picture, darkens it and pastes
// it over the whole view; the next frames read the same picture and change nothing, so the scene
// is not notified again (a viewer would not redraw for ever).
#include "CaptureStdout.h"
#include "RenderHarness.h"
#include "TestImage.h"

#include "render/SoImageReader.h"

#include <Inventor/SbName.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/sensors/SoNodeSensor.h>

#include <gtest/gtest.h>

namespace {

const char* const chain = R"(#Inventor V2.1 ascii
Separator {
    OrthographicCamera { position 0 0 10 height 4 }
    DirectionalLight {}
    Material { diffuseColor 0.9 0.3 0.1 }
    Cube {}
    DEF reader SoImageReader {}
    DEF filterer SoImageFilterer { filterMethod DARKEN input 0 0 0 = USE reader.image }
    SoImagePaster { image 0 0 0 = USE filterer.output }
}
)";

TEST(ImageNodeChainRender, ReadsDarkensAndPastesTheFrame)
{
    CaptureStdout quiet;
    SoSeparator* root = readScene(chain);
    quiet.stop();
    ASSERT_NE(root, nullptr);
    SoImageReader* reader = static_cast<SoImageReader*>(SoNode::getByName(SbName("reader")));
    ASSERT_NE(reader, nullptr);

    RenderView view(64, 48, SbColor(0.2f, 0.4f, 0.6f));
    ASSERT_TRUE(view.valid());
    CaptureStdout capture;
    const RenderResult frame = view.render(root);
    const std::string lines = capture.stop();
    // The connection passes the new image on while the reader sets it, before its "ok!".
    EXPECT_EQ(lines, "reading buffer (0,0,64,48)...modifier: input changed CB!\nok!\n"
                     "darkening image!!!\npaster (64,48,3)...");

    // What the reader saw, halved, covers the view.
    const TestImage seen = TestImage::of(reader->image);
    ASSERT_EQ(seen.width, 64);
    ASSERT_EQ(seen.height, 48);
    int wrong = 0, cube = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::vector<int> p = seen.pixel(x, y);
            cube += p[0] > p[2];
            for (int c = 0; c < 3; ++c)
                wrong += frame.channel(x, y, c) != p[c] / 2;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(cube, 300) << "the reader saw the cube";

    // The same picture again: nothing is set, nothing notified.
    int notifications = 0;
    SoNodeSensor sensor([](void* count, SoSensor*) { ++*static_cast<int*>(count); },
                        &notifications);
    sensor.setPriority(0);
    sensor.attach(root);
    CaptureStdout again;
    const RenderResult next = view.render(root, 2);
    EXPECT_EQ(again.stop(), "reading buffer (0,0,64,48)...ok!\npaster (64,48,3)..."
                            "reading buffer (0,0,64,48)...ok!\npaster (64,48,3)...");
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(next.rgb, frame.rgb);
    root->unref();
}

} // namespace
