// The generator node: which geometry becomes which object, in which space, when the mesh is built
// and copied, what is published, and how bad input is reported.  Every scene is rendered (or
// called back) through an outer separator, so a missing cache invalidation shows.
#include "CaptureStdout.h"
#include "MeshDescription.h"
#include "MeshProbe.h"
#include "StripModel.h"
#include "CaptureStdout.h"
#include "RenderHarness.h"
#include "WingedEdgeChecker.h"

#include "base/wingededge/SbWingedEdge.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/SoPath.h>

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A unit square of two triangles in the xy plane, wound counterclockwise about +z.
const char* squareGeometry = R"(
    Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }
    IndexedTriangleStripSet { coordIndex [ 0, 1, 2, 3, -1 ] }
)";

SoGenerateWingedEdge* generatorIn(SoNode* root)
{
    SoSearchAction search;
    search.setType(SoGenerateWingedEdge::getClassTypeId());
    search.apply(root);
    return search.getPath() ? static_cast<SoGenerateWingedEdge*>(search.getPath()->getTail()) : nullptr;
}

// The scene "Separator { SoGenerateWingedEdge { <body> <probe> } }".
struct Scene {
    explicit Scene(const std::string& body, const std::string& generatorFields = "")
    {
        root = readScene("Separator { SoGenerateWingedEdge { " + generatorFields + "\n" + body + " } }");
        if (!root)
            return;
        generator = generatorIn(root);
        if (generator)
            generator->addChild(probe.node);
    }
    ~Scene()
    {
        if (root)
            root->unref();
    }
    void render(int frames = 1) { renderScene(root, 32, 32, nullptr, SbColor(0, 0, 0), frames); }
    void callback()
    {
        SoCallbackAction action{SbViewportRegion(32, 32)};
        action.apply(root);
    }
    SoSeparator* root = nullptr;
    SoGenerateWingedEdge* generator = nullptr;
    MeshProbe probe;
};

SbVec3f vertexPosition(const SbWEObject& o, int id)
{
    for (const SbWEVertex& v : o.vertices)
        if (v.id == id)
            return v.position;
    return SbVec3f(-99, -99, -99);
}

} // namespace

TEST(GenerateWingedEdgeRender, TwoStripSetsBecomeTwoObjects)
{
    Scene scene(R"(
        Separator {
            Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }
            Normal { vector [ 0 0 1 ] }
            IndexedTriangleStripSet { coordIndex [ 0, 1, 2, 3, -1 ] normalIndex [ 0, 0, 0, 0, -1 ] }
        }
        Separator {
            Coordinate3 { point [ 0 0 5, 1 0 5, 0 1 5 ] }
            Normal { vector [ 0 0 -1 ] }
            IndexedTriangleStripSet { coordIndex [ 0, 1, 2 ] normalIndex [ 0, 0, 0 ] }
        }
    )");
    ASSERT_TRUE(scene.generator);
    scene.render();
    ASSERT_TRUE(scene.probe.mesh);
    const SbWingedEdge& mesh = *scene.probe.mesh;
    ASSERT_EQ(mesh.objects.size(), 2u);
    EXPECT_EQ(mesh.objects.front().objectId, 0);
    EXPECT_EQ(mesh.objects.back().objectId, 1);
    EXPECT_EQ(mesh.objects.front().faces.size(), 2u);
    EXPECT_EQ(mesh.objects.back().faces.size(), 1u);
    EXPECT_EQ(mesh.getNumVertices(), 7);
    EXPECT_EQ(mesh.getNumEdges(), 8);
    EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    // The given normals decide the orientation: +z for the square, -z for the triangle.
    for (const SbWEFace& f : mesh.objects.front().faces)
        EXPECT_NEAR(f.normal[2], 1.0f, 1e-6f);
    EXPECT_NEAR(mesh.objects.back().faces.front().normal[2], -1.0f, 1e-6f);
    // Published settings come from the fields.
    EXPECT_EQ(mesh.copyCurrent, 1);
    EXPECT_EQ(mesh.visualizationMode, 2);
    EXPECT_EQ(mesh.curvatureMode, 1);
    EXPECT_DOUBLE_EQ(mesh.threshold, 1.0);
}

