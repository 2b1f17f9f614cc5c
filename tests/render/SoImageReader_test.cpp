// The image reader: the viewport read into its field with the width rounded down to a multiple
// of 4, byte for byte as glReadPixels gives it; an unchanged picture sets nothing (no redraw for
// ever); a field of the right size but another component count is replaced; a failed growth of
// the shared buffer keeps the old buffer and the field; a GL error left by an earlier node does
// not stop the read, while the read's own failure keeps the field.  And the buffer itself.
// The pack buffer of the failing read comes from GL 1.5.
#define GL_GLEXT_PROTOTYPES
#include "CaptureStdout.h"
#include "RenderHarness.h"
#include "TestImage.h"

#include "render/ImageReadBuffer.h"
#include "render/SoImageReader.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTranslation.h>
#include <Inventor/sensors/SoNodeSensor.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A camera, a light, a lit red cube and a reader after them.
struct ReaderScene {
    ReaderScene()
    {
        root = new SoSeparator;
        root->ref();
        SoOrthographicCamera* camera = new SoOrthographicCamera;
        camera->position.setValue(0, 0, 10);
        camera->height = 4;
        root->addChild(camera);
        root->addChild(new SoDirectionalLight);
        SoMaterial* material = new SoMaterial;
        material->diffuseColor.setValue(0.9f, 0.1f, 0.1f);
        root->addChild(material);
        move = new SoTranslation;
        root->addChild(move);
        root->addChild(new SoCube);
        reader = new SoImageReader;
        root->addChild(reader);
    }
    ~ReaderScene() { root->unref(); }

    SoSeparator* root;
    SoTranslation* move;
    SoImageReader* reader;
};

// The first `columns` columns of a frame as an image.
TestImage leftColumns(const RenderResult& frame, int columns)
{
    TestImage image = TestImage::grey(columns, frame.height, 0);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < columns; ++x)
            image.setPixel(x, y, {frame.channel(x, y, 0), frame.channel(x, y, 1),
                                  frame.channel(x, y, 2)});
    return image;
}

TEST(SoImageReaderRender, ReadsTheViewportRoundedToAMultipleOfFour)
{
    ReaderScene scene;
    RenderView view(803, 100, SbColor(0.2f, 0.4f, 0.6f));
    ASSERT_TRUE(view.valid());
    CaptureStdout capture;
    const RenderResult frame = view.render(scene.root);
    EXPECT_EQ(capture.stop(), "reading buffer (0,0,800,100)...ok!\n");
    const TestImage image = TestImage::of(scene.reader->image);
    ASSERT_EQ(image.width, 800);
    ASSERT_EQ(image.height, 100);
    ASSERT_EQ(image.components, 3);
    EXPECT_EQ(image, leftColumns(frame, 800));
    // The frame shows both the cube and the background.
    EXPECT_GT(frame.countDiffering(SbColor(0.2f, 0.4f, 0.6f), 0.05f), 1000);
    EXPECT_GT(frame.width * frame.height - frame.countDiffering(SbColor(0.2f, 0.4f, 0.6f), 0.05f),
              1000);
}

TEST(SoImageReaderRender, AnUnchangedPictureNotifiesNobody)
{
    ReaderScene scene;
    RenderView view(64, 48);
    ASSERT_TRUE(view.valid());
    int notifications = 0;
    SoNodeSensor sensor([](void* count, SoSensor*) { ++*static_cast<int*>(count); },
                        &notifications);
    sensor.setPriority(0);
    sensor.attach(scene.root);

    CaptureStdout capture;
    view.render(scene.root);
    const int afterFirst = notifications;
    EXPECT_GE(afterFirst, 1) << "the first read sets the image";
    view.render(scene.root, 3);
    EXPECT_EQ(notifications, afterFirst) << "unchanged pixels must not notify the scene";

    // A changed picture is read again.
    const TestImage before = TestImage::of(scene.reader->image);
    scene.move->translation.setValue(1, 0, 0);
    const RenderResult frame = view.render(scene.root);
    capture.stop();
    EXPECT_NE(TestImage::of(scene.reader->image), before);
    EXPECT_EQ(TestImage::of(scene.reader->image), leftColumns(frame, 64));
}

TEST(SoImageReaderRender, ReplacesAFieldOfTheSizeButNotThreeComponents)
{
    ReaderScene scene;
    TestImage::filled(64, 48, {7}).storeInto(scene.reader->image);
    RenderView view(64, 48);
    ASSERT_TRUE(view.valid());
    CaptureStdout capture;
    const RenderResult frame = view.render(scene.root);
    EXPECT_EQ(capture.stop(), "reading buffer (0,0,64,48)...ok!\n");
    EXPECT_EQ(TestImage::of(scene.reader->image), leftColumns(frame, 64));
}

// A callback node that runs `draw` in GL render traversals.
SoCallback* glCallback(void (*draw)())
{
    SoCallback* node = new SoCallback;
    node->setCallback(
        [](void* function, SoAction* action) {
            if (action->isOfType(SoGLRenderAction::getClassTypeId()))
                reinterpret_cast<void (*)()>(function)();
        },
        reinterpret_cast<void*>(draw));
    return node;
}

