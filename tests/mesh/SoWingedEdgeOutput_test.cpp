// The mesh exporter: the exact file text of both formats, Coin's reader reading every file back
// to the mesh's triangles, the request rules, the default file name and reported failures.
// Scenes are rendered through an outer separator over several frames, so a missing cache
// invalidation would swallow a request.
#include "CaptureStdout.h"
#include "MeshProbe.h"
#include "RenderHarness.h"
#include "WingedEdgeChecker.h"

#include "base/wingededge/SbWingedEdge.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"
#include "mesh/SoWingedEdgeOutput.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPath.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <sys/stat.h>
#include <array>
#include <regex>
#include <sstream>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The scene "Separator { SoGenerateWingedEdge { <geometry> SoWingedEdgeOutput { filename } } }".
struct ExportScene {
    // Reads the scene text through the harness and looks up the output node and the generator in
    // it. When the text does not parse, root stays null and so do output and generator; that is
    // why tests check scene.output before using it.
    ExportScene(const std::string& geometry, const std::string& file)
    {
        // The file name is put between quotes inside the scene text, so the empty name "" reaches
        // the output node as an empty filename field.
        root = readScene("Separator { SoGenerateWingedEdge { " + geometry +
                         " SoWingedEdgeOutput { filename \"" + file + "\" } } }");
        // The searches below need a parsed root, so an unreadable scene returns here and leaves
        // every pointer null.
        if (!root)
            return;
        SoSearchAction search;
        search.setType(SoWingedEdgeOutput::getClassTypeId());
        search.apply(root);
        // getPath() is not checked for null, because the scene text always holds exactly one
        // SoWingedEdgeOutput inside the generator.
        output = static_cast<SoWingedEdgeOutput*>(search.getPath()->getTail());
        // The same search action is reused, now looking for the generator type; apply resets the
        // result, so getPath refers to the second search.
        search.setType(SoGenerateWingedEdge::getClassTypeId());
        search.apply(root);
        generator = static_cast<SoGenerateWingedEdge*>(search.getPath()->getTail());
        // Index 0 puts the probe node inside the generator, ahead of the geometry and the output
        // node, so it is traversed under the generator in each frame.
        generator->insertChild(probe.node, 0);
    }
    // Only a successfully read root is released; a failed read left root null and has nothing to
    // unref.
    ~ExportScene()
    {
        if (root)
            root->unref();
    }
    // Renders a 32 by 32 image on black for the given number of frames. Tests use several frames
    // so a request that only a cache invalidation can trigger would show up as a missing file.
    void render(int frames = 1) { renderScene(root, 32, 32, nullptr, SbColor(0, 0, 0), frames); }
    SoSeparator* root = nullptr;
    SoWingedEdgeOutput* output = nullptr;
    SoGenerateWingedEdge* generator = nullptr;
    MeshProbe probe;
};

// Counts occurrences of needle, not lines. The next search starts at at + 1, so overlapping
// matches are counted too: "aaa" with needle "aa" gives 2.
int countLines(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// A single strip of four indices gives two triangles, 0 1 2 and 2 1 3 with alternating winding.
// These appear in the expected texts below as "1, 2, 0" and "2, 1, 3".
const char* squareGeometry = R"(
    Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }
    IndexedTriangleStripSet { coordIndex [ 0, 1, 2, 3, -1 ] })";

// A strip of six indices gives four triangles, one per face of the tetrahedron, using the four
// points.
const char* tetrahedronGeometry = R"(
    Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1 ] }
    IndexedTriangleStripSet { coordIndex [ 0, 2, 1, 3, 0, 2 ] })";

// Six strips of four indices each give two triangles per cube side: 12 faces over 8 vertices.
const char* cubeGeometry = R"(
    Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0, 0 0 1, 1 0 1, 0 1 1, 1 1 1 ] }
    IndexedTriangleStripSet { coordIndex [ 0, 2, 1, 3, -1, 4, 5, 6, 7, -1, 0, 1, 4, 5, -1,
                                           2, 6, 3, 7, -1, 0, 4, 2, 6, -1, 1, 3, 5, 7 ] })";

// Two separators become two objects: 3 + 4 = 7 vertices and 1 + 2 = 3 faces. The second object is
// moved along z and has its own per-vertex normal binding.
const char* twoObjectsGeometry = R"(
    Separator {
        Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }
        IndexedTriangleStripSet { coordIndex [ 0, 1, 2 ] }
    }
    Separator {
        Transform { translation 0 0 3 }
        Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }
        Normal { vector [ 0 0 -1 ] }
        IndexedTriangleStripSet { coordIndex [ 0, 1, 2, 3 ] normalIndex [ 0, 0, 0, 0 ] }
    })";

