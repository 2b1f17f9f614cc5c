// The store and select nodes: which mesh a select makes current, where records survive, which
// actions take part, what caches see, and that the nodes are freed with their scene.
#include "CaptureStdout.h"
#include "OffscreenGL.h"
#include "RenderHarness.h"
#include "StripModel.h"
#include "WingedEdgeQuery.h"

#include "base/wingededge/SbWingedEdge.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoSelectWingedEdge.h"
#include "mesh/SoStoreWingedEdge.h"
#include "mesh/SoWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"
#include "mesh/SoWingedEdgeListElement.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoOutput.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoRayPickAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/actions/SoWriteAction.h>
#include <Inventor/elements/SoAccumulatedElement.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/misc/SoContextHandler.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/sensors/SoNodeSensor.h>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the current mesh and the list of stored entries in every action that reaches it.  It
// leaves render caching alone, so a separator around it may cache.
struct Probe {
    Probe() : node(new SoCallback)
    {
        node->ref();
        node->setCallback(record, this);
    }
    ~Probe() { node->unref(); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    static void record(void* data, SoAction* action)
    {
        auto* probe = static_cast<Probe*>(data);
        SoState* state = action->getState();
        ++probe->visits;
        probe->mesh = SoWingedEdgeElement::get(state);
        probe->entries = -1;
        if (state->isElementEnabled(SoWingedEdgeListElement::getClassStackIndex()))
            probe->entries = int(static_cast<const SoWingedEdgeListElement*>(
                                     state->getConstElement(SoWingedEdgeListElement::getClassStackIndex()))
                                     ->getEntries()
                                     .size());
    }

    SoCallback* node;
    SbWingedEdge* mesh = nullptr;
    int entries = -1;
    int visits = 0;
};

// Cube of half size 0.5 (box [-0.5, 0.5]^3) and the tetrahedron (box [-1, 1]^3), so the two boxes
// tell the meshes apart.
const MeshCounts cubeCounts = {8, 18, 12};
const MeshCounts tetrahedronCounts = {4, 6, 4};

std::string cubeGenerator()
{
    return "SoGenerateWingedEdge { " + StripModel::cube(0.5f).inventorText() + " }";
}

std::string tetrahedronGenerator()
{
    return "SoGenerateWingedEdge { " + StripModel::tetrahedron().inventorText() + " }";
}

// The two fixtures, each under its own generator in its own separator and followed there by its
// store (S1 the cube, S2 the tetrahedron), then `after`.
std::string twoStores(const std::string& after)
{
    return "Separator { " + cubeGenerator() + " DEF S1 SoStoreWingedEdge {} }\n"
           "Separator { " + tetrahedronGenerator() + " DEF S2 SoStoreWingedEdge {} }\n" + after;
}

template <class T>
T* findNode(SoNode* root, int which = 0)
{
    SoSearchAction search;
    search.setType(T::getClassTypeId());
    search.setInterest(SoSearchAction::ALL);
    search.apply(root);
    const SoPathList& paths = search.getPaths();
    return which < paths.getLength() ? static_cast<T*>(paths[which]->getTail()) : nullptr;
}

SoNode* named(const char* name)
{
    return SoNode::getByName(name);
}

// Places the probe right after the node, in the node's parent.
void insertAfter(SoNode* root, SoNode* node, SoNode* probe)
{
    SoSearchAction search;
    search.setNode(node);
    search.apply(root);
    ASSERT_NE(search.getPath(), nullptr);
    auto* parent = static_cast<SoGroup*>(search.getPath()->getNodeFromTail(1));
    parent->insertChild(probe, parent->findChild(node) + 1);
}

void callback(SoNode* root)
{
    SoCallbackAction action{SbViewportRegion(32, 32)};
    action.apply(root);
}

SbWingedEdge* generatorMesh(SoNode* root, int which)
{
    // What the generator publishes to the nodes after it: its working copy.
    Probe probe;
    auto* generator = findNode<SoGenerateWingedEdge>(root, which);
    generator->addChild(probe.node);
    callback(root);
    generator->removeChild(probe.node);
    return probe.mesh;
}

// Counts the nodes of a type that are freed, by a delete callback per node.
class FreeCounter {
public:
    void watch(SoNode* root, SoType type)
    {
        SoSearchAction search;
        search.setType(type);
        search.setInterest(SoSearchAction::ALL);
        search.setSearchingAll(TRUE);
        search.apply(root);
        for (int i = 0; i < search.getPaths().getLength(); ++i) {
            SoNode* node = search.getPaths()[i]->getTail();
            bool known = false;
            for (const auto& s : sensors)
                known = known || s->getAttachedNode() == node;
            if (known)
                continue;
            auto sensor = std::make_unique<SoNodeSensor>();
            sensor->setDeleteCallback(freed, this);
            sensor->attach(node);
            sensors.push_back(std::move(sensor));
        }
    }
    int watched() const { return int(sensors.size()); }
    int freedCount() const { return freedNodes; }

private:
    static void freed(void* data, SoSensor*) { ++static_cast<FreeCounter*>(data)->freedNodes; }
    std::vector<std::unique_ptr<SoNodeSensor>> sensors;
    int freedNodes = 0;
};

SoSeparator* readFile(const std::string& text)
{
    SoInput in;
    in.setBuffer(text.data(), text.size());
    SoSeparator* root = SoDB::readAll(&in);
    if (root)
        root->ref();
    return root;
}

std::string written(SoNode* root)
{
    SoOutput out;
    out.setBuffer(malloc(1024), 1024, realloc);
    SoWriteAction write(&out);
    write.apply(root);
    void* buffer = nullptr;
    size_t size = 0;
    out.getBuffer(buffer, size);
    std::string text(static_cast<const char*>(buffer), size);
    free(buffer);
    return text;
}

} // namespace

