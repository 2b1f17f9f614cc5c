// The generator node: which geometry becomes which object, in which space, when the mesh is built
// and copied, what is published, and how bad input is reported.  Every scene is rendered (or
// called back) through an outer separator, so a missing cache invalidation shows.
#include "CaptureStdout.h"
#include "MeshProbe.h"
#include "RenderHarness.h"
#include "WingedEdgeChecker.h"

#include "base/wingededge/SbWingedEdge.h"
#include "mesh/SoGenerateWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/SoPath.h>

#include <gtest/gtest.h>

#include <string>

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