TEST(GenerateWingedEdgeRender, GeometryIsBuiltInTheGeneratorsSpace)
{
    // Turned half around the x axis, then moved: the strip now winds about -z, and so does the
    // given normal once it is turned as a direction.
    Scene scene(R"(
        Transform { translation 10 0 0 rotation 1 0 0 3.14159265 }
        Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }
        Normal { vector [ 0 0 1 ] }
        IndexedTriangleStripSet { coordIndex [ 0, 1, 2, -1 ] normalIndex [ 0, 0, 0, -1 ] }
    )");
    scene.render();
    ASSERT_TRUE(scene.probe.mesh);
    const SbWEObject& o = scene.probe.mesh->objects.front();
    // Vertex ids follow first use: 0, 1, 2 are the coordinates 0, 1, 2.
    const SbVec3f p1 = vertexPosition(o, 1), p2 = vertexPosition(o, 2);
    EXPECT_TRUE((vertexPosition(o, 0) - SbVec3f(10, 0, 0)).length() < 1e-5f);
    EXPECT_TRUE((p1 - SbVec3f(11, 0, 0)).length() < 1e-5f) << p1[0] << " " << p1[1] << " " << p1[2];
    EXPECT_TRUE((p2 - SbVec3f(10, -1, 0)).length() < 1e-5f) << p2[0] << " " << p2[1] << " " << p2[2];
    EXPECT_NEAR(o.faces.front().normal[2], -1.0f, 1e-6f);
    EXPECT_TRUE(WingedEdgeChecker::check(*scene.probe.mesh));
}

namespace {

const char* triangleGeometry =
    "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } IndexedTriangleStripSet { coordIndex [ 0, 1, 2, -1 ] }";

// Counts the matrix and callback traversals that reach it.
void countMatrixTraversals(void* count, SoAction* action)
{
    if (action->isOfType(SoCallbackAction::getClassTypeId()) || action->isOfType(SoGetMatrixAction::getClassTypeId()))
        ++*static_cast<int*>(count);
}

} // namespace

// Every object's transform, in every way a scene can give one: a node before all objects, groups
// that are no separators, switches on and off the way, a shared subgraph under two transforms.
// The matrices come from one pass: the node before the objects is passed once, for 3 objects as
// for 60.
TEST(GenerateWingedEdgeRender, ManyObjectsTakeTheirMatricesFromOneTraversal)
{
    int passes[2] = {0, 0};
    const int counts[2] = {3, 60};
    for (int run = 0; run < 2; ++run) {
        const int n = counts[run];
        SCOPED_TRACE(std::to_string(n) + " objects");
        std::string body = "Translation { translation 1 0 0 } Group { Translation { translation 0 0 10 } }\n"
                           "Switch { whichChild 1 Translation { translation 0 0 99 } Translation { translation 0 0 1 } }\n";
        for (int k = 0; k < n; ++k)
            body += "Separator { Translation { translation 0 " + std::to_string(k) + " 0 } " + triangleGeometry + " }\n";
        body += std::string("Switch { whichChild 0 Separator { Translation { translation 0 0 100 } ") + triangleGeometry +
                " } Separator { " + triangleGeometry + " } }\n";
        body += std::string("DEF Shared Separator { ") + triangleGeometry +
                " } Translation { translation 0 0 1000 } USE Shared\n";
        body += std::string("Group { Translation { translation 0 0 5 } ") + triangleGeometry + " } " +
                triangleGeometry + "\n";
        Scene scene(body);
        ASSERT_TRUE(scene.generator);
        SoCallback* counter = new SoCallback;
        counter->setCallback(countMatrixTraversals, &passes[run]);
        scene.generator->insertChild(counter, 0);
        scene.render();
        ASSERT_TRUE(scene.probe.mesh);
        const SbWingedEdge& mesh = *scene.probe.mesh;
        ASSERT_EQ(int(mesh.objects.size()), n + 5);
        std::vector<SbVec3f> expected;
        for (int k = 0; k < n; ++k)
            expected.emplace_back(1.0f, float(k), 11.0f);
        expected.emplace_back(1.0f, 0.0f, 111.0f);  // the switch's chosen child
        expected.emplace_back(1.0f, 0.0f, 11.0f);   // the shared subgraph ...
        expected.emplace_back(1.0f, 0.0f, 1011.0f); // ... and its second use
        expected.emplace_back(1.0f, 0.0f, 1016.0f); // in a group that is no separator ...
        expected.emplace_back(1.0f, 0.0f, 1016.0f); // ... whose transform reaches past it
        int i = 0;
        for (const SbWEObject& o : mesh.objects) {
            EXPECT_EQ(o.objectId, i);
            const SbVec3f p = vertexPosition(o, 0);
            EXPECT_TRUE((p - expected[std::size_t(i)]).length() < 1e-5f)
                << "object " << i << ": " << p[0] << " " << p[1] << " " << p[2];
            ++i;
        }
    }
    EXPECT_EQ(passes[0], passes[1]);
    EXPECT_EQ(passes[1], 1);
}