// The exact Inventor text for the square. The object block is DEF'd with its id 0, and normalIndex
// repeats coordIndex because each vertex carries its own normal.
const char* squareInventor = R"(#Inventor V2.1 ascii
#Produced by Lumetra

Separator {

  DEF 0 Separator {

    ShapeHints {
      vertexOrdering COUNTERCLOCKWISE
      shapeType SOLID
      faceType CONVEX
    }

    Material {
      diffuseColor 1.000000 1.000000 1.000000
    }

    Coordinate3 {
      point [
        0.000000 0.000000 0.000000,
        1.000000 0.000000 0.000000,
        0.000000 1.000000 0.000000,
        1.000000 1.000000 0.000000]
    }

    MaterialBinding {
      value OVERALL
    }

    Normal {
      vector [
        0.000000 0.000000 1.000000,
        0.000000 0.000000 1.000000,
        0.000000 0.000000 1.000000,
        0.000000 0.000000 1.000000]
    }

    NormalBinding {
      value PER_VERTEX_INDEXED
    }

    IndexedTriangleStripSet {
      coordIndex [
        1, 2, 0, -1,
        2, 1, 3, -1]

      normalIndex [
        1, 2, 0, -1,
        2, 1, 3, -1]

    }
  }

}
)";

// The same square in VRML 2.0: the object id appears as Object0, and the coordinate node and face
// set take names derived from it.
const char* squareVrml = R"(#VRML V2.0 utf8
#Produced by Lumetra

DEF Object0 Transform {
  children [
    Shape {
      appearance Appearance {
        material Material {
          diffuseColor 1.000000 1.000000 1.000000
        }
      }

      geometry DEF Object0-FACES IndexedFaceSet {
        ccw TRUE
        solid TRUE

        coord DEF Object0-COORD Coordinate { point [
          0.000000 0.000000 0.000000,
          1.000000 0.000000 0.000000,
          0.000000 1.000000 0.000000,
          1.000000 1.000000 0.000000]
        }

        normalPerVertex TRUE
        normal Normal { vector [
          0.000000 0.000000 1.000000,
          0.000000 0.000000 1.000000,
          0.000000 0.000000 1.000000,
          0.000000 0.000000 1.000000]
        }

        coordIndex [
          1, 2, 0, -1,
          2, 1, 3, -1]

        normalIndex [
          1, 2, 0, -1,
          2, 1, 3, -1]

      }
    }
  ]
}
)";

// One quad face with its four border edges, in the orientation the mesh uses: in face1's cycle
// an edge runs vertex2 -> vertex1; at the border prev2 / next2 name the neighbouring border edges.
void buildQuad(SbWingedEdge& mesh)
{
    // The argument 7 is the object id; the fan test later looks for it as "DEF 7" and "DEF
    // Object7".
    mesh.objects.emplace_back(7);
    SbWEObject& o = mesh.objects.back();
    // A 2 by 1 rectangle whose corners run counterclockwise seen from +z, matching the +z normals
    // given below.
    const SbVec3f corners[4] = {SbVec3f(0, 0, 0), SbVec3f(2, 0, 0), SbVec3f(2, 1, 0), SbVec3f(0, 1, 0)};
    SbWEVertex* v[4];
    for (int i = 0; i < 4; ++i) {
        SbWEVertex record;
        record.position = corners[i];
        record.normal = SbVec3f(0, 0, 1);
        // appendVertex hands back a pointer to the stored record; the edges below link to these
        // pointers, not to the local copy.
        v[i] = o.appendVertex(record);
    }
    SbWEFace face;
    face.normal = SbVec3f(0, 0, 1);
    SbWEFace* f = o.appendFace(face);
    SbWEEdge* e[4];
    for (int i = 0; i < 4; ++i)
        e[i] = o.appendEdge(new SbWEEdge);
    // Edge i runs from v[i] (vertex2) to v[i+1] (vertex1). In face1's cycle, next1 is the
    // following edge and prev1 the preceding one; on the border side next2 and prev2 run the other
    // way. For i = 0: e0 goes from v0 to v1, next1 = e1, prev1 = e3, next2 = e3, prev2 = e1.
    for (int i = 0; i < 4; ++i) {
        e[i]->vertex2 = v[i];
        e[i]->vertex1 = v[(i + 1) % 4];
        e[i]->face1 = f;
        e[i]->next1 = e[(i + 1) % 4];
        e[i]->prev1 = e[(i + 3) % 4];
        e[i]->next2 = e[(i + 3) % 4];
        e[i]->prev2 = e[(i + 1) % 4];
        f->edges.push_back(e[i]);
        // Each vertex lists the edge arriving at it, e[i-1], then the edge leaving it, e[i]. So v0
        // holds {e3, e0}.
        v[i]->edges.push_back(e[(i + 3) % 4]);
        v[i]->edges.push_back(e[i]);
    }
    o.stampObjectId();
}

