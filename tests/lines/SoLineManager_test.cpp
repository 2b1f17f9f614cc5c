// The line manager: its line set replaces the incoming one, an unended list is ended in a copy
// (the field and the written scene stay as read, the message comes once per field value), bad
// indices are dropped, normals are published only one per line vertex, the replaced set's
// attributes go, too little leaves the incoming set, and a managed L exports as drawn.
#include "CaptureStdout.h"
#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "RenderHarness.h"
#include "TestFiles.h"

#include "lines/SoLineManager.h"
#include "lines/SoLineOutput.h"
#include "lines/SoLineThickener.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoOutput.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoWriteAction.h>
#include <Inventor/elements/SoNormalElement.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/sensors/SoNodeSensor.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Indices = std::vector<int32_t>;

SoOrthographicCamera* camera()
{
    SoOrthographicCamera* c = new SoOrthographicCamera;
    c->position.setValue(0, 0, 10);
    c->height = 100;
    c->nearDistance = 1;
    c->farDistance = 20;
    return c;
}

SoLineManager* manager(const std::vector<SbVec3f>& coords, const Indices& indices,
                       const std::vector<SbVec3f>& normals = {})
{
    SoLineManager* node = new SoLineManager;
    node->coordinates.setValues(0, int(coords.size()), coords.data());
    node->coordinateIndices.setValues(0, int(indices.size()), indices.data());
    node->normals.setValues(0, int(normals.size()), normals.data());
    return node;
}

const std::vector<SbVec3f> triangle = {SbVec3f(-20, -20, 0), SbVec3f(20, -20, 0),
                                       SbVec3f(20, 20, 0)};

// Records the normal count of the state at its place in render and callback traversals.
void countNormals(void* data, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()) &&
        !action->isOfType(SoCallbackAction::getClassTypeId()))
        return;
    *static_cast<int*>(data) = SoNormalElement::getInstance(action->getState())->getNum();
}

// Camera, an incoming line set, the nodes, a probe (and a normal counter); `frames` renders.
struct ManagerScene {
    explicit ManagerScene(const std::vector<SoNode*>& nodes)
    {
        root = new SoSeparator;
        root->ref();
        root->addChild(camera());
        root->addChild(newLineSetSource(&incoming));
        for (SoNode* node : nodes)
            root->addChild(node);
        root->addChild(newLineSetProbe(&seen));
        SoCallback* normals = new SoCallback;
        normals->setCallback(countNormals, &normalCount);
        root->addChild(normals);
    }
    ~ManagerScene() { root->unref(); }
    void render(int frames = 1) { renderScene(root, 200, 100, nullptr, SbColor(0, 0, 0), frames); }
    void callback()
    {
        seen.recordCallbacks = true;
        SoCallbackAction action(SbViewportRegion(200, 100));
        action.apply(root);
    }

    LineSetSnapshot incoming, seen;
    int normalCount = -1;
    SoSeparator* root;
};

std::string written(SoNode* node)
{
    SoOutput out;
    out.setBuffer(malloc(1024), 1024, realloc);
    SoWriteAction write(&out);
    write.apply(node);
    void* buffer = nullptr;
    size_t size = 0;
    out.getBuffer(buffer, size);
    const std::string text(static_cast<const char*>(buffer), size);
    free(buffer);
    return text;
}

} // namespace

