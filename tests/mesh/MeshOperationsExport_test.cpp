// The meshes that the mesh operations leave, exported as Inventor through SoWingedEdgeOutput and
// read back by Coin: the file holds the same triangles as the mesh.
#include "MeshProbe.h"
#include "StripModel.h"
#include "WingedEdgeChecker.h"

#include "base/wingededge/SbWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"
#include "mesh/SoWingedEdgeOutput.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Only a callback action sets the winged-edge element, with no node and the mesh passed in as
// data; other actions pass the node with state unchanged.
void publishMesh(void* data, SoAction* action)
{
    if (action->isOfType(SoCallbackAction::getClassTypeId()))
        SoWingedEdgeElement::set(action->getState(), nullptr, static_cast<SbWingedEdge*>(data));
}

// Writes the mesh as Inventor: a callback node publishes it, the exporter below writes it.
void exportInventor(SbWingedEdge& mesh, const std::string& path)
{
    SoSeparator* root = new SoSeparator;
    // Referencing the root keeps the graph alive while the action runs; the unref below frees the
    // root and, with it, the two children it alone holds.
    root->ref();
    SoCallback* publish = new SoCallback;
    publish->setCallback(publishMesh, &mesh);
    SoWingedEdgeOutput* output = new SoWingedEdgeOutput;
    output->filename = path.c_str();
    output->requestInventorOutput();
    // The publishing node comes before the exporter so the element already holds the mesh when the
    // separator reaches the exporter.
    root->addChild(publish);
    root->addChild(output);
    SoCallbackAction action{SbViewportRegion(32, 32)};
    action.apply(root);
    root->unref();
}

// The cube as two objects of three faces each (around (-1, -1, -1) and around (1, 1, 1)).
void buildCubeHalves(SbWingedEdge& mesh)
{
    const std::vector<SbVec3f> p = StripModel::cubeStrips().coordinates;
    // The first list fans six triangles around point 0 and the second fans six around point 7, so
    // the two objects together cover the cube's twelve triangles.
    StripModel::triangles(p, {{{0, 2, 3}}, {{0, 3, 1}}, {{0, 1, 5}}, {{0, 5, 4}}, {{0, 4, 6}}, {{0, 6, 2}}})
        .withRadialNormals()
        .buildInto(mesh, 0);
    StripModel::triangles(p, {{{7, 3, 2}}, {{7, 2, 6}}, {{7, 6, 4}}, {{7, 4, 5}}, {{7, 5, 1}}, {{7, 1, 3}}})
        .withRadialNormals()
        .buildInto(mesh, 1);
}

} // namespace

TEST(MeshOperationsExport, CoinReadsTheSameTriangles)
{
    // `faces` is both the face count the operation must leave in the mesh and the number of
    // triangles the exported file must hold.
    struct Case {
        const char* name;
        std::function<void(SbWingedEdge&)> make;
        int faces;
    };
    const Case cases[] = {
        {"connected cube halves", [](SbWingedEdge& m) { buildCubeHalves(m); m.connect(); }, 12},
        {"polygonated and triangulated cube",
         [](SbWingedEdge& m) {
             StripModel::cubeStrips().buildInto(m);
             m.polygonate(0.2);
             m.objects.front().triangulate();
         },
         12},
        {"Catmull-Clark cube", [](SbWingedEdge& m) { StripModel::cubeStrips().buildInto(m); m.subdivide(2, 1); }, 72},
        {"Doo-Sabin cube", [](SbWingedEdge& m) { StripModel::cubeStrips().buildInto(m); m.subdivide(1, 1); }, 68},
        {"Loop torus", [](SbWingedEdge& m) { StripModel::torus(6, 5).buildInto(m); m.subdivide(3, 2); }, 960},
        {"Butterfly cube", [](SbWingedEdge& m) { StripModel::cubeStrips().buildInto(m); m.subdivide(4, 1); }, 48},
        {"Doo-Sabin square", [](SbWingedEdge& m) { StripModel::square().buildInto(m); m.subdivide(1, 2); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SbWingedEdge mesh;
        c.make(mesh);
        // Checking the count before exporting keeps a wrong operation apart from a wrong export.
        ASSERT_EQ(mesh.getNumFaces(), c.faces);
        const std::string path = outputPath(std::string(c.name) + ".iv");
        exportInventor(mesh, path);
        bool readOk = false;
        const std::vector<Triangle> found = fileTriangles(path, &readOk);
        ASSERT_TRUE(readOk);
        EXPECT_EQ(found.size(), std::size_t(c.faces));
        // This compares whole vectors, so the triangles read from the file must come in the same
        // order as the mesh's own list.
        EXPECT_TRUE(found == meshTriangles(mesh));
        // The mesh must still pass the structure checks once the export has read it.
        EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    }
}