TEST(StoreWingedEdge, SelectsMakeTheStoredMeshesCurrentAgain)
{
    SoSeparator* root = readScene(twoStores("SoSelectWingedEdge { PointerOfStoreWEField USE S2 }\n"
                                            "SoSelectWingedEdge { PointerOfStoreWEField USE S1 }\n"));
    ASSERT_NE(root, nullptr);
    Probe afterS2, afterS1;
    insertAfter(root, findNode<SoSelectWingedEdge>(root, 0), afterS2.node);
    insertAfter(root, findNode<SoSelectWingedEdge>(root, 1), afterS1.node);
    SbWingedEdge* cube = generatorMesh(root, 0);
    SbWingedEdge* tetrahedron = generatorMesh(root, 1);
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(tetrahedron, nullptr);

    renderScene(root, 32, 32);
    ASSERT_GT(afterS2.visits, 0);
    EXPECT_EQ(afterS2.mesh, tetrahedron);
    EXPECT_EQ(afterS1.mesh, cube);
    ASSERT_NE(afterS1.mesh, nullptr);
    EXPECT_EQ(counts(*afterS2.mesh), tetrahedronCounts);
    EXPECT_EQ(counts(*afterS1.mesh), cubeCounts);
    EXPECT_EQ(afterS1.entries, 2);

    afterS2.mesh = afterS1.mesh = nullptr;
    callback(root);
    EXPECT_EQ(afterS2.mesh, tetrahedron);
    EXPECT_EQ(afterS1.mesh, cube);
    root->unref();
}