TEST(LineManagerRender, EndsAnUnendedListInACopyAndSaysSoOncePerFieldValue)
{
    SoSeparator* read = readScene("Separator { SoLineManager { coordinates [ -20 -20 0, 20 -20 0, "
                                  "20 20 0 ] coordinateIndices [ 0, 1, 2 ] } }");
    ASSERT_TRUE(read);
    SoLineManager* node = static_cast<SoLineManager*>(read->getChild(0));
    const std::string before = written(read);
    ManagerScene scene({node});
    SoNodeSensor sensor;
    int notified = 0;
    sensor.setFunction([](void* data, SoSensor*) { ++*static_cast<int*>(data); });
    sensor.setData(&notified);
    sensor.setPriority(0); // called at once, not from the delay queue
    sensor.attach(node);
    CaptureStdout capture;
    scene.render(3);
    EXPECT_EQ(capture.stop(), "[adding temp end marker]");
    EXPECT_EQ(scene.seen.indices, (Indices{0, 1, 2, -1}));
    EXPECT_EQ(scene.seen.coords.size(), 3u);
    // The field is as read: no notification, and the scene writes back the same.
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(node->coordinateIndices.getNum(), 3);
    EXPECT_EQ(written(read), before);

    // A callback traversal publishes the same, without a second message.
    CaptureStdout again;
    scene.callback();
    EXPECT_EQ(again.stop(), "");
    EXPECT_EQ(scene.seen.indices, (Indices{0, 1, 2, -1}));

    // After the field changes, once more.
    sensor.detach();
    node->coordinateIndices.setValues(0, 3, Indices{2, 1, 0}.data());
    CaptureStdout changed;
    scene.render(3);
    EXPECT_EQ(changed.stop(), "[adding temp end marker]");
    EXPECT_EQ(scene.seen.indices, (Indices{2, 1, 0, -1}));
    read->unref();
}