// SoCallback hook. It places the hand-built mesh in the traversal state as the winged-edge
// element, so an output node later in the same separator finds a mesh with no generator above it.
void publishMesh(void* data, SoAction* action)
{
    SoWingedEdgeElement::set(action->getState(), nullptr, static_cast<SbWingedEdge*>(data));
}

} // namespace

TEST(WingedEdgeOutputRender, ExactTextOfBothFormats)
{
    // Both formats run the same steps. Each case builds its own scene, so a request made in one
    // case cannot carry over into the other.
    for (bool vrml : {false, true}) {
        SCOPED_TRACE(vrml ? "VRML" : "Inventor");
        const std::string path = outputPath(vrml ? "wrl" : "iv");
        ExportScene scene(squareGeometry, path);
        ASSERT_TRUE(scene.output);
        // Four frames without a request must leave the path absent; only the request made below
        // leads to a write on the next frame.
        scene.render(4);
        EXPECT_FALSE(fileExists(path)); // a node read from a file writes nothing until asked
        vrml ? scene.output->requestVrmlOutput() : scene.output->requestInventorOutput();
        scene.render();
        EXPECT_EQ(readFile(path), vrml ? squareVrml : squareInventor);
    }
}

TEST(WingedEdgeOutputRender, CoinReadsTheTrianglesBack)
{
    struct Case {
        const char* name;
        const char* geometry;
        int objects, vertices, faces;
    };
    const Case cases[] = {
        {"tetrahedron", tetrahedronGeometry, 1, 4, 4},
        {"cube", cubeGeometry, 1, 8, 12},
        {"two objects", twoObjectsGeometry, 2, 7, 3},
    };
    for (const Case& c : cases) {
        for (bool vrml : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (vrml ? " VRML" : " Inventor"));
            // "two objects" holds a space, so it maps to the file stem "two". "tetrahedron" also
            // starts with 't' but fails the 'w' check and keeps its name.
            const std::string path = outputPath(std::string(c.name[0] == 't' && c.name[1] == 'w' ? "two" : c.name) +
                                                (vrml ? ".wrl" : ".iv"));
            ExportScene scene(c.geometry, path);
            vrml ? scene.output->requestVrmlOutput() : scene.output->requestInventorOutput();
            scene.render();
            ASSERT_TRUE(scene.probe.mesh);
            const SbWingedEdge& mesh = *scene.probe.mesh;
            ASSERT_EQ(int(mesh.objects.size()), c.objects);
            EXPECT_EQ(mesh.getNumVertices(), c.vertices);
            EXPECT_EQ(mesh.getNumFaces(), c.faces);
            EXPECT_TRUE(WingedEdgeChecker::check(mesh));

            const std::string text = readFile(path);
            // One block per object, named after its id; every list ends with "]".
            const std::string block = vrml ? " Transform {\n" : " Separator {\n\n    ShapeHints";
            EXPECT_EQ(countLines(text, block), c.objects);
            // Object ids count from 0, as in the square texts. So id 1 appears only in the
            // two-object case, once.
            EXPECT_EQ(countLines(text, vrml ? "DEF Object1 " : "DEF 1 "), c.objects > 1 ? 1 : 0);
            // Every triangle is listed once in coordIndex and once in normalIndex, each row ending
            // in " -1," or, for the last row, " -1]". The square gives 2 × 2 = 4 rows.
            EXPECT_EQ(countLines(text, " -1,\n") + countLines(text, " -1]\n"), 2 * c.faces);
            // Each object has two index lists, and each list's last row closes it with "]".
            EXPECT_EQ(countLines(text, " -1]\n"), 2 * c.objects);
            // Positions and normals: one line per vertex each, the last of each list with "]".
            const std::regex vectorLine(R"(^ +-?\d+\.\d{6} -?\d+\.\d{6} -?\d+\.\d{6}([,\]])$)");
            int vectorLines = 0, lastLines = 0;
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                std::smatch m;
                if (std::regex_match(line, m, vectorLine)) {
                    ++vectorLines;
                    lastLines += m[1] == "]";
                }
            }
            // Each vertex gives one position row and one normal row. The two-object case expects
            // 14 such rows and 4 closing ones.
            EXPECT_EQ(vectorLines, 2 * c.vertices);
            EXPECT_EQ(lastLines, 2 * c.objects);

            bool readOk = false;
            // fileTriangles reads the written file back through the harness; readOk reports
            // whether that read succeeded, apart from how many triangles were found.
            const std::vector<Triangle> found = fileTriangles(path, &readOk);
            ASSERT_TRUE(readOk) << text;
            EXPECT_EQ(found.size(), std::size_t(c.faces));
            EXPECT_TRUE(found == meshTriangles(mesh)) << text;
        }
    }
}