TEST(StoreWingedEdgeRender, SelectsOfNothingMakeTheMeshNullAndNoShapeDraws)
{
    // The cube's generator outside any separator makes its mesh current up to the select.
    const std::string before = "OrthographicCamera { position 0 0 10 height 4 }\n"
                               "LightModel { model BASE_COLOR } BaseColor { rgb 1 1 1 }\n"
                               "DrawStyle { style INVISIBLE } " + cubeGenerator() + twoStores("") +
                               "DrawStyle { style FILLED }\n";
    const std::string shape = "SoWingedEdge { }\n";
    const std::string message = "SoSelectWingedEdge::doAction: PointerOfStoreWEField holds a Cube, "
                                "not an SoStoreWingedEdge: no mesh selected\n";
    struct Case {
        const char* what;
        std::string text;
        bool drawn;
        std::string printed;
    } cases[] = {
        {"the select of a stored mesh", before + "SoSelectWingedEdge { PointerOfStoreWEField USE S2 }\n" + shape,
         true, ""},
        {"a NULL field", before + "SoSelectWingedEdge { }\n" + shape, false, ""},
        // The store is defined ahead in a switch that is never traversed, and traversed only
        // after the select.
        {"a store placed after the select",
         "Switch { whichChild -1 DEF Later SoStoreWingedEdge {} }\n" + before +
             "SoSelectWingedEdge { PointerOfStoreWEField USE Later }\n" + shape + "USE Later\n",
         false, ""},
        {"a node that is not a store", before + "SoSelectWingedEdge { PointerOfStoreWEField Cube { } }\n" + shape,
         false, message},
    };
    for (const Case& c : cases) {
        SoSeparator* root = readScene(c.text);
        ASSERT_NE(root, nullptr) << c.what;
        Probe probe;
        insertAfter(root, findNode<SoSelectWingedEdge>(root), probe.node);
        CaptureStdout out;
        const RenderResult image = renderScene(root, 32, 32, nullptr, SbColor(0, 0, 0), 2);
        callback(root);
        const std::string printed = out.stop();
        EXPECT_EQ(probe.visits, 3) << c.what;
        EXPECT_EQ(probe.mesh != nullptr, c.drawn) << c.what;
        // The cube's and the tetrahedron's own strip sets are invisible: only the shape draws.
        if (c.drawn)
            EXPECT_GT(image.countDiffering(SbColor(0, 0, 0)), 50) << c.what;
        else
            EXPECT_EQ(image.countDiffering(SbColor(0, 0, 0)), 0) << c.what;
        // Only the node that is not a store is reported, and once for its field value.
        EXPECT_EQ(printed, c.printed) << c.what;
        root->unref();
    }
}

TEST(StoreWingedEdge, OneStoreTraversedTwiceKeepsOneEntryWithTheLaterMesh)
{
    SoSeparator* root = readScene("Separator { " + cubeGenerator() + " DEF S SoStoreWingedEdge {} }\n"
                                  "Separator { " + tetrahedronGenerator() + " USE S }\n"
                                  "SoSelectWingedEdge { PointerOfStoreWEField USE S }\n");
    ASSERT_NE(root, nullptr);
    Probe probe;
    root->addChild(probe.node);
    callback(root);
    ASSERT_NE(probe.mesh, nullptr);
    EXPECT_EQ(probe.mesh, generatorMesh(root, 1));
    EXPECT_EQ(counts(*probe.mesh), tetrahedronCounts);
    EXPECT_EQ(probe.entries, 1);
    root->unref();
}

TEST(StoreWingedEdge, ARecordSurvivesTheSeparatorsAroundTheStore)
{
    SoSeparator* root = readScene("Separator { Separator { " + tetrahedronGenerator() +
                                  " DEF Deep SoStoreWingedEdge {} } }\n"
                                  "Separator { " + cubeGenerator() + " }\n"
                                  "SoSelectWingedEdge { PointerOfStoreWEField USE Deep }\n");
    ASSERT_NE(root, nullptr);
    Probe probe;
    root->addChild(probe.node);
    renderScene(root, 32, 32);
    ASSERT_NE(probe.mesh, nullptr);
    EXPECT_EQ(counts(*probe.mesh), tetrahedronCounts);
    callback(root);
    ASSERT_NE(probe.mesh, nullptr);
    EXPECT_EQ(counts(*probe.mesh), tetrahedronCounts);
    root->unref();
}

