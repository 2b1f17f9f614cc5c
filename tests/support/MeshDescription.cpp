/*
 * Writes a mesh as text: one line per object, then one line for each of its vertices, edges and
 * faces in container order. Each line carries the record's fields and its pointers as ids, with -1
 * for a null pointer.
 */
#include "MeshDescription.h"

#include "base/wingededge/SbWingedEdge.h"

#include <sstream>

std::string describeMesh(const SbWingedEdge& mesh)
{
    std::ostringstream out;
    // The generic lambda handles vertex, edge and face pointers alike.
    auto id = [](const auto* r) { return r ? r->id : -1; };
    for (const SbWEObject& o : mesh.objects) {
        out << "object " << o.objectId << ' ' << o.numVertices << ' ' << o.numEdges << ' ' << o.numFaces << '\n';
        for (const SbWEVertex& v : o.vertices) {
            out << "v " << v.id << ' ' << v.objectId << ' ' << v.flags;
            // Position and normal alternate per axis: position x, normal x, position y, and so on.
            for (int a = 0; a < 3; ++a)
                out << ' ' << v.position[a] << ' ' << v.normal[a];
            // The edge list has variable length, so vertex lines differ in length.
            for (const SbWEEdge* e : v.edges)
                out << ' ' << id(e);
            out << '\n';
        }
        for (const SbWEEdge& e : o.edges)
            out << "e " << e.id << ' ' << e.objectId << ' ' << e.flags << ' ' << id(e.vertex1) << ' '
                << id(e.vertex2) << ' ' << id(e.face1) << ' ' << id(e.face2) << ' ' << id(e.prev1) << ' '
                << id(e.next1) << ' ' << id(e.prev2) << ' ' << id(e.next2) << '\n';
        for (const SbWEFace& f : o.faces) {
            out << "f " << f.id << ' ' << f.objectId << ' ' << f.flags;
            for (int a = 0; a < 3; ++a)
                out << ' ' << f.normal[a];
            // Face lines likewise end with however many edges the face lists.
            for (const SbWEEdge* e : f.edges)
                out << ' ' << id(e);
            out << '\n';
        }
    }
    return out.str();
}