TEST(GenerateWingedEdgeRender, BuildsOnceAndPublishesTheSamePointer)
{
    Scene scene(squareGeometry);
    scene.render(3);
    ASSERT_TRUE(scene.probe.mesh);
    EXPECT_EQ(scene.probe.visits, 3); // the generator ran in every frame
    SbWingedEdge* first = scene.probe.mesh;
    first->modified = 1; // as the modifier would; a copy would reset it
    scene.callback();
    EXPECT_EQ(scene.probe.mesh, first);
    EXPECT_EQ(first->modified, 1);

    // Changing the working copy in place does not touch the mesh as built ...
    first->clear();
    scene.render();
    EXPECT_EQ(scene.probe.faces, 0);
    EXPECT_EQ(scene.generator->getNumOriginalFaces(), 2);
    // ... and a reset copies it in again, with the fields pushed anew.
    scene.generator->visualizationMode.setValue(5);
    scene.generator->resetWorkingMesh();
    scene.render();
    EXPECT_EQ(scene.probe.mesh, first);
    EXPECT_EQ(scene.probe.faces, 2);
    EXPECT_EQ(first->visualizationMode, 5);
    EXPECT_EQ(first->modified, 0);
}

// The mesh as built is kept as its strips: a refresh of the working copy must give it record for
// record, whatever became of the working copy and of the scene since the build, and must not
// repeat the build's messages (a copy prints nothing).
TEST(GenerateWingedEdgeRender, ARefreshGivesTheMeshAsBuiltQuietly)
{
    // A torus with its normals, and three triangles on one edge beside it.
    const std::string nonManifold = R"(
        Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 0 -1 0, 0 0 1, 1 1 0 ] }
        IndexedTriangleStripSet { coordIndex [ 0, 1, 2, 5, -1, 1, 0, 3, -1, 0, 1, 4 ] }
    )";
    Scene scene("Separator { " + StripModel::torus(12, 8).inventorText() + " } Separator { " +
                nonManifold + " }");
    ASSERT_TRUE(scene.root);
    CaptureStdout building;
    scene.render();
    EXPECT_NE(building.stop().find("Error: This is not a 2-manifold!"), std::string::npos);
    ASSERT_TRUE(scene.probe.mesh);
    SbWingedEdge* mesh = scene.probe.mesh;
    ASSERT_EQ(mesh->objects.size(), 2u);
    const std::string asBuilt = describeMesh(*mesh);
    const int faces = mesh->getNumFaces();

    // The working copy changed in place, and the scene's points and strips changed without a
    // rebuild being requested.
    mesh->objects.front().subdivideLoop(1);
    mesh->objects.back().vertices.begin()->position += SbVec3f(1, 0, 0);
    ASSERT_NE(mesh->getNumFaces(), faces);
    SoSearchAction search;
    search.setType(SoIndexedTriangleStripSet::getClassTypeId());
    search.apply(scene.root);
    ASSERT_TRUE(search.getPath());
    static_cast<SoIndexedTriangleStripSet*>(search.getPath()->getTail())->coordIndex.setNum(3);

    for (int refresh = 0; refresh < 2; ++refresh) {
        SCOPED_TRACE(refresh);
        scene.generator->resetWorkingMesh();
        CaptureStdout refreshing;
        scene.render();
        EXPECT_EQ(refreshing.stop(), "");
        EXPECT_EQ(scene.probe.mesh, mesh);
        EXPECT_EQ(describeMesh(*mesh), asBuilt);
        EXPECT_EQ(scene.generator->getNumOriginalFaces(), faces);
        EXPECT_EQ(mesh->copyCurrent, 1);
    }
}