TEST(StoreWingedEdge, PickAndBoundingBoxTraversalsRecordAndSelect)
{
    // Nothing else traverses the scene first: each action's own traversal records and selects.
    const std::string scene = twoStores(cubeGenerator() + "\nSoSelectWingedEdge { PointerOfStoreWEField USE S2 }\n"
                                                          "SoWingedEdge { }\n");
    SoSeparator* root = readScene(scene);
    ASSERT_NE(root, nullptr);
    // Only the shape's own box counts; the cube's generator before the select makes the cube
    // current, so a select that ignored this traversal would give the cube's box.
    SoSearchAction search;
    search.setType(SoWingedEdge::getClassTypeId());
    search.apply(root);
    ASSERT_NE(search.getPath(), nullptr);
    SoGetBoundingBoxAction bbox{SbViewportRegion(32, 32)};
    bbox.setResetPath(search.getPath(), TRUE, SoGetBoundingBoxAction::BBOX);
    bbox.apply(root);
    const SbBox3f box = bbox.getBoundingBox();
    EXPECT_TRUE(box.getMin().equals(SbVec3f(-1, -1, -1), 1e-5f));
    EXPECT_TRUE(box.getMax().equals(SbVec3f(1, 1, 1), 1e-5f));
    root->unref();

    root = readScene(scene);
    ASSERT_NE(root, nullptr);
    Probe probe;
    root->addChild(probe.node);
    SoRayPickAction pick{SbViewportRegion(32, 32)};
    pick.setRay(SbVec3f(0.8f, 0.8f, 5), SbVec3f(0, 0, -1));
    pick.apply(root);
    ASSERT_NE(probe.mesh, nullptr);
    EXPECT_EQ(counts(*probe.mesh), tetrahedronCounts);
    EXPECT_EQ(probe.entries, 2);
    root->unref();
}

// Draws, in GL render, a white bar whose width tells the current mesh: x from -1 to
// -1 + faces / 6 (the cube's 12 faces fill the view, the tetrahedron's 4 a third of it).  Drawn
// in plain GL, so a render cache that holds it replays the bar it recorded.
void drawMeshBar(void*, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    const SbWingedEdge* mesh = SoWingedEdgeElement::get(action->getState());
    if (!mesh)
        return;
    const float right = -1.0f + float(mesh->getNumFaces()) / 6.0f;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, 0);
    glVertex3f(right, -1, 0);
    glVertex3f(right, 1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
    glPopAttrib();
}

TEST(StoreWingedEdgeRender, ACachedSeparatorAfterTheSelectFollowsTheStoredMesh)
{
    // The store records whichever generator the switch lets through; the select and the bar sit
    // in a separator that Coin caches (it keeps more than one cache, so switching back may
    // replay the first one, which is then the right picture).
    SoSeparator* root = readScene("OrthographicCamera { position 0 0 10 nearDistance 1 farDistance 30 height 2 }\n"
                                  "Separator { DrawStyle { style INVISIBLE } DEF Which Switch { whichChild 0 " +
                                  cubeGenerator() + " " + tetrahedronGenerator() +
                                  " } DEF S SoStoreWingedEdge {} }\n"
                                  "DEF Cached Separator { renderCaching ON "
                                  "SoSelectWingedEdge { PointerOfStoreWEField USE S } DEF Bar Callback { } }\n");
    ASSERT_NE(root, nullptr);
    static_cast<SoCallback*>(named("Bar"))->setCallback(drawMeshBar);
    auto* which = static_cast<SoSwitch*>(named("Which"));
    const int full = 32 * 32, third = 32 * 32 / 3;
    RenderView view(32, 32);
    EXPECT_EQ(view.render(root, 3).countDiffering(SbColor(0, 0, 0)), full);
    which->whichChild = 1;
    EXPECT_NEAR(view.render(root, 1).countDiffering(SbColor(0, 0, 0)), third, 32);
    EXPECT_NEAR(view.render(root, 2).countDiffering(SbColor(0, 0, 0)), third, 32);
    which->whichChild = 0;
    EXPECT_EQ(view.render(root, 1).countDiffering(SbColor(0, 0, 0)), full);
    which->whichChild = -1; // nothing recorded: the select publishes null, no bar
    EXPECT_EQ(view.render(root, 2).countDiffering(SbColor(0, 0, 0)), 0);
    which->whichChild = 1;
    EXPECT_NEAR(view.render(root, 2).countDiffering(SbColor(0, 0, 0)), third, 32);
    root->unref();
}