// A face of more than three vertices is written as a fan of triangles over its ring walk.
TEST(WingedEdgeOutputRender, LargerFacesAreWrittenAsFans)
{
    SbWingedEdge mesh;
    buildQuad(mesh);
    ASSERT_TRUE(WingedEdgeChecker::check(mesh));
    for (bool vrml : {false, true}) {
        SCOPED_TRACE(vrml ? "VRML" : "Inventor");
        const std::string path = outputPath(vrml ? "wrl" : "iv");
        SoSeparator* root = new SoSeparator;
        root->ref();
        SoCallback* publish = new SoCallback;
        publish->setCallback(publishMesh, &mesh);
        root->addChild(publish);
        SoWingedEdgeOutput* output = new SoWingedEdgeOutput;
        output->filename = path.c_str();
        root->addChild(output);
        vrml ? output->requestVrmlOutput() : output->requestInventorOutput();
        // Braces avoid the declaration that SoCallbackAction action(SbViewportRegion(32, 32))
        // would be parsed as.
        SoCallbackAction action{SbViewportRegion(32, 32)};
        action.apply(root);
        // The file is complete once apply returns, so it is read after the scene is released. The
        // mesh lives on the stack and is not owned by the scene.
        root->unref();

        const std::string text = readFile(path);
        // Index rows sit at ten spaces in VRML and eight in Inventor, as in the square texts.
        const std::string indent = vrml ? "          " : "        ";
        // The ring walk starts at the first listed edge's vertex1: corners 1, 2, 3, 0.
        EXPECT_NE(text.find(indent + "1, 2, 3, -1,\n" + indent + "1, 3, 0, -1]\n\n"), std::string::npos) << text;
        EXPECT_NE(text.find(vrml ? "DEF Object7 Transform" : "  DEF 7 Separator"), std::string::npos);
        bool readOk = false;
        const std::vector<Triangle> found = fileTriangles(path, &readOk);
        ASSERT_TRUE(readOk) << text;
        // A four-corner face fans into 4 − 2 = 2 triangles.
        EXPECT_EQ(found.size(), 2u);
        EXPECT_TRUE(found == meshTriangles(mesh)) << text;
    }
}

// The Inventor file read back by the generator gives the same mesh: one three-index strip per
// face, the same coordinates and normals.
TEST(WingedEdgeOutputRender, InventorFileBuildsTheSameMesh)
{
    const std::string path = outputPath("iv");
    ExportScene scene(cubeGeometry, path);
    scene.output->requestInventorOutput();
    scene.render();
    ASSERT_TRUE(scene.probe.mesh);
    const SbWingedEdge& original = *scene.probe.mesh;

    SoInput in;
    ASSERT_TRUE(in.openFile(path.c_str()));
    // readAll returns null on failure. The model is ref'd on its own so it survives being added
    // under the generator and can be released after root.
    SoSeparator* model = SoDB::readAll(&in);
    ASSERT_TRUE(model);
    model->ref();
    SoSeparator* root = new SoSeparator;
    root->ref();
    SoGenerateWingedEdge* generator = new SoGenerateWingedEdge;
    root->addChild(generator);
    generator->addChild(model);
    MeshProbe probe;
    generator->addChild(probe.node);
    renderScene(root, 32, 32);
    ASSERT_TRUE(probe.mesh);
    const SbWingedEdge& again = *probe.mesh;
    EXPECT_TRUE(WingedEdgeChecker::check(again));
    // The exported cube is one object block, so the rebuilt mesh must have exactly one object.
    ASSERT_EQ(again.objects.size(), 1u);
    EXPECT_EQ(again.getNumFaces(), original.getNumFaces());
    EXPECT_EQ(again.getNumEdges(), original.getNumEdges());
    EXPECT_EQ(again.getNumVertices(), original.getNumVertices());
    EXPECT_TRUE(meshTriangles(again) == meshTriangles(original));
    // The vertices come in the order the strips first use them; match them by position.
    for (const SbWEVertex& v : again.objects.front().vertices) {
        const SbWEVertex* match = nullptr;
        for (const SbWEVertex& o : original.objects.front().vertices)
            if ((v.position - o.position).length() < 1e-5f)
                match = &o;
        ASSERT_TRUE(match);
        EXPECT_TRUE((v.normal - match->normal).length() < 1e-5f);
    }
    // Both references taken above must be dropped; model keeps its own until the end.
    root->unref();
    model->unref();
}