// A rebuild that finds no geometry clears the working copy and keeps its settings.
TEST(GenerateWingedEdgeRender, ARebuildWithoutGeometryKeepsTheSettings)
{
    Scene scene(squareGeometry, "curvatureMode 3 visualizationMode 5");
    scene.render();
    ASSERT_TRUE(scene.probe.mesh);
    EXPECT_EQ(scene.probe.faces, 2);
    scene.probe.mesh->modified = 1;
    SoSearchAction search;
    search.setType(SoIndexedTriangleStripSet::getClassTypeId());
    search.apply(scene.root);
    ASSERT_TRUE(search.getPath());
    static_cast<SoGroup*>(search.getPath()->getNodeFromTail(1))->removeChild(search.getPath()->getTail());
    scene.generator->requestRebuild();
    scene.render();
    EXPECT_EQ(scene.probe.faces, 0);
    EXPECT_EQ(scene.probe.mesh->curvatureMode, 3);
    EXPECT_EQ(scene.probe.mesh->visualizationMode, 5);
    EXPECT_EQ(scene.probe.mesh->modified, 1);
    EXPECT_EQ(scene.probe.mesh->copyCurrent, 0);
    EXPECT_EQ(scene.generator->getNumOriginalFaces(), 0);
}

TEST(GenerateWingedEdgeRender, SwitchingTheBuildOffPublishesAnEmptyMesh)
{
    Scene scene(squareGeometry, "curvatureMode 3");
    scene.render();
    EXPECT_EQ(scene.probe.faces, 2);
    scene.generator->doBuildWingedEdge.setValue(FALSE);
    scene.render();
    ASSERT_TRUE(scene.probe.mesh);
    EXPECT_EQ(scene.probe.faces, 0);
    EXPECT_EQ(scene.probe.mesh->curvatureMode, 1);
    EXPECT_EQ(scene.probe.mesh->copyCurrent, 0);
    scene.generator->doBuildWingedEdge.setValue(TRUE);
    scene.generator->requestRebuild();
    scene.render();
    EXPECT_EQ(scene.probe.faces, 2);
    EXPECT_EQ(scene.probe.mesh->curvatureMode, 3);
}

TEST(GenerateWingedEdgeRender, RebuildReadsTheCurrentGeometry)
{
    Scene scene(squareGeometry);
    scene.render();
    EXPECT_EQ(scene.probe.faces, 2);
    // A third triangle, without a field of the generator changing.
    SoSearchAction search;
    search.setType(SoIndexedTriangleStripSet::getClassTypeId());
    search.apply(scene.root);
    ASSERT_TRUE(search.getPath());
    auto* strips = static_cast<SoIndexedTriangleStripSet*>(search.getPath()->getTail());
    scene.render();
    EXPECT_EQ(scene.probe.faces, 2); // no rebuild without a request
    strips->coordIndex.setValues(0, 6, std::vector<int32_t>{0, 1, 2, 3, 0, -1}.data());
    scene.generator->requestRebuild();
    scene.render();
    EXPECT_EQ(scene.probe.faces, 3);
    EXPECT_EQ(scene.generator->getNumOriginalFaces(), 3);
}