TEST(SoImageReaderRender, AnErrorLeftByAnEarlierNodeIsNotTheReadsOwn)
{
    // An earlier node leaves GL_INVALID_ENUM pending at every frame.
    ReaderScene scene;
    scene.root->insertChild(glCallback([] { glEnable(0x7FFF); }),
                            scene.root->findChild(scene.reader));
    RenderView view(64, 64);
    ASSERT_TRUE(view.valid());
    for (float shift : {0.0f, 1.0f, -1.0f}) {
        SCOPED_TRACE(shift);
        scene.move->translation.setValue(shift, 0, 0);
        CaptureStdout capture;
        const RenderResult frame = view.render(scene.root);
        EXPECT_EQ(capture.stop(), "reading buffer (0,0,64,64)...ok!\n");
        // Every frame's picture, the cube where it now stands.
        EXPECT_EQ(TestImage::of(scene.reader->image), leftColumns(frame, 64));
        EXPECT_GT(frame.countDiffering(SbColor(0, 0, 0)), 200);
    }
}

// A pixel pack buffer of a few bytes, bound around the reader: the read's pixels do not fit it.
GLuint packBuffer = 0;
void bindSmallPackBuffer()
{
    glGenBuffers(1, &packBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, 16, nullptr, GL_STREAM_READ);
}
void unbindPackBuffer()
{
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glDeleteBuffers(1, &packBuffer);
    packBuffer = 0;
}

TEST(SoImageReaderRender, AFailedReadSaysGlErrorAndKeepsTheField)
{
    ReaderScene scene;
    RenderView view(64, 64);
    ASSERT_TRUE(view.valid());
    CaptureStdout first;
    const RenderResult frame = view.render(scene.root);
    EXPECT_EQ(first.stop(), "reading buffer (0,0,64,64)...ok!\n");
    const TestImage read = TestImage::of(scene.reader->image);
    EXPECT_EQ(read, leftColumns(frame, 64));

    // The read itself fails: its error is reported and the image stays the last one read.
    const int at = scene.root->findChild(scene.reader);
    scene.root->insertChild(glCallback(bindSmallPackBuffer), at);
    scene.root->insertChild(glCallback(unbindPackBuffer), at + 2);
    scene.move->translation.setValue(1, 0, 0);
    CaptureStdout failing;
    view.render(scene.root);
    EXPECT_EQ(failing.stop(), "reading buffer (0,0,64,64)...glError!\n");
    EXPECT_EQ(TestImage::of(scene.reader->image), read);

    // Without it the next frame is read again.
    scene.root->removeChild(at + 2);
    scene.root->removeChild(at);
    CaptureStdout again;
    const RenderResult moved = view.render(scene.root);
    EXPECT_EQ(again.stop(), "reading buffer (0,0,64,64)...ok!\n");
    EXPECT_EQ(TestImage::of(scene.reader->image), leftColumns(moved, 64));
    EXPECT_NE(TestImage::of(scene.reader->image), read);
}

void* failingReallocate(void*, std::size_t)
{
    return nullptr;
}

TEST(SoImageReaderRender, AFailedGrowthKeepsTheBufferAndTheField)
{
    // The view needs more bytes than the shared buffer holds after the other tests.
    ImageReadBuffer& buffer = SoImageReader::sharedBuffer();
    const int width = 1200, height = 1000;
    ASSERT_LT(buffer.capacity(), std::size_t(width) * height * 3);
    const std::size_t capacity = buffer.capacity();
    const unsigned char* data = buffer.data();

    ReaderScene scene;
    const TestImage before = TestImage::grey(2, 2, 77);
    before.storeInto(scene.reader->image);
    RenderView view(width, height);
    ASSERT_TRUE(view.valid());
    buffer.setReallocate(failingReallocate);
    CaptureStdout capture;
    view.render(scene.root);
    const std::string lines = capture.stop();
    buffer.setReallocate(nullptr);
    EXPECT_EQ(lines, "reading buffer (0,0,1200,1000)...WARNING! ReadImage buffer failed to alloc "
                     "properly!\n");
    EXPECT_EQ(buffer.capacity(), capacity);
    EXPECT_EQ(buffer.data(), data);
    EXPECT_EQ(TestImage::of(scene.reader->image), before);

    // With memory again the next frame is read.
    CaptureStdout again;
    const RenderResult frame = view.render(scene.root);
    EXPECT_EQ(again.stop(), "reading buffer (0,0,1200,1000)...ok!\n");
    EXPECT_EQ(TestImage::of(scene.reader->image), leftColumns(frame, width));
}

TEST(ImageReadBuffer, GrowsOnlyWhenTooSmall)
{
    static int calls = 0;
    calls = 0;
    ImageReadBuffer buffer([](void* old, std::size_t bytes) {
        ++calls;
        return std::realloc(old, bytes);
    });
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_EQ(buffer.data(), nullptr);
    ASSERT_TRUE(buffer.reserve(300));
    EXPECT_EQ(buffer.capacity(), 300u);
    ASSERT_NE(buffer.data(), nullptr);
    buffer.data()[299] = 1;
    ASSERT_TRUE(buffer.reserve(300));
    ASSERT_TRUE(buffer.reserve(12));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(buffer.capacity(), 300u);
    ASSERT_TRUE(buffer.reserve(301));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(buffer.capacity(), 301u);

    // A failed growth keeps the storage and the capacity.
    unsigned char* data = buffer.data();
    buffer.setReallocate(failingReallocate);
    EXPECT_FALSE(buffer.reserve(1000));
    EXPECT_EQ(buffer.data(), data);
    EXPECT_EQ(buffer.capacity(), 301u);
    EXPECT_TRUE(buffer.reserve(301));
}

} // namespace
