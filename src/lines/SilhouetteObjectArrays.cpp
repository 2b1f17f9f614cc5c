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
        f.flags = std::uint32_t(faces.size());
        faces.push_back(&f);
    }
    auto slotOf = [&](const SbWEFace* f) {
        const std::uint32_t slot = f->flags;
        return slot < faces.size() && faces[slot] == f ? std::int32_t(slot) : -1;
    };
    const size_t count = object.edges.size();
    edges.reserve(count);
    ends.reserve(count);
    pairs.assign(count, FacePair());
    for (SbWEEdge& e : object.edges) {
        const std::int32_t number = std::int32_t(edges.size());
        edges.push_back(&e);
        ends.push_back(SilhouetteEdgeSet::endsOf(&e));
        if (!e.face1 || !e.face2) {
            border.push_back(number);
            continue;
        }
        if (double(e.face1->normal.dot(e.face2->normal)) < cosSharp)
            sharp.push_back(number);
        pairs[number] = FacePair{slotOf(e.face1), slotOf(e.face2)};
    }
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i]->flags = savedFlags[i];
}

void SilhouetteObjectArrays::planes(HugeVector<FrontFaceClusters::Plane>& out,
                                    HugeVector<SbVec3f>& corners) const
{
    out.assign(faces.size(), FrontFaceClusters::Plane{0, 0, 0, 1});
    corners.assign(faces.size(), SbVec3f(0, 0, 0));
    for (size_t i = 0; i < faces.size(); ++i) {
        const SbWEFace& f = *faces[i];
        if (f.edges.empty() || !f.edges.front()->vertex1)
            continue;
        const SbVec3f& p = f.edges.front()->vertex1->position;
        const SbVec3f& n = f.normal;
        corners[i] = p;
        out[i] = FrontFaceClusters::Plane{
            n[0], n[1], n[2],
            float(double(n[0]) * p[0] + double(n[1]) * p[1] + double(n[2]) * p[2])};
    }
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
    HugeVector<SbWEFace*>().swap(faces);
    HugeVector<FacePair>().swap(pairs);
}