TEST(WingedEdgeOutputRender, OneFilePerRequest)
{
    const std::string path = outputPath("wrl");
    ExportScene scene(squareGeometry, path);
    scene.output->requestVrmlOutput();
    scene.render();
    ASSERT_TRUE(fileExists(path));
    // The file is removed so that any later write would show up as the file reappearing.
    std::remove(path.c_str());
    scene.render(3);
    EXPECT_FALSE(fileExists(path)); // the request was used up
    // Each new request writes again, and the .wrl path here holds Inventor text: the requested
    // format, not the file extension, decides the content.
    for (int i = 0; i < 2; ++i) {
        scene.output->requestInventorOutput();
        scene.render();
        EXPECT_TRUE(fileExists(path));
        EXPECT_EQ(readFile(path), squareInventor);
        std::remove(path.c_str());
    }
}

// InTemporaryFolder supplies the folder where a write to the fallback name output.wrl ends up.
TEST(WingedEdgeOutputRender, EmptyFilenameWritesOutputWrl)
{
    InTemporaryFolder folder;
    ExportScene scene(squareGeometry, "");
    scene.output->requestInventorOutput();
    scene.render();
    // The fallback name keeps the .wrl ending even for an Inventor request.
    EXPECT_EQ(readFile(folder.folder + "/output.wrl"), squareInventor);
}

TEST(WingedEdgeOutputRender, FailuresAreReported)
{
    {
        // Messages printed during the block are collected until stop(), so the text of each
        // failure can be checked.
        CaptureStdout capture;
        ExportScene scene(squareGeometry, "/nonexistent-folder/mesh.wrl");
        scene.output->requestVrmlOutput();
        scene.render();
        const std::string printed = capture.stop();
        EXPECT_NE(printed.find("SoWingedEdgeOutput::doAction: cannot open "
                               "\"/nonexistent-folder/mesh.wrl\" for writing"),
                  std::string::npos) << printed;
        // A file that could not be opened clears written and disarms the request, so the next
        // frame does not try again.
        EXPECT_FALSE(scene.output->written);
        EXPECT_FALSE(scene.output->isArmed());
        // A later request with a good name writes, and says so.
        const std::string path = outputPath("later.wrl");
        // Only a new request after a new name arms the node once more.
        scene.output->filename = path.c_str();
        scene.output->requestVrmlOutput();
        EXPECT_TRUE(scene.output->isArmed());
        scene.render();
        EXPECT_TRUE(scene.output->written);
        EXPECT_TRUE(fileExists(path));
        // A cancelled request writes nothing.
        std::remove(path.c_str());
        scene.output->requestVrmlOutput();
        // Cancelling before the frame disarms the request, so the render writes nothing.
        scene.output->cancelRequest();
        scene.render();
        EXPECT_FALSE(fileExists(path));
    }
    {
        // Without a generator above there is no mesh to write.
        const std::string path = outputPath("wrl");
        CaptureStdout capture;
        SoWingedEdgeOutput* output = new SoWingedEdgeOutput;
        output->ref();
        output->filename = path.c_str();
        output->requestVrmlOutput();
        SoCallbackAction action{SbViewportRegion(32, 32)};
        // The node is traversed alone, with no element set by a generator or callback, so it
        // reports that no mesh exists.
        action.apply(output);
        output->unref();
        const std::string printed = capture.stop();
        EXPECT_FALSE(fileExists(path));
        EXPECT_NE(printed.find("no winged-edge mesh"), std::string::npos) << printed;
    }
    {
        // A full device: the write fails and is reported.
        if (fileExists("/dev/full")) {
            CaptureStdout capture;
            // /dev/full opens fine but every write fails, so this checks a write error apart from
            // an open error.
            ExportScene scene(cubeGeometry, "/dev/full");
            scene.output->requestInventorOutput();
            scene.render();
            const std::string printed = capture.stop();
            EXPECT_NE(printed.find("writing \"/dev/full\" failed"), std::string::npos) << printed;
            EXPECT_FALSE(scene.output->written);
        }
    }
}