TEST(GenerateWingedEdgeRender, NoStripSetPublishesAnEmptyMesh)
{
    Scene scene("Coordinate3 { point [ 0 0 0 ] }");
    scene.render();
    ASSERT_TRUE(scene.probe.mesh);
    EXPECT_EQ(scene.probe.faces, 0);
    EXPECT_TRUE(scene.probe.mesh->objects.empty());
}

TEST(GenerateWingedEdgeRender, VertexPropertyWithoutAnyCoordinate3)
{
    Scene scene(R"(
        IndexedTriangleStripSet {
            vertexProperty VertexProperty { vertex [ 0 0 0, 1 0 0, 0 1 0 ] normal [ 0 0 -1 ] }
            coordIndex [ 0, 1, 2 ] normalIndex [ 0, 0, 0 ]
        }
    )");
    scene.render();
    ASSERT_EQ(scene.probe.faces, 1);
    EXPECT_NEAR(scene.probe.mesh->objects.front().faces.front().normal[2], -1.0f, 1e-6f);
}

// Bad input: each case names the strip set in a warning, and the rest of the model still builds.
TEST(GenerateWingedEdgeRender, BadInputIsReportedAndSkipped)
{
    struct Case {
        const char* name;
        const char* body;
        int faces;             // of the whole mesh
        int objects;
        const char* message;   // expected part of the warning
        float normalZ;         // of the first object's first face
    };
    const Case cases[] = {
        {"coordIndex outside the points",
         R"(Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0, 2 0 0 ] }
            DEF Box01 IndexedTriangleStripSet { coordIndex [ 0, 1, 2, 3, -1, 0, 1, 9, -1, 1, 4, 3 ] })",
         3, 1, "IndexedTriangleStripSet 0 \"Box01\": 1 coordIndex entries (the first 9) lie outside its 5 points", 1.0f},
        {"normalIndex outside the normals",
         R"(Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }
            Normal { vector [ 0 0 -1 ] }
            IndexedTriangleStripSet { coordIndex [ 0, 1, 2 ] normalIndex [ 0, 0, 4 ] })",
         1, 1, "IndexedTriangleStripSet 0: 1 normalIndex entries (the first 4) lie outside its 1 normals", 1.0f},
        {"a strip set without its own Coordinate3",
         R"(Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }
            IndexedTriangleStripSet { coordIndex [ 0, 1, 2 ] }
            IndexedTriangleStripSet { coordIndex [ 0, 2, 1 ] })",
         1, 1, "IndexedTriangleStripSet 1 has no Coordinate3 of its own", 1.0f},
        {"neither Coordinate3 nor vertexProperty",
         R"(IndexedTriangleStripSet { coordIndex [ 0, 1, 2 ] })",
         0, 0, "IndexedTriangleStripSet 0 has neither a Coordinate3 nor a vertexProperty", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStdout capture;
        Scene scene(c.body);
        scene.render();
        const std::string printed = capture.stop();
        ASSERT_TRUE(scene.probe.mesh);
        EXPECT_EQ(scene.probe.faces, c.faces);
        EXPECT_EQ(int(scene.probe.mesh->objects.size()), c.objects);
        EXPECT_NE(printed.find("SoGenerateWingedEdge::build: " + std::string(c.message)),
                  std::string::npos) << printed;
        int ours = 0;
        for (std::size_t at = printed.find("SoGenerateWingedEdge"); at != std::string::npos;
             at = printed.find("SoGenerateWingedEdge", at + 1))
            ++ours;
        EXPECT_EQ(ours, 1) << printed;
        EXPECT_TRUE(WingedEdgeChecker::check(*scene.probe.mesh));
        if (c.objects > 0) {
            EXPECT_NEAR(scene.probe.mesh->objects.front().faces.front().normal[2], c.normalZ, 1e-6f);
        }
    }
}

