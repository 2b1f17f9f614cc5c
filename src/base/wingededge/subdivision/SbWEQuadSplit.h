#pragma once
// Subdivision host step of Catmull-Clark: a face whose edges have all been split is cut into
// quads around a centre vertex.  Topology only.  One splitter serves a whole step and keeps its
// scratch lists between faces.
#include <cstdint>
#include <vector>

class SbWEObject;
class SbWEEdge;
class SbWEFace;
class SbWEVertex;

class SbWEQuadSplit {
public:
    // g lists its k >= 2 edges as they were before the edge split; its cycle must now alternate
    // initial vertices and edge points (a 2k-gon; isEdgePoint tells them apart).  Starting at g's first listed edge, or the edge after it when g is that
    // edge's face1, every second ring edge ends at an edge point m_i; a spoke from m_i to c
    // (ids from nextEdge) is made for each, then the quads (m_i, v_i, m_(i+1), c) in spoke
    // order (ids from nextFace, g's normal), each listing S_i, S_(i+1), m_i-v_i, v_i-m_(i+1).
    // g is left without edges for the caller to remove.  False, with nothing changed, when the
    // cycle is broken or does not alternate.
    template <class IsEdgePoint>
    bool split(SbWEObject& object, SbWEFace* g, SbWEVertex* c, IsEdgePoint isEdgePoint,
               std::int32_t& nextEdge, std::int32_t& nextFace);

private:
    bool walk(SbWEFace* g);
    void cut(SbWEObject& object, SbWEFace* g, SbWEVertex* c, std::int32_t& nextEdge, std::int32_t& nextFace);

    std::vector<SbWEEdge*> ring;   // the cycle from the start edge
    std::vector<SbWEVertex*> ends; // ends[j]: where ring[j] ends
    std::vector<SbWEEdge*> spokes;
};

template <class IsEdgePoint>
bool SbWEQuadSplit::split(SbWEObject& object, SbWEFace* g, SbWEVertex* c, IsEdgePoint isEdgePoint,
                          std::int32_t& nextEdge, std::int32_t& nextFace)
{
    if (!walk(g))
        return false;
    for (std::size_t j = 0; j < ends.size(); ++j)
        if (bool(isEdgePoint(ends[j])) != (j % 2 == 0))
            return false;
    cut(object, g, c, nextEdge, nextFace);
    return true;
}