// Numbers are written with a decimal point whatever the user's locale says.
TEST(WingedEdgeOutputRender, WritesPointDecimalsInAnyLocale)
{
    const std::string locales = germanLocalePath();
    if (locales.empty())
        GTEST_SKIP() << "no German locale can be made here";
    // setlocale's returned string can be overwritten by a later call, so the name is copied before
    // switching.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ::setenv("LOCPATH", locales.c_str(), 1);
    // setlocale returns null when the locale under LOCPATH cannot be loaded.
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    char probe[32];
    // Formatted under the new locale, this proves that the comma is really in force.
    std::snprintf(probe, sizeof probe, "%f", 1.5);
    std::string texts[2];
    if (switched) {
        for (bool vrml : {false, true}) {
            const std::string path = outputPath(vrml ? "wrl" : "iv");
            ExportScene scene(squareGeometry, path);
            vrml ? scene.output->requestVrmlOutput() : scene.output->requestInventorOutput();
            scene.render();
            texts[vrml] = readFile(path);
        }
    }
    // Locale and LOCPATH are restored before any ASSERT, because a failing ASSERT returns at once
    // and would leave them changed for later tests.
    std::setlocale(LC_ALL, previous.c_str());
    ::unsetenv("LOCPATH");
    ASSERT_TRUE(switched);
    ASSERT_STREQ(probe, "1,500000"); // the locale is really in force
    EXPECT_EQ(texts[0], squareInventor);
    EXPECT_EQ(texts[1], squareVrml);
}

// An object without vertices or faces still gives a block whose lists are empty, and the file
// stays readable; an empty mesh gives the header alone.
TEST(WingedEdgeOutputRender, EmptyObjectsStayReadable)
{
    SbWingedEdge mesh;
    // Object id 3 with no vertices, edges or faces.
    mesh.objects.emplace_back(3);
    for (bool vrml : {false, true}) {
        SCOPED_TRACE(vrml ? "VRML" : "Inventor");
        const std::string path = outputPath(vrml ? "wrl" : "iv");
        SoSeparator* root = new SoSeparator;
        root->ref();
        SoCallback* publish = new SoCallback;
        publish->setCallback(publishMesh, &mesh);
        root->addChild(publish);
        SoWingedEdgeOutput* output = new SoWingedEdgeOutput;
        output->filename = path.c_str();
        root->addChild(output);
        vrml ? output->requestVrmlOutput() : output->requestInventorOutput();
        SoCallbackAction action{SbViewportRegion(32, 32)};
        action.apply(root);
        root->unref();
        const std::string text = readFile(path);
        if (vrml)
            EXPECT_NE(text.find("Coordinate { point [\n          ]\n"), std::string::npos) << text;
        else
            EXPECT_NE(text.find("      point [\n        ]\n"), std::string::npos) << text;
        // An empty index list is closed by a lone "]" at the index indent. No row carries -1.
        EXPECT_NE(text.find("coordIndex [\n" + std::string(vrml ? 10 : 8, ' ') + "]\n\n"), std::string::npos) << text;
        bool readOk = false;
        // The file must still read back without error, giving zero triangles.
        EXPECT_TRUE(fileTriangles(path, &readOk).empty());
        EXPECT_TRUE(readOk) << text;
    }
    {
        const std::string path = outputPath("iv");
        ExportScene scene(squareGeometry, path);
        // With mesh building turned off, the file is expected to hold only the header and an empty
        // outer Separator.
        scene.generator->doBuildWingedEdge.setValue(FALSE);
        scene.output->requestInventorOutput();
        scene.render();
        EXPECT_EQ(readFile(path), "#Inventor V2.1 ascii\n#Produced by Lumetra\n\nSeparator {\n\n}\n");
    }
}