// Points that are not finite in the generator's space are reported and left out with their
// triangles; huge but finite coordinates build with proper normals.  No step of the build raises
// a floating-point fault (overflow, invalid operation, division by zero).
TEST(GenerateWingedEdgeRender, NonFiniteAndHugeCoordinates)
{
    struct Case {
        const char* name;
        const char* body;
        int faces;
        const char* message; // expected part of the console text, or "" for none
    };
    const Case cases[] = {
        {"points overflow under a scale",
         R"(Scale { scaleFactor 1e30 1e30 1e30 }
            Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0, 1e10 1 0 ] }
            IndexedTriangleStripSet { coordIndex [ 0, 1, 2, 3, -1, 3, 1, 4, -1 ] })",
         2, "SoGenerateWingedEdge::build: IndexedTriangleStripSet 0: 1 points are not finite in the "
            "generator's space (the first is point 4); the triangles using them are skipped"},
        {"a point sent to infinity by a projective matrix",
         R"(MatrixTransform { matrix 1 0 0 0  0 1 0 0  0 0 1 1  0 0 0 1 }
            Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0, 0 0 -1 ] }
            IndexedTriangleStripSet { coordIndex [ 0, 1, 2, 3, -1, 3, 1, 4, -1 ] })",
         2, "IndexedTriangleStripSet 0: 1 points are not finite in the generator's space (the first is point 4)"},
        {"a normal that overflows",
         R"(Scale { scaleFactor 1e30 1e30 1e30 }
            Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }
            Normal { vector [ 0 0 1e20 ] }
            IndexedTriangleStripSet { coordIndex [ 0, 1, 2 ] normalIndex [ 0, 0, 0 ] })",
         1, "IndexedTriangleStripSet 0: 1 normals are not finite in the generator's space (the first "
            "is normal 0); their vertices take the normals of their faces"},
        {"coordinates near 1e30",
         R"(Coordinate3 { point [ 0 0 0, 1e30 0 0, 0 1e30 0, 1e30 1e30 0 ] }
            IndexedTriangleStripSet { coordIndex [ 0, 1, 2, 3 ] })",
         2, ""},
        {"coordinates near 1e30 by a scale",
         R"(Scale { scaleFactor 3e29 3e29 3e29 }
            Coordinate3 { point [ 0 0 0, 3 0 0, 0 3 0, 3 3 0 ] }
            IndexedTriangleStripSet { coordIndex [ 0, 1, 2, 3 ] })",
         2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.body);
        ASSERT_TRUE(scene.generator);
        CaptureStdout console;
        std::feclearexcept(FE_ALL_EXCEPT);
        scene.callback();
        const int faults = std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
        const std::string out = console.stop();
        EXPECT_EQ(faults, 0);
        ASSERT_TRUE(scene.probe.mesh);
        EXPECT_EQ(scene.probe.faces, c.faces);
        if (*c.message)
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        else
            EXPECT_EQ(out, "");
        EXPECT_TRUE(WingedEdgeChecker::check(*scene.probe.mesh));
        for (const SbWEObject& o : scene.probe.mesh->objects) {
            for (const SbWEVertex& v : o.vertices) {
                for (int k = 0; k < 3; ++k) {
                    EXPECT_TRUE(std::isfinite(v.position[k]));
                    EXPECT_TRUE(std::isfinite(v.normal[k]));
                }
                EXPECT_NEAR(v.normal.length(), 1.0f, 1e-5f);
            }
            for (const SbWEFace& f : o.faces)
                EXPECT_NEAR(f.normal[2], 1.0f, 1e-6f);
        }
    }
}