TEST(StoreWingedEdgeRender, AStoreInACachingSeparatorRecordsInEveryFrame)
{
    // A cache replayed for the store's separator would leave the record out after it.
    SoSeparator* root = readScene("OrthographicCamera { position 0 0 10 nearDistance 1 farDistance 30 height 2 }\n"
                                  "DrawStyle { style INVISIBLE } " + tetrahedronGenerator() + "\n"
                                  "Separator { renderCaching ON DEF S SoStoreWingedEdge {} }\n"
                                  "SoSelectWingedEdge { PointerOfStoreWEField USE S } DEF Bar Callback { }\n");
    ASSERT_NE(root, nullptr);
    static_cast<SoCallback*>(named("Bar"))->setCallback(drawMeshBar);
    RenderView view(32, 32);
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_NEAR(view.render(root, 1).countDiffering(SbColor(0, 0, 0)), 32 * 32 / 3, 32) << frame;
    root->unref();
}

TEST(StoreWingedEdge, StoresAndSelectsAreFreedWithTheirScene)
{
    const std::string scene = twoStores("SoSelectWingedEdge { PointerOfStoreWEField USE S2 }\n"
                                        "SoSelectWingedEdge { PointerOfStoreWEField USE S1 }\n");
    const std::string selfReference = "DEF Me SoStoreWingedEdge { PointerOfMeField USE Me }\n"
                                      "SoSelectWingedEdge { PointerOfStoreWEField USE Me }\n";
    struct Case {
        const char* what;
        std::string text;
        bool roundTrip;
        int nodes;
    } cases[] = {{"DEF/USE", scene, false, 4},
                 {"written and read back", scene, true, 4},
                 {"a store naming itself", selfReference, false, 2},
                 {"a store naming itself, written and read back", selfReference, true, 2}};
    for (const Case& c : cases) {
        SoSeparator* root = readFile(c.text);
        ASSERT_NE(root, nullptr) << c.what;
        if (c.roundTrip) {
            const std::string text = written(root);
            root->unref();
            root = readFile(text);
            ASSERT_NE(root, nullptr) << c.what;
        }
        SoStoreWingedEdge* store = findNode<SoStoreWingedEdge>(root);
        ASSERT_NE(store, nullptr) << c.what;
        EXPECT_EQ(store->PointerOfMeField.getValue(), nullptr) << c.what;
        callback(root);
        FreeCounter counter;
        counter.watch(root, SoStoreWingedEdge::getClassTypeId());
        counter.watch(root, SoSelectWingedEdge::getClassTypeId());
        EXPECT_EQ(counter.watched(), c.nodes) << c.what;
        root->unref();
        EXPECT_EQ(counter.freedCount(), c.nodes) << c.what;
    }

    // Nodes made in code, too.
    FreeCounter counter;
    auto* root = new SoSeparator;
    root->ref();
    auto* store = new SoStoreWingedEdge;
    auto* select = new SoSelectWingedEdge;
    select->PointerOfStoreWEField = store;
    root->addChild(store);
    root->addChild(select);
    EXPECT_EQ(store->PointerOfMeField.getValue(), nullptr);
    counter.watch(root, SoStoreWingedEdge::getClassTypeId());
    counter.watch(root, SoSelectWingedEdge::getClassTypeId());
    root->unref();
    EXPECT_EQ(counter.freedCount(), 2);
}

