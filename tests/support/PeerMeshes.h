#pragma once
// Our winged-edge objects as the meshes of peer libraries (CGAL's Surface_mesh, OpenMesh's
// polygon mesh) and back to point lists, for oracle tests and benchmarks.  Header-only, so that
// only the files that use a peer pay for its headers; include the peer's headers first.
#include "base/wingededge/SbWEObject.h"

#include <Inventor/SbVec3f.h>

#include <unordered_map>
#include <vector>

// Faces as index lists in ring-walk order; vertex indices are list positions.
inline std::vector<std::vector<int>> faceIndexLists(const SbWEObject& object)
{
    std::unordered_map<const SbWEVertex*, int> position;
    for (const SbWEVertex& v : object.vertices)
        position.emplace(&v, int(position.size()));
    std::vector<std::vector<int>> out;
    for (const SbWEFace& f : object.faces) {
        out.emplace_back();
        for (const SbWEVertex* v : f.ringWalk())
            out.back().push_back(position.at(v));
    }
    return out;
}

#ifdef CGAL_SURFACE_MESH_H
template <class Kernel>
CGAL::Surface_mesh<typename Kernel::Point_3> toCgal(const SbWEObject& object)
{
    using Mesh = CGAL::Surface_mesh<typename Kernel::Point_3>;
    Mesh mesh;
    std::vector<typename Mesh::Vertex_index> vertex;
    for (const SbWEVertex& v : object.vertices)
        vertex.push_back(mesh.add_vertex(typename Kernel::Point_3(v.position[0], v.position[1], v.position[2])));
    std::vector<typename Mesh::Vertex_index> face;
    for (const std::vector<int>& f : faceIndexLists(object)) {
        face.clear();
        for (int i : f)
            face.push_back(vertex[std::size_t(i)]);
        mesh.add_face(face);
    }
    return mesh;
}

template <class Point>
std::vector<SbVec3f> cgalPositions(const CGAL::Surface_mesh<Point>& mesh)
{
    std::vector<SbVec3f> out;
    for (auto v : mesh.vertices()) {
        const Point& p = mesh.point(v);
        out.emplace_back(float(p.x()), float(p.y()), float(p.z()));
    }
    return out;
}
#endif

#if defined(OPENMESH_POLY_MESH_ARRAY_KERNEL_HH) || defined(OPENMESH_TRIMESH_ARRAY_KERNEL_HH)
template <class Mesh>
Mesh toOpenMesh(const SbWEObject& object)
{
    Mesh mesh;
    std::vector<typename Mesh::VertexHandle> vertex;
    for (const SbWEVertex& v : object.vertices)
        vertex.push_back(mesh.add_vertex(typename Mesh::Point(v.position[0], v.position[1], v.position[2])));
    std::vector<typename Mesh::VertexHandle> face;
    for (const std::vector<int>& f : faceIndexLists(object)) {
        face.clear();
        for (int i : f)
            face.push_back(vertex[std::size_t(i)]);
        mesh.add_face(face);
    }
    return mesh;
}

template <class Mesh>
std::vector<SbVec3f> openMeshPositions(const Mesh& mesh)
{
    std::vector<SbVec3f> out;
    for (auto v : mesh.vertices()) {
        const auto& p = mesh.point(v);
        out.emplace_back(float(p[0]), float(p[1]), float(p[2]));
    }
    return out;
}
#endif
