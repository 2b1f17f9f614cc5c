// Subdivision positions against peer libraries where the rules agree: CGAL's Catmull-Clark and
// Loop on crease-free closed meshes, its Doo-Sabin on quad meshes, and OpenMesh's modified
// Butterfly where both ends of every edge are irregular (the 12-triangle cube, first step) or
// regular (the torus, every step).
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Subdivision_method_3/subdivision_methods_3.h>
#include <CGAL/Surface_mesh.h>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/ModifiedButterFlyT.hh>

#include "base/wingededge/SbWingedEdge.h"

#include "PeerMeshes.h"
#include "PointSets.h"
#include "StripModel.h"
#include "WingedEdgeChecker.h"
#include "WingedEdgeQuery.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using CgalMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace SM3 = CGAL::Subdivision_method_3;

struct Input {
    const char* name;
    std::function<void(SbWingedEdge&)> build;
};

// Closed meshes without creases.
const Input closedMeshes[] = {
    {"cube of quads", [](SbWingedEdge& m) { StripModel::cubeStrips().buildInto(m); m.polygonate(0.2); }},
    {"cube of triangles", [](SbWingedEdge& m) { StripModel::cubeStrips().buildInto(m); }},
    {"torus", [](SbWingedEdge& m) { StripModel::torus(8, 6).buildInto(m); }},
    {"icosphere", [](SbWingedEdge& m) { StripModel::icosphere(1.0f, 1).buildInto(m); }},
};

// Quad meshes: the strips' triangle pairs of a torus are planar and merge into quads with four
// edges at every vertex; the cube.
const Input quadMeshes[] = {
    {"quad torus", [](SbWingedEdge& m) { StripModel::torus(8, 6).buildInto(m); m.polygonate(0.2); }},
    {"cube of quads", [](SbWingedEdge& m) { StripModel::cubeStrips().buildInto(m); m.polygonate(0.2); }},
};

} // namespace

TEST(SbWESubdivisionPeers, CatmullClarkAgreesWithCgal)
{
    for (const Input& in : closedMeshes) {
        for (int steps = 1; steps <= 2; ++steps) {
            SCOPED_TRACE(std::string(in.name) + ", steps " + std::to_string(steps));
            SbWingedEdge mesh;
            in.build(mesh);
            CgalMesh peer = toCgal<Kernel>(mesh.objects.front());
            SM3::CatmullClark_subdivision(peer, CGAL::parameters::number_of_iterations(steps));
            mesh.objects.front().subdivideCatmullClark(steps, true);
            EXPECT_TRUE(samePointSets(positions(mesh.objects.front()), cgalPositions(peer), 1e-5f));
        }
    }
}

TEST(SbWESubdivisionPeers, DooSabinAgreesWithCgalOnQuads)
{
    for (const Input& in : quadMeshes) {
        SCOPED_TRACE(in.name);
        SbWingedEdge mesh;
        in.build(mesh);
        CgalMesh peer = toCgal<Kernel>(mesh.objects.front());
        SM3::DooSabin_subdivision(peer, CGAL::parameters::number_of_iterations(1));
        mesh.objects.front().subdivideDooSabin(1);
        EXPECT_TRUE(samePointSets(positions(mesh.objects.front()), cgalPositions(peer), 1e-5f));
    }
    // Every face of the quad torus stays a quad, so two steps agree too.
    SbWingedEdge mesh;
    quadMeshes[0].build(mesh);
    ASSERT_EQ(counts(mesh), (MeshCounts{48, 96, 48}));
    CgalMesh peer = toCgal<Kernel>(mesh.objects.front());
    SM3::DooSabin_subdivision(peer, CGAL::parameters::number_of_iterations(2));
    mesh.objects.front().subdivideDooSabin(2);
    EXPECT_TRUE(samePointSets(positions(mesh.objects.front()), cgalPositions(peer), 1e-5f));
}

TEST(SbWESubdivisionPeers, LoopAgreesWithCgal)
{
    for (const Input& in : closedMeshes) {
        if (std::string(in.name) == "cube of quads")
            continue; // Loop works on triangles; the driver would triangulate first
        for (int steps = 1; steps <= 3; ++steps) {
            SCOPED_TRACE(std::string(in.name) + ", steps " + std::to_string(steps));
            SbWingedEdge mesh;
            in.build(mesh);
            CgalMesh peer = toCgal<Kernel>(mesh.objects.front());
            SM3::Loop_subdivision(peer, CGAL::parameters::number_of_iterations(steps));
            mesh.objects.front().subdivideLoop(steps);
            EXPECT_TRUE(samePointSets(positions(mesh.objects.front()), cgalPositions(peer), 1e-5f));
        }
    }
}

TEST(SbWESubdivisionPeers, ButterflyAgreesWithOpenMeshWhereBothEndsAlike)
{
    using OmTri = OpenMesh::TriMesh_ArrayKernelT<>;
    struct Case {
        Input input;
        int steps;
    };
    const Case cases[] = {{closedMeshes[1], 1}, {closedMeshes[2], 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.name);
        SbWingedEdge mesh;
        c.input.build(mesh);
        OmTri peer = toOpenMesh<OmTri>(mesh.objects.front());
        OpenMesh::Subdivider::Uniform::ModifiedButterflyT<OmTri> butterfly;
        butterfly.attach(peer);
        butterfly(std::size_t(c.steps));
        butterfly.detach();
        mesh.objects.front().subdivideButterfly(c.steps);
        EXPECT_TRUE(samePointSets(positions(mesh.objects.front()), openMeshPositions(peer), 1e-5f));
    }
}
