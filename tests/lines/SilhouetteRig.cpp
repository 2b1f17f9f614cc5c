/*
 * Builds a silhouette test scene, renders it offscreen and maps the line set it produces back onto
 * mesh edges. The constructor parses a scene with a camera switch, an invisible winged-edge
 * generator, and the silhouette node followed by a probe. A callback inserted after the generator
 * records the winged-edge mesh during each GL render. render() draws one frame and returns the
 * probe's snapshot. edges() and keysOf() turn segment end points into edge keys through a position
 * index that is rebuilt when the mesh changes, while oracleEdges computes the expected set
 * directly from face normals.
 */
#include "SilhouetteRig.h"

#include "OffscreenGL.h"
#include "RenderHarness.h"

#include "base/wingededge/SbWingedEdge.h"
#include "lines/SoGenerateSilhouette.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

// Writes each triangle as its own strip closed by -1. Precision 9 lets every float coordinate read
// back to the same value, which keysOf's exact position matching depends on.
std::string TriangleModel::inventorText() const
{
    std::ostringstream out;
    out.precision(9);
    out << "Separator {\n Coordinate3 { point [\n";
    for (const SbVec3f& p : points)
        out << "  " << p[0] << " " << p[1] << " " << p[2] << ",\n";
    out << " ] }\n IndexedTriangleStripSet { coordIndex [\n";
    for (const auto& t : triangles)
        out << "  " << t[0] << ", " << t[1] << ", " << t[2] << ", -1,\n";
    out << " ] }\n}\n";
    return out.str();
}