TEST(StoreWingedEdge, RegisteredByNameAndWrittenBack)
{
    for (const char* name : {"SoStoreWingedEdge", "SoSelectWingedEdge"}) {
        const SoType type = SoType::fromName(name);
        ASSERT_FALSE(type.isBad()) << name;
        EXPECT_EQ(type.getParent(), SoNode::getClassTypeId()) << name;
        EXPECT_TRUE(type.canCreateInstance()) << name;
    }
    const SoType element = SoType::fromName("SoWingedEdgeListElement");
    ASSERT_FALSE(element.isBad());
    EXPECT_EQ(element.getParent(), SoAccumulatedElement::getClassTypeId());
    SoTypeList lists;
    SoType::getAllDerivedFrom(SoAccumulatedElement::getClassTypeId(), lists);
    int named = 0;
    for (int i = 0; i < lists.getLength(); ++i)
        named += lists[i].getName() == SbName("SoWingedEdgeListElement");
    EXPECT_EQ(named, 1);

    // The select's field written as a reference to the store, read back pointing at it.
    SoSeparator* root = readFile("DEF S SoStoreWingedEdge {}\nSoSelectWingedEdge { PointerOfStoreWEField USE S }\n");
    ASSERT_NE(root, nullptr);
    const std::string text = written(root);
    EXPECT_NE(text.find("SoStoreWingedEdge"), std::string::npos) << text;
    EXPECT_NE(text.find("PointerOfStoreWEField"), std::string::npos) << text;
    root->unref();
    root = readFile(text);
    ASSERT_NE(root, nullptr) << text;
    auto* select = findNode<SoSelectWingedEdge>(root);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->PointerOfStoreWEField.getValue(), findNode<SoStoreWingedEdge>(root));
    root->unref();
}

namespace {

// What the nodes after each select got in the frames of one run, and how often the node under
// the cached separator was rendered (not replayed from its cache).
struct FrameTally {
    int frames = 0;
    int laterSelected = 0;       // frames in which the select before its store got a mesh
    int storedSelected = 0;      // frames in which the select after its store got the stored mesh
    int barRenders = 0;          // GL renders of the node under the cached separator
    int mostEntries = 0;         // the longest list seen at the end of a frame
    int mostNodeIds = 0;         // and the most node ids
    SbWingedEdge* stored = nullptr; // the mesh the store recorded in the first frame
};

void countLater(void* data, SoAction* action)
{
    auto* tally = static_cast<FrameTally*>(data);
    if (action->isOfType(SoGLRenderAction::getClassTypeId()) &&
        SoWingedEdgeElement::get(action->getState()))
        ++tally->laterSelected;
}

void countStored(void* data, SoAction* action)
{
    auto* tally = static_cast<FrameTally*>(data);
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    SbWingedEdge* mesh = SoWingedEdgeElement::get(action->getState());
    if (!tally->stored)
        tally->stored = mesh;
    if (mesh && mesh == tally->stored)
        ++tally->storedSelected;
}

void countBar(void* data, SoAction* action)
{
    if (action->isOfType(SoGLRenderAction::getClassTypeId()))
        ++static_cast<FrameTally*>(data)->barRenders;
    drawMeshBar(nullptr, action);
}

void measureList(void* data, SoAction* action)
{
    auto* tally = static_cast<FrameTally*>(data);
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    const auto* list = static_cast<const SoWingedEdgeListElement*>(
        action->getState()->getConstElement(SoWingedEdgeListElement::getClassStackIndex()));
    tally->mostEntries = std::max(tally->mostEntries, int(list->getEntries().size()));
    tally->mostNodeIds = std::max(tally->mostNodeIds, list->getNodeIdCount());
}

// A select before the store it names (which records the cube later on), a select after a store
// of the tetrahedron, and a cached separator whose select names that store and whose bar node
// draws the selected mesh.
SoSeparator* keptActionScene(FrameTally& tally)
{
    SoSeparator* root = readScene(
        "OrthographicCamera { position 0 0 10 nearDistance 1 farDistance 30 height 2 }\n"
        "Switch { whichChild -1 DEF Later SoStoreWingedEdge {} }\n"
        "DrawStyle { style INVISIBLE }\n"
        "SoSelectWingedEdge { PointerOfStoreWEField USE Later } DEF AfterLater Callback { }\n"
        "Separator { " + tetrahedronGenerator() + " DEF Stored SoStoreWingedEdge {} }\n"
        "SoSelectWingedEdge { PointerOfStoreWEField USE Stored } DEF AfterStored Callback { }\n"
        "Separator { renderCaching ON SoSelectWingedEdge { PointerOfStoreWEField USE Stored }\n"
        "            DEF CachedBar Callback { } }\n"
        "Separator { " + cubeGenerator() + " USE Later }\n"
        "DEF List Callback { }\n");
    if (!root)
        return nullptr;
    static_cast<SoCallback*>(named("AfterLater"))->setCallback(countLater, &tally);
    static_cast<SoCallback*>(named("AfterStored"))->setCallback(countStored, &tally);
    static_cast<SoCallback*>(named("CachedBar"))->setCallback(countBar, &tally);
    static_cast<SoCallback*>(named("List"))->setCallback(measureList, &tally);
    return root;
}

// Renders the frames in a GL context and cache context of their own, through one action kept for
// all of them (as a viewer does) or through a fresh action per frame; reads the last one back.
RenderResult renderFrames(SoNode* root, int frames, bool keepAction, FrameTally& tally)
{
    const int size = 32;
    RenderResult result;
    result.width = result.height = size;
    result.rgb.assign(std::size_t(size) * size * 3, 0);
    GLSurface surface(size, size);
    if (!surface.makeCurrent()) {
        ADD_FAILURE() << "no offscreen GL context";
        return result;
    }
    const uint32_t cacheContext = SoGLCacheContextElement::getUniqueCacheContext();
    const SbViewportRegion viewport(size, size);
    std::unique_ptr<SoGLRenderAction> action;
    for (int i = 0; i < frames; ++i) {
        if (!action || !keepAction) {
            action = std::make_unique<SoGLRenderAction>(viewport);
            action->setCacheContext(cacheContext);
        }
        glViewport(0, 0, size, size);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        action->apply(root);
        ++tally.frames;
    }
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, result.rgb.data());
    action.reset();
    SoContextHandler::destructingContext(cacheContext);
    surface.restore();
    return result;
}

} // namespace