TEST(LineManagerRender, DropsIndicesOutsideItsCoordinates)
{
    struct Case {
        const char* name;
        Indices indices;
        Indices published;
        const char* message;
    };
    const Case cases[] = {
        {"past the coordinates",
         {0, 1, 5, 2, -1},
         {0, 1, -1},
         "SoLineManager::doAction: 1 index outside the 3 coordinates dropped with its segments\n"},
        {"below -1",
         {0, -3, 1, 2, -1},
         {1, 2, -1},
         "SoLineManager::doAction: 1 index outside the 3 coordinates dropped with its segments\n"},
        {"unended and past",
         {0, 1, 2, -1, 7, 8},
         {0, 1, 2, -1},
         "[adding temp end marker]SoLineManager::doAction: 2 indices outside the 3 coordinates "
         "dropped with their segments\n"},
        {"well formed", {0, 1, -1, 1, 2, -1}, {0, 1, -1, 1, 2, -1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoLineManager* node = manager(triangle, c.indices);
        ManagerScene scene({node});
        CaptureStdout capture;
        scene.render(3);
        EXPECT_EQ(capture.stop(), c.message); // once over three frames
        EXPECT_EQ(scene.seen.indices, c.published);
        EXPECT_EQ(node->coordinateIndices.getNum(), int(c.indices.size()));
    }
}

TEST(LineManagerRender, PublishesNormalsOnlyOnePerLineVertex)
{
    const std::vector<SbVec3f> up(3, SbVec3f(0, 0, 1));
    struct Case {
        const char* name;
        Indices indices;
        int normals;
        int published; // the normal count after the manager (-1: the state's own)
        const char* message;
    };
    const Case cases[] = {
        {"one per line vertex", {0, 1, 2, -1}, 3, 3, ""},
        {"more than the line vertices", {0, 1, -1}, 3, 3, ""},
        {"too few", {0, 1, 2, -1, 2, 0, -1}, 3, -1,
         "SoLineManager::doAction: 3 normals for 5 line vertices: the normals are not used\n"},
        {"none", {0, 1, 2, -1}, 0, -1, ""},
    };
    // What the state holds without the manager's normals.
    int stateNormals = -1;
    {
        ManagerScene scene({manager(triangle, {0, 1, 2, -1})});
        scene.render();
        stateNormals = scene.normalCount;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SbVec3f> normals(up.begin(), up.begin() + c.normals);
        ManagerScene scene({manager(triangle, c.indices, normals)});
        CaptureStdout capture;
        scene.render(2);
        EXPECT_EQ(capture.stop(), c.message);
        EXPECT_EQ(scene.normalCount, c.published < 0 ? stateNormals : c.published);
        scene.callback();
        EXPECT_EQ(scene.normalCount, c.published < 0 ? stateNormals : c.published);
    }
    EXPECT_NE(stateNormals, 3);
}

TEST(LineManagerRender, ReplacesTheSetAndClearsItsAttributesOrLeavesItWithTooLittle)
{
    LineSetSnapshot incoming;
    incoming.coords = {SbVec3f(0, 0, 0), SbVec3f(5, 0, 0), SbVec3f(9, 0, 0), SbVec3f(9, 9, 0)};
    incoming.indices = {0, 1, 2, 3, -1};
    incoming.parameterization = {0, 0.25f, 0.5f, 1, -1};
    incoming.textureCoords = {0, 0.25f, 0.5f, 1};
    incoming.orientation = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};

    // A manager after a thickener: its set, and none of the attributes of the one it replaced.
    for (bool callback : {false, true}) {
        SCOPED_TRACE(callback ? "callback" : "render");
        ManagerScene scene({new SoLineThickener, manager(triangle, {0, 1, 2, -1})});
        scene.incoming = incoming;
        if (callback)
            scene.callback();
        else
            scene.render();
        ASSERT_EQ(scene.seen.coords.size(), 3u);
        EXPECT_EQ(scene.seen.coords[2], triangle[2]);
        EXPECT_EQ(scene.seen.indices, (Indices{0, 1, 2, -1}));
        EXPECT_TRUE(scene.seen.thickness.empty());
        EXPECT_TRUE(scene.seen.parameterization.empty());
        EXPECT_TRUE(scene.seen.textureCoords.empty());
        EXPECT_TRUE(scene.seen.orientation.empty());
    }
    // The thickener did set a thickness, which the manager took away.
    {
        ManagerScene scene({new SoLineThickener});
        scene.incoming = incoming;
        scene.render();
        EXPECT_EQ(scene.seen.thickness.size(), 4u);
    }

    // Fewer than 2 coordinates or index entries: the incoming set stays, attributes and all.
    struct Case {
        const char* name;
        std::vector<SbVec3f> coords;
        Indices indices;
    };
    const Case cases[] = {
        {"one coordinate", {SbVec3f(1, 1, 0)}, {0, 0, -1}},
        {"one index", triangle, {0}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManagerScene scene({manager(c.coords, c.indices)});
        scene.incoming = incoming;
        CaptureStdout capture;
        scene.render();
        EXPECT_EQ(capture.stop(), "");
        EXPECT_EQ(scene.seen.coords.size(), 4u);
        EXPECT_EQ(scene.seen.indices, incoming.indices);
        EXPECT_EQ(scene.seen.parameterization, incoming.parameterization);
        EXPECT_EQ(scene.seen.textureCoords, incoming.textureCoords);
        EXPECT_EQ(scene.seen.orientation, incoming.orientation);
    }
}

// The line output's text file of an L that a scene file gives: the same as when a line node
// produced it (one unit one pixel, a 200 x 100 window).
TEST(LineManagerRender, TextExportOfAManagedL)
{
    SoSeparator* root = readScene("Separator { SoLineManager { coordinates [ -80 -40 0, 80 -40 0, "
                                  "80 40 0 ] coordinateIndices [ 0, 1, 2, -1 ] } }");
    ASSERT_TRUE(root);
    root->insertChild(camera(), 0);
    SoLineOutput* output = new SoLineOutput;
    root->addChild(output);
    const std::string path = outputPath("txt");
    output->filename = path.c_str();
    output->requestTextOutput();
    CaptureStdout capture;
    renderScene(root, 200, 100);
    capture.stop();
    EXPECT_EQ(readFile(path), "0.0546667 0.0546667\n8.14533 0.0546667\n8.14533 4.1\n\n");
    root->unref();
}
