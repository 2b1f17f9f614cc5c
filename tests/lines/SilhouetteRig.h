#pragma once
// A scene for silhouette tests: a camera (orthographic or perspective), an invisible draw style,
// the winged-edge generator over a model, the silhouette node and a probe of the line set, drawn
// in an offscreen context of its own.  Also the mesh-side helpers: model texts, edge keys and the
// brute-force oracle the extraction is checked against.
#include "LineSetProbe.h"

#include <Inventor/SbLinear.h>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <cstdint>
#include <vector>

class GLSurface;
class SbWingedEdge;
class SoGenerateSilhouette;
class SoOrthographicCamera;
class SoPerspectiveCamera;
class SoSeparator;
class SoSwitch;

// (object id, smaller vertex id, larger vertex id)
using EdgeKey = std::tuple<int, int, int>;
using EdgeKeys = std::set<EdgeKey>;

struct TriangleModel {
    std::vector<SbVec3f> points;
    std::vector<std::array<int, 3>> triangles; // counterclockwise seen from outside

    // Coordinate3 and IndexedTriangleStripSet of three-index strips, inside a Separator.
    std::string inventorText() const;
    static TriangleModel cube();
    // A sphere of radius 1 from `rings` latitude bands of `segments` quads (two triangles each)
    // plus two pole caps, its vertices moved radially by up to `noise`, and with the triangles
    // whose index is a multiple of `holeEvery` left out (0: closed).
    static TriangleModel sphere(int segments, int rings, float noise, int holeEvery);
};

class SilhouetteRig {
public:
    // modelText: what goes inside the SoGenerateWingedEdge group; silhouetteFields: field values
    // of the silhouette node in scene-file syntax.
    SilhouetteRig(const std::string& modelText, const std::string& silhouetteFields = "",
                  int width = 64, int height = 64);
    ~SilhouetteRig();

    bool valid() const;
    void lookOrthographic(const SbVec3f& direction, float height = 4.0f);
    void lookPerspective(const SbVec3f& eye, const SbVec3f& at);
    // One frame; returns what the probe after the silhouette node saw.
    const LineSetSnapshot& render();
    // The edges of the last frame's line set, as mesh edge keys (by vertex positions); segments
    // that match no mesh edge count in unmatched.
    EdgeKeys edges();
    int unmatched = 0;

    SbWingedEdge* mesh() const;
    SoGenerateSilhouette* silhouette() const { return node; }
    SoSeparator* root() const { return scene; }
    // The separator that holds the silhouette node and, last, the probe (as the application's
    // line pipeline holds its nodes).
    SoSeparator* pipeline() const { return pipelineGroup; }

    // The keys of the edges joining the given points (a cube's corners, for instance).
    EdgeKeys keysOf(const std::vector<std::pair<SbVec3f, SbVec3f>>& segments);

private:
    std::unique_ptr<GLSurface> surface;
    int w, h;
    SoSeparator* scene = nullptr;
    SoSeparator* pipelineGroup = nullptr;
    SoSwitch* cameras = nullptr;
    SoOrthographicCamera* ortho = nullptr;
    SoPerspectiveCamera* persp = nullptr;
    SoGenerateSilhouette* node = nullptr;
    LineSetSnapshot seen;
    SbWingedEdge* grabbed = nullptr;
    static void grab(void* rig, class SoAction* action);
    // Vertices by position and the mesh's edge keys, for keysOf; rebuilt for a new mesh.
    void index();
    const SbWingedEdge* indexedMesh = nullptr;
    size_t indexedEdges = 0;
    std::unordered_multimap<std::uint64_t, std::pair<const class SbWEVertex*, int>> vertexAt;
    EdgeKeys edgeKeys;
};

// The reference result written out directly: border edges, edges whose faces face opposite ways
// (orthographic: signs of the normals against the view direction; perspective: the faces' front
// flags from the eye), and sharp edges.  Edges within `tolerance` of flipping go to `ambiguous`.
EdgeKeys oracleEdges(const SbWingedEdge& mesh, bool perspective, const SbVec3f& eyeOrDirection,
                     double creaseAngle, EdgeKeys* ambiguous = nullptr, float tolerance = 1e-4f);

// Keys of every edge of the mesh.
EdgeKeys allEdges(const SbWingedEdge& mesh);
EdgeKey keyOf(const class SbWEEdge& edge);