TEST(StoreWingedEdgeRender, OneRenderActionKeptForManyFramesSelectsAsAFreshOneDoes)
{
    for (int frames : {3, 1000}) {
        FrameTally fresh, kept;
        for (FrameTally* tally : {&fresh, &kept}) {
            const bool keepAction = tally == &kept;
            SCOPED_TRACE(std::to_string(frames) + (keepAction ? " frames, one action"
                                                              : " frames, an action per frame"));
            SoSeparator* root = keptActionScene(*tally);
            ASSERT_NE(root, nullptr);
            const RenderResult last = renderFrames(root, frames, keepAction, *tally);
            ASSERT_EQ(tally->frames, frames);
            // The select before its store gets no mesh in any frame; the one after its store the
            // stored tetrahedron in every frame.
            EXPECT_EQ(tally->laterSelected, 0);
            EXPECT_EQ(tally->storedSelected, frames);
            ASSERT_NE(tally->stored, nullptr);
            EXPECT_EQ(counts(*tally->stored), tetrahedronCounts);
            // The two stores' records and their two nodes, in every frame.
            EXPECT_EQ(tally->mostEntries, 2);
            EXPECT_EQ(tally->mostNodeIds, 2);
            // The cached separator is replayed from its cache, and what it replays is the bar of
            // the tetrahedron (a third of the view).
            EXPECT_LT(tally->barRenders, frames);
            EXPECT_LE(tally->barRenders, 2);
            EXPECT_NEAR(last.countDiffering(SbColor(0, 0, 0)), 32 * 32 / 3, 32);
            root->unref();
        }
        EXPECT_EQ(kept.barRenders, fresh.barRenders) << frames << " frames";
    }
}