TriangleModel TriangleModel::cube()
{
    TriangleModel m;
    m.points = {SbVec3f(-1, -1, -1), SbVec3f(1, -1, -1), SbVec3f(1, 1, -1), SbVec3f(-1, 1, -1),
                SbVec3f(-1, -1, 1),  SbVec3f(1, -1, 1),  SbVec3f(1, 1, 1),  SbVec3f(-1, 1, 1)};
    m.triangles = {{0, 3, 2}, {0, 2, 1}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                   {3, 7, 6}, {3, 6, 2}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
    return m;
}

TriangleModel TriangleModel::sphere(int segments, int rings, float noise, int holeEvery)
{
    TriangleModel m;
    // The fixed seed makes the jitter, and so the mesh, identical on every call; it also resets
    // the process-wide rand state.
    std::srand(1234);
    // Gives a radial factor in [1 - noise, 1 + noise].
    auto jitter = [&]() { return 1.0f + noise * (2.0f * std::rand() / float(RAND_MAX) - 1.0f); };
    // Ring vertices of latitudes 1 .. rings - 1, then the two poles.
    for (int j = 1; j < rings; ++j) {
        // Theta runs from pi/rings to pi*(rings-1)/rings. The poles are added separately because a
        // ring at a pole would collapse to one point.
        const float theta = float(M_PI) * j / rings;
        for (int i = 0; i < segments; ++i) {
            const float phi = 2.0f * float(M_PI) * i / segments;
            const float r = jitter();
            m.points.emplace_back(r * std::sin(theta) * std::cos(phi),
                                  r * std::sin(theta) * std::sin(phi), r * std::cos(theta));
        }
    }
    const int north = int(m.points.size());
    m.points.emplace_back(0, 0, jitter());
    const int south = int(m.points.size());
    m.points.emplace_back(0, 0, -jitter());
    // Maps 1-based latitude j and segment i to a point index. i % segments closes each ring: with
    // 8 segments, at(2, 8) = 8 + 0, the first point of ring 2.
    auto at = [&](int j, int i) { return (j - 1) * segments + (i % segments); };
    std::vector<std::array<int, 3>> all;
    for (int i = 0; i < segments; ++i)
        all.push_back({north, at(1, i), at(1, i + 1)});
    for (int j = 1; j < rings - 1; ++j)
        for (int i = 0; i < segments; ++i) {
            all.push_back({at(j, i), at(j + 1, i), at(j + 1, i + 1)});
            all.push_back({at(j, i), at(j + 1, i + 1), at(j, i + 1)});
        }
    for (int i = 0; i < segments; ++i)
        all.push_back({south, at(rings - 1, i + 1), at(rings - 1, i)});
    // Holes are counted over the whole list, caps included. holeEvery 3 drops triangles 0, 3, 6,
    // and so on; holeEvery <= 0 keeps every triangle.
    for (size_t k = 0; k < all.size(); ++k)
        if (holeEvery <= 0 || k % size_t(holeEvery) != 0)
            m.triangles.push_back(all[k]);
    return m;
}

SilhouetteRig::SilhouetteRig(const std::string& modelText, const std::string& silhouetteFields,
                             int width, int height)
    : surface(new GLSurface(width, height)), w(width), h(height)
{
    // The casts below rely on this child order: switch 0, draw style 1, generator 2, draw style 3,
    // silhouette separator 4.
    const std::string text = "#Inventor V2.1 ascii\nSeparator {\n Switch { whichChild 0 "
                             "OrthographicCamera { nearDistance 0.1 farDistance 100 } "
                             "PerspectiveCamera { nearDistance 0.1 farDistance 100 } }\n"
                             " DrawStyle { style INVISIBLE }\n SoGenerateWingedEdge {\n" +
                             modelText + " }\n DrawStyle { style FILLED }\n Separator { SoGenerateSilhouette { " +
                             silhouetteFields + " } }\n}\n";
    scene = readScene(text);
    // If parsing fails, every node pointer stays null and valid() reports false.
    if (!scene)
        return;
    cameras = static_cast<SoSwitch*>(scene->getChild(0));
    ortho = static_cast<SoOrthographicCamera*>(cameras->getChild(0));
    persp = static_cast<SoPerspectiveCamera*>(cameras->getChild(1));
    pipelineGroup = static_cast<SoSeparator*>(scene->getChild(4));
    node = static_cast<SoGenerateSilhouette*>(pipelineGroup->getChild(0));
    SoCallback* grabber = new SoCallback;
    grabber->setCallback(grab, this);
    // Placed after the generator so the winged-edge element already holds its mesh when grab runs.
    // This moves the silhouette separator to index 5; its pointer was taken before the insert.
    scene->insertChild(grabber, 3);
    // The probe leaves caching alone: it sees a frame only when the silhouette node kept the
    // traversal from being cached.
    pipelineGroup->addChild(newLineSetProbe(&seen, false));
}

SilhouetteRig::~SilhouetteRig()
{
    if (scene)
        scene->unref();
}

bool SilhouetteRig::valid() const
{
    return scene && node && surface->valid();
}

// Records the mesh only on GL render actions. grabbed points into the element's state and is not
// owned by the rig.
void SilhouetteRig::grab(void* data, SoAction* action)
{
    if (action->isOfType(SoGLRenderAction::getClassTypeId()))
        static_cast<SilhouetteRig*>(data)->grabbed = SoWingedEdgeElement::get(action->getState());
}

void SilhouetteRig::lookOrthographic(const SbVec3f& direction, float height)
{
    cameras->whichChild = 0;
    SbVec3f d = direction;
    d.normalize();
    // Places the camera 10 units back against d. The rotation turns the default -z view axis onto
    // d.
    ortho->position = -10.0f * d;
    ortho->orientation = SbRotation(SbVec3f(0, 0, -1), d);
    ortho->height = height;
}

void SilhouetteRig::lookPerspective(const SbVec3f& eye, const SbVec3f& at)
{
    cameras->whichChild = 1;
    persp->position = eye;
    SbVec3f d = at - eye;
    d.normalize();
    persp->orientation = SbRotation(SbVec3f(0, 0, -1), d);
}

const LineSetSnapshot& SilhouetteRig::render()
{
    if (!valid() || !surface->makeCurrent()) {
        ADD_FAILURE() << "no offscreen context";
        return seen;
    }
    // One cache context id, obtained once, is shared by every render of every rig in the process.
    static const uint32_t cacheContext = SoGLCacheContextElement::getUniqueCacheContext();
    // Width and height must fit in a short.
    const SbViewportRegion region{short(w), short(h)};
    SoGLRenderAction action(region);
    action.setCacheContext(cacheContext);
    glViewport(0, 0, w, h);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    action.apply(scene);
    glFinish();
    surface->restore();
    return seen;
}

SbWingedEdge* SilhouetteRig::mesh() const
{
    return grabbed;
}

// Sorting the vertex ids gives both orientations of an edge the same key.
EdgeKey keyOf(const SbWEEdge& e)
{
    const int a = e.vertex1->id, b = e.vertex2->id;
    return EdgeKey(e.objectId, std::min(a, b), std::max(a, b));
}

namespace {

// Hashes the raw float bit patterns. keysOf resolves bucket collisions by comparing the actual
// positions.
std::uint64_t positionBits(const SbVec3f& p)
{
    std::uint32_t x, y, z;
    std::memcpy(&x, &p[0], 4);
    std::memcpy(&y, &p[1], 4);
    std::memcpy(&z, &p[2], 4);
    return (std::uint64_t(x) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(y) << 21) ^
           (std::uint64_t(z) * 0xC2B2AE3D27D4EB4Full);
}

} // namespace

void SilhouetteRig::index()
{
    size_t edgeCount = 0;
    for (const SbWEObject& object : grabbed->objects)
        edgeCount += object.edges.size();
    // The index is rebuilt only when the mesh pointer or the total edge count differs from the
    // last build.
    if (indexedMesh == grabbed && indexedEdges == edgeCount)
        return;
    indexedMesh = grabbed;
    indexedEdges = edgeCount;
    vertexAt.clear();
    edgeKeys.clear();
    for (const SbWEObject& object : grabbed->objects) {
        for (const SbWEVertex& v : object.vertices)
            vertexAt.emplace(positionBits(v.position), std::make_pair(&v, object.objectId));
        for (const SbWEEdge& e : object.edges)
            edgeKeys.insert(keyOf(e));
    }
}

EdgeKeys SilhouetteRig::keysOf(const std::vector<std::pair<SbVec3f, SbVec3f>>& segments)
{
    EdgeKeys keys;
    // Reset on each call, so it counts only the latest call's segments.
    unmatched = 0;
    if (!grabbed)
        return keys;
    index();
    auto find = [&](const SbVec3f& p) -> const std::pair<const SbWEVertex*, int>* {
        auto range = vertexAt.equal_range(positionBits(p));
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.first->position == p)
                return &it->second;
        return nullptr;
    };
    for (const auto& s : segments) {
        const auto* a = find(s.first);
        const auto* b = find(s.second);
        // A segment is unmatched when either end lies on no mesh vertex or its two ends belong to
        // different objects.
        if (!a || !b || a->second != b->second) {
            ++unmatched;
            continue;
        }
        const EdgeKey key(a->second, std::min(a->first->id, b->first->id),
                          std::max(a->first->id, b->first->id));
        // Two ends sitting on mesh vertices does not prove the vertices are joined; the edge must
        // exist in the mesh.
        if (edgeKeys.count(key))
            keys.insert(key);
        else
            ++unmatched;
    }
    return keys;
}

