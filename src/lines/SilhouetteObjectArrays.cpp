/*
 * Flattens one winged-edge object into slot-indexed arrays for the silhouette searches. build
 * fills faces, edges, pairs, border and sharp in one pass over the records. planes, normals and
 * directions read the faces and edges arrays. releaseBuildData frees faces and pairs once the
 * searches are built, and bytes reports what stays held.
 */
#include "lines/SilhouetteObjectArrays.h"

#include "base/wingededge/SbWEObject.h"

void SilhouetteObjectArrays::build(SbWEObject& object, double cosSharp)
{
    *this = SilhouetteObjectArrays();
    HugeVector<std::uint32_t> savedFlags;
    faces.reserve(object.faces.size());
    savedFlags.reserve(object.faces.size());
    for (SbWEFace& f : object.faces) {
        savedFlags.push_back(f.flags);
        // Each face's flags word temporarily holds its slot, so slotOf finds a slot without a map.
        // The original words are restored after the edge pass.
        f.flags = std::uint32_t(faces.size());
        faces.push_back(&f);
    }
    auto slotOf = [&](const SbWEFace* f) {
        const std::uint32_t slot = f->flags;
        // The check faces[slot] == f rejects faces outside this object, whose flags were never
        // overwritten. Such a face gets -1.
        return slot < faces.size() && faces[slot] == f ? std::int32_t(slot) : -1;
    };
    const size_t count = object.edges.size();
    edges.reserve(count);
    // Sized up front so pairs[number] can be written by edge number. Border edges keep the default
    // entry.
    pairs.assign(count, FacePair());
    for (SbWEEdge& e : object.edges) {
        const std::int32_t number = std::int32_t(edges.size());
        edges.push_back(&e);
        if (!e.face1 || !e.face2) {
            border.push_back(number);
            continue;
        }
        // For example, with cosSharp 0.5, normals 60 degrees apart give a dot product of 0.5 and
        // the edge is not sharp. At 61 degrees the dot product is about 0.485 and the edge is
        // sharp. Sharp edges still get their face pair below.
        if (double(e.face1->normal.dot(e.face2->normal)) < cosSharp)
            sharp.push_back(number);
        pairs[number] = FacePair{slotOf(e.face1), slotOf(e.face2)};
    }
    // This restore must come after every slotOf call.
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i]->flags = savedFlags[i];
    // The lists are kept for every extraction: no room left over from their growth.
    border.shrink_to_fit();
    sharp.shrink_to_fit();
}

void SilhouetteObjectArrays::planes(HugeVector<FrontFaceClusters::Plane>& out,
                                    HugeVector<SbVec3f>& corners) const
{
    out.resize(faces.size());
    corners.resize(faces.size());
    for (size_t i = 0; i < faces.size(); ++i)
        FrontFaceClusters::planeOf(*faces[i], out[i], corners[i]);
}

HugeVector<SbVec3f> SilhouetteObjectArrays::normals() const
{
    HugeVector<SbVec3f> out(faces.size());
    for (size_t i = 0; i < faces.size(); ++i)
        out[i] = faces[i]->normal;
    return out;
}

HugeVector<SbVec3f> SilhouetteObjectArrays::directions() const
{
    HugeVector<SbVec3f> out(edges.size(), SbVec3f(0, 0, 0));
    for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i]->vertex1 && edges[i]->vertex2)
            out[i] = edges[i]->vertex2->position - edges[i]->vertex1->position;
    return out;
}

void SilhouetteObjectArrays::releaseBuildData()
{
    // Swapping with an empty vector frees the capacity, which clear would keep.
    HugeVector<SbWEFace*>().swap(faces);
    HugeVector<FacePair>().swap(pairs);
}

std::size_t SilhouetteObjectArrays::bytes() const
{
    // Counts capacity rather than size, so reserved but unused room is included.
    return faces.capacity() * sizeof(SbWEFace*) + edges.capacity() * sizeof(SbWEEdge*) +
           pairs.capacity() * sizeof(FacePair) +
           (border.capacity() + sharp.capacity()) * sizeof(std::int32_t);
}
