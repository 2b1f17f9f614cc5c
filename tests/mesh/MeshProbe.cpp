/*
 * Records, through an SoCallback node, the winged-edge mesh that the traversal state holds when a
 * render or callback action reaches it, along with how often that happened and the mesh's face
 * count. It also turns a mesh, or a file read and traversed by Coin, into a triangle list in one
 * fixed form: corners rounded to six decimals, each triangle turned to start at its smallest
 * corner, and the list sorted. Two lists in this form compare equal with == when they hold the
 * same triangles with the same windings. meshTriangles fans each face into triangles, and
 * fileTriangles collects the triangles a callback action generates.
 */
#include "MeshProbe.h"

#include "base/wingededge/SbWingedEdge.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void probeCallback(void* data, SoAction* action)
{
    auto* probe = static_cast<MeshProbe*>(data);
    // Other actions, such as bounding-box or pick traversals, return here, so visits counts only
    // render and callback passes.
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()) &&
        !action->isOfType(SoCallbackAction::getClassTypeId()))
        return;
    ++probe->visits;
    probe->mesh = SoWingedEdgeElement::get(action->getState());
    // -1 marks a traversal whose state held no mesh.
    probe->faces = probe->mesh ? probe->mesh->getNumFaces() : -1;
}

} // namespace

MeshProbe::MeshProbe() : node(new SoCallback)
{
    // The probe keeps its own reference so the node outlives removal from a scene; the destructor
    // releases it.
    node->ref();
    // The callback writes through this pointer, so the probe must stay at this address while the
    // node can be traversed.
    node->setCallback(probeCallback, this);
}

MeshProbe::~MeshProbe()
{
    node->unref();
}

namespace {

// A triangle turned so that its smallest corner comes first; the winding is kept.
Triangle canonical(Triangle t)
{
    auto less = [](const SbVec3f& a, const SbVec3f& b) {
        return std::lexicographical_compare(a.getValue(), a.getValue() + 3, b.getValue(), b.getValue() + 3);
    };
    // The loop rotates left until the first corner is smallest; for example (b, a, c) with a
    // smallest becomes (a, c, b), the same winding. Equal corners compare not-less, so the loop
    // still ends.
    while (less(t[1], t[0]) || less(t[2], t[0]))
        std::rotate(t.begin(), t.begin() + 1, t.end());
    return t;
}

// Orders triangles lexicographically over their nine coordinates.
bool lessTriangle(const Triangle& a, const Triangle& b)
{
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            if (a[i][c] != b[i][c])
                return a[i][c] < b[i][c];
    return false;
}

// Corners rounded to the six decimals the files carry.
SbVec3f rounded(const SbVec3f& v)
{
    SbVec3f r;
    for (int c = 0; c < 3; ++c)
        r[c] = float(std::nearbyint(double(v[c]) * 1e6) / 1e6);
    return r;
}

} // namespace

std::vector<Triangle> sorted(std::vector<Triangle> list)
{
    for (Triangle& t : list) {
        for (SbVec3f& v : t)
            v = rounded(v);
        t = canonical(t);
    }
    std::sort(list.begin(), list.end(), lessTriangle);
    return list;
}

// The mesh's faces as triangles, each face fanned from the first vertex of its ring walk.
std::vector<Triangle> meshTriangles(const SbWingedEdge& mesh)
{
    std::vector<Triangle> out;
    for (const SbWEObject& o : mesh.objects)
        for (const SbWEFace& f : o.faces) {
            const std::vector<SbWEVertex*> ring = f.ringWalk();
            // A ring of n vertices gives n - 2 triangles, and fewer than three vertices give none.
            for (std::size_t k = 1; k + 1 < ring.size(); ++k)
                out.push_back({ring[0]->position, ring[k]->position, ring[k + 1]->position});
        }
    return sorted(out);
}

namespace {

void collectTriangle(void* data, SoCallbackAction*, const SoPrimitiveVertex* a,
                     const SoPrimitiveVertex* b, const SoPrimitiveVertex* c)
{
    static_cast<std::vector<Triangle>*>(data)->push_back({a->getPoint(), b->getPoint(), c->getPoint()});
}

} // namespace

// The triangles Coin's reader and callback action find in a file (null read: a test failure).
std::vector<Triangle> fileTriangles(const std::string& path, bool* readOk)
{
    std::vector<Triangle> out;
    SoInput in;
    *readOk = in.openFile(path.c_str());
    // root stays null if either the open or the read fails, and readOk reports both cases.
    SoSeparator* root = *readOk ? SoDB::readAll(&in) : nullptr;
    *readOk = root != nullptr;
    if (!root)
        return out;
    // The reference keeps the read scene alive during apply, and the unref afterwards frees it.
    root->ref();
    SoCallbackAction action{SbViewportRegion(32, 32)};
    action.addTriangleCallback(SoShape::getClassTypeId(), collectTriangle, &out);
    action.apply(root);
    root->unref();
    return sorted(out);
}