EdgeKeys SilhouetteRig::edges()
{
    // Uses the snapshot from the most recent render().
    return keysOf(seen.segments());
}

EdgeKeys oracleEdges(const SbWingedEdge& mesh, bool perspective, const SbVec3f& eyeOrDirection,
                     double creaseAngle, EdgeKeys* ambiguous, float tolerance)
{
    // For example, creaseAngle 30 gives cosSharp ≈ -0.866, so an edge is sharp only where its face
    // normals are more than 150 degrees apart.
    const double cosSharp = std::cos((180.0 - creaseAngle) * M_PI / 180.0);
    EdgeKeys result;
    // The facing value of a face: against the view direction, or toward the eye.
    auto facing = [&](const SbWEFace* f) {
        if (!perspective)
            return f->normal.dot(eyeOrDirection);
        // The point on the face is the first vertex of its first edge.
        SbVec3f toEye = eyeOrDirection - f->edges.front()->vertex1->position;
        toEye.normalize();
        return f->normal.dot(toEye);
    };
    for (const SbWEObject& object : mesh.objects)
        for (const SbWEEdge& e : object.edges) {
            // Border edges, with only one face, are always included.
            if (!e.face1 || !e.face2) {
                result.insert(keyOf(e));
                continue;
            }
            if (double(e.face1->normal.dot(e.face2->normal)) < cosSharp)
                result.insert(keyOf(e));
            const float a = facing(e.face1), b = facing(e.face2);
            if (ambiguous && (std::fabs(a) < tolerance || std::fabs(b) < tolerance))
                ambiguous->insert(keyOf(e));
            // A facing value of zero differs by mode. With a = 0.3 and b = 0, perspective includes
            // the edge because zero counts as back-facing, while orthographic does not because it
            // needs strictly opposite signs.
            if (perspective ? ((a > 0) != (b > 0)) : ((a > 0 && b < 0) || (a < 0 && b > 0)))
                result.insert(keyOf(e));
        }
    return result;
}

EdgeKeys allEdges(const SbWingedEdge& mesh)
{
    EdgeKeys keys;
    // Includes edges with one face as well as edges with two.
    for (const SbWEObject& object : mesh.objects)
        for (const SbWEEdge& e : object.edges)
            keys.insert(keyOf(e));
    return keys;
}
