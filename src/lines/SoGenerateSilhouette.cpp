/*
  SoGenerateSilhouette: silhouette, border and sharp-edge extraction from the current winged-edge
  mesh, appended to the line set or drawn.

  FILE FORMAT/DEFAULTS:
    SoGenerateSilhouette {
        doComputation TRUE
        displaySilhouette TRUE
        maximalError 4
        displaySharpEdges TRUE
        sharpEdgesAngle 115
        sendLines TRUE
        lineWidth 1
        shapeKey -1
        antialiasing TRUE
        fillLineCracks TRUE
    }

  Runs in GL render traversals only, at every frame.  The mesh's flags words serve as scratch
  during an extraction: edge flags come back 0, face flags keep the front-facing mark
  (perspective) and the chunk mark.
*/
#include "lines/SoGenerateSilhouette.h"

#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWingedEdge.h"
#include "lines/GaussCube.h"
#include "lines/LineModes.h"
#include "lines/ScreenProjection.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/SbViewVolume.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoViewVolumeElement.h>
#include <Inventor/misc/SoState.h>

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace {

const double degree = 0.017453292519943295;

SbVec3f transformPoint(const SbMatrix& m, const SbVec3f& p)
{
    SbVec4f h;
    m.multVecMatrix(SbVec4f(p[0], p[1], p[2], 1.0f), h);
    const float w = h[3] != 0.0f ? h[3] : 1.0f;
    return SbVec3f(h[0] / w, h[1] / w, h[2] / w);
}

// Window positions further than this from the viewport centre, in normalised device units, are
// not used as edge ends: the edge is clipped to it first.
const double ndcGuard = 1.0e4;

} // namespace

SO_NODE_SOURCE(SoGenerateSilhouette);

std::unordered_map<const SbWingedEdge*, std::uint64_t> SoGenerateSilhouette::preparationGenerations;
std::uint64_t SoGenerateSilhouette::lastGeneration = 0;
int SoGenerateSilhouette::testStamp = 0;

void SoGenerateSilhouette::initClass()
{
    SO_NODE_INIT_CLASS(SoGenerateSilhouette, SoNode, "Node");
    if (SoWingedEdgeElement::getClassTypeId() == SoType::badType())
        SoWingedEdgeElement::initClass();
    if (SoLineCoordinateIndexElement::getClassTypeId() == SoType::badType())
        SoLineCoordinateIndexElement::initClass();
    SO_ENABLE(SoGLRenderAction, SoWingedEdgeElement);
    SO_ENABLE(SoGLRenderAction, SoViewVolumeElement);
    SO_ENABLE(SoGLRenderAction, SoModelMatrixElement);
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
}

SoGenerateSilhouette::SoGenerateSilhouette()
    : color(0, 1, 0), lastCreaseAngle(-1.0), lastProjection(-1), eyePoint(0, 0, 0),
      secondSightPoint(0, 0, -1), preparedMesh(nullptr), preparedGeneration(0), largeMesh(false),
      largeMeshFaceLimit(40000)
{
    SO_NODE_CONSTRUCTOR(SoGenerateSilhouette);
    SO_NODE_ADD_FIELD(doComputation, (TRUE));
    SO_NODE_ADD_FIELD(displaySilhouette, (TRUE));
    SO_NODE_ADD_FIELD(maximalError, (4.0f));
    SO_NODE_ADD_FIELD(displaySharpEdges, (TRUE));
    SO_NODE_ADD_FIELD(sharpEdgesAngle, (115.0f));
    SO_NODE_ADD_FIELD(sendLines, (TRUE));
    SO_NODE_ADD_FIELD(lineWidth, (1.0f));
    SO_NODE_ADD_FIELD(shapeKey, (-1));
    SO_NODE_ADD_FIELD(antialiasing, (TRUE));
    SO_NODE_ADD_FIELD(fillLineCracks, (TRUE));
}

SoGenerateSilhouette::~SoGenerateSilhouette() {}

void SoGenerateSilhouette::setColor(float r, float g, float b)
{
    color.setValue(r, g, b);
}

void SoGenerateSilhouette::setLargeMeshFaceLimit(int faces)
{
    largeMeshFaceLimit = faces;
    preparedMesh = nullptr; // the switch is set when the preparation is made
}

SbWingedEdge* SoGenerateSilhouette::getWingedEdge(SoState* state)
{
    return SoWingedEdgeElement::get(state);
}

void SoGenerateSilhouette::GLRender(SoGLRenderAction* action)
{
    // The result depends on the camera, the mesh contents and the global switches, and the node
    // draws or publishes a new line set every frame: no render cache may hold it.
    SoCacheElement::invalidate(action->getState());
    doAction(action);
}

void SoGenerateSilhouette::doAction(SoAction* action)
{
    if (!doComputation.getValue())
        return;
    SoState* state = action->getState();
    SbWingedEdge* mesh = getWingedEdge(state);
    if (!mesh || mesh->copyCurrent == 0)
        return;
    const SbViewVolume& volume = SoViewVolumeElement::get(state);
    const SbMatrix& model = SoModelMatrixElement::get(state);
    const float crease = displaySharpEdges.getValue() ? sharpEdgesAngle.getValue() : 0.0f;

    std::vector<SbWEEdge*> result, candidates;
    std::vector<std::vector<float>> intervals;
    if (sendLines.getValue() || !displaySilhouette.getValue()) {
        if (!mesh->objects.empty())
            extract(crease, volume, model, *mesh, result, shapeKey.getValue());
    } else if (!mesh->objects.empty()) {
        extract(crease, volume, model, *mesh, candidates, shapeKey.getValue());
        testVisibility(candidates, maximalError.getValue(), result, intervals);
    }

    if (action->isOfType(SoGLRenderAction::getClassTypeId())) {
        if (sendLines.getValue())
            appendLines(state, result);
        else
            drawLines(result, intervals);
    }
}

// ----------------------------------------------------------------------------------------------
// Extraction

void SoGenerateSilhouette::extract(float creaseAngle, const SbViewVolume& volume,
                                   const SbMatrix& model, SbWingedEdge& mesh,
                                   std::vector<SbWEEdge*>& result, int key)
{
    const bool perspective = volume.getProjectionType() == SbViewVolume::PERSPECTIVE;
    const double cosSharp = std::cos((180.0 - creaseAngle) * degree);

    // The view in the mesh's object space.
    const SbMatrix toObject = model.inverse();
    if (cameraStaticMode == 0) {
        eyePoint = transformPoint(toObject, volume.getSightPoint(0.0f));
        if (!perspective)
            secondSightPoint = transformPoint(toObject, volume.getSightPoint(1.0f));
    }
    SbVec3f viewDirection = secondSightPoint - eyePoint;
    viewDirection.normalize();

    // A new crease angle or projection kind needs a new preparation.
    const int projection = perspective ? 1 : 0;
    if (double(creaseAngle) != lastCreaseAngle || projection != lastProjection) {
        mesh.silhouettesPrepared = 0;
        lastCreaseAngle = creaseAngle;
        lastProjection = projection;
    }
    std::uint64_t& generation = preparationGenerations[&mesh];
    if (mesh.silhouettesPrepared == 0 || generation == 0)
        generation = ++lastGeneration;
    if (preparedMesh != &mesh || preparedGeneration != generation ||
        preparations.size() != mesh.objects.size())
        prepareMesh(mesh);
    preparedMesh = &mesh;
    preparedGeneration = generation;

    if (!perspective) {
        testStamp += 6;
        if (testStamp > INT_MAX - 64)
            testStamp = 6;
    }

    size_t position = 0;
    for (SbWEObject& object : mesh.objects) {
        ObjectPreparation& prep = preparations[position++];
        if (key != -1 && object.objectId != key)
            continue;
        if (!prep.done)
            prepareObject(object, prep, !perspective, cosSharp);
        if (perspective)
            perspectiveObject(object, prep);
        else
            orthographicObject(prep, viewDirection);
        if (triangleChunkMode == 0)
            edgeSet.repairTriangleChunks(eyePoint);
        if (meshZigZagMode == 0)
            edgeSet.repairZigZags(perspective, eyePoint, viewDirection);
        edgeSet.finish(result);
        if (key != -1)
            break; // only the first object with that id
    }
    mesh.silhouettesPrepared = 1;
}

void SoGenerateSilhouette::prepareMesh(SbWingedEdge& mesh)
{
    preparations.clear();
    preparations.resize(mesh.objects.size());
    int faceIds = 0, vertexIds = 0, faces = 0;
    for (SbWEObject& object : mesh.objects) {
        faceIds = std::max(faceIds, object.numFaces);
        vertexIds = std::max(vertexIds, object.numVertices);
        for (const SbWEFace& f : object.faces)
            faceIds = std::max(faceIds, f.id);
        for (const SbWEVertex& v : object.vertices)
            vertexIds = std::max(vertexIds, v.id);
        // The flags words are scratch during an extraction and must start at 0.
        for (SbWEEdge& e : object.edges)
            e.flags = 0;
        faces += int(object.faces.size());
    }
    edgeSet.allocate(faceIds + 1, vertexIds + 1);
    largeMesh = faces > largeMeshFaceLimit;
}

void SoGenerateSilhouette::prepareObject(SbWEObject& object, ObjectPreparation& prep,
                                         bool orthographic, double cosSharp)
{
    prep = ObjectPreparation();
    if (orthographic && largeMesh)
        for (auto& cells : prep.cells)
            cells.resize(GaussCube::cellsPerFace);
    for (SbWEEdge& e : object.edges) {
        if (!e.face1 || !e.face2) {
            prep.border.push_back(&e);
            continue;
        }
        if (double(e.face1->normal.dot(e.face2->normal)) < cosSharp)
            prep.sharp.push_back(&e);
        if (orthographic)
            insertGaussArc(&e, prep);
    }
    prep.done = true;
}

void SoGenerateSilhouette::insertGaussArc(SbWEEdge* edge, ObjectPreparation& prep)
{
    if (!edge->vertex1 || !edge->vertex2)
        return;
    const SbVec3f& nA = edge->face1->normal;
    const SbVec3f& nB = edge->face2->normal;
    const SbVec3f de = edge->vertex2->position - edge->vertex1->position;
    GaussCube::Segment segments[GaussCube::faces];
    GaussCube::cut(de, segments);
    const SbVec3f c1 = nA.cross(de), c2 = de.cross(nB);
    for (int k = 0; k < GaussCube::faces; ++k) {
        GaussCube::Segment& s = segments[k];
        GaussCube::clip(s, c1);
        GaussCube::clip(s, c2);
        if (s.empty)
            continue;
        const ArcEntry entry{edge, GaussCube::project(k, s.a), GaussCube::project(k, s.b)};
        const int32_t index = int32_t(prep.arcs[k].size());
        prep.arcs[k].push_back(entry);
        if (!prep.cells[k].empty()) {
            GaussCube::cellWalk(entry.a, entry.b, cellScratch);
            for (int cell : cellScratch)
                prep.cells[k][cell].push_back(index);
        }
    }
}

void SoGenerateSilhouette::perspectiveObject(SbWEObject& object, ObjectPreparation& prep)
{
    // Front flags: the face looks toward the eye.
    const SbVec3f eye = eyePoint;
    for (SbWEFace& f : object.faces) {
        std::uint32_t front = 0;
        if (!f.edges.empty() && f.edges.front()->vertex1) {
            SbVec3f toEye = eye - f.edges.front()->vertex1->position;
            toEye.normalize();
            front = f.normal.dot(toEye) > 0.0f ? SbWEFaceFlags::FRONT : 0;
        }
        f.flags = front;
    }
    for (SbWEEdge* e : prep.border) {
        edgeSet.insert(e, SbWEEdgeFlags::SILHOUETTE_BORDER);
        edgeSet.count(e);
    }
    for (SbWEEdge& e : object.edges) {
        if (e.face1 && e.face2 &&
            (e.face1->flags & SbWEFaceFlags::FRONT) != (e.face2->flags & SbWEFaceFlags::FRONT)) {
            edgeSet.insert(&e, SbWEEdgeFlags::SILHOUETTE_EDGE);
            edgeSet.count(&e);
        }
    }
    for (SbWEEdge* e : prep.sharp)
        edgeSet.insert(e, SbWEEdgeFlags::SILHOUETTE_SHARP);
}

void SoGenerateSilhouette::orthographicObject(ObjectPreparation& prep, const SbVec3f& d)
{
    for (SbWEEdge* e : prep.border) {
        edgeSet.insert(e, SbWEEdgeFlags::SILHOUETTE_BORDER);
        edgeSet.count(e);
    }
    // The normals perpendicular to the view direction, segment by cube face.
    GaussCube::Segment view[GaussCube::faces];
    GaussCube::cut(d, view);
    int handled = 0;
    for (int k = 0; k < GaussCube::faces; ++k) {
        if (view[k].empty)
            continue;
        const SbVec2f a = GaussCube::project(k, view[k].a), b = GaussCube::project(k, view[k].b);
        const SbVec2f e = b - a;
        const SbVec2f n(-e[1], e[0]);
        const SbVec2f p = a + e * 2.0f;
        auto test = [&](const ArcEntry& arc) {
            const float denominator = n.dot(arc.b - arc.a);
            if (denominator == 0.0f)
                return;
            const float t = n.dot(p - arc.a) / denominator;
            if (t >= 0.0f && t <= 1.0f) {
                edgeSet.insert(arc.edge, SbWEEdgeFlags::SILHOUETTE_EDGE);
                edgeSet.count(arc.edge);
            }
        };
        if (!largeMesh) {
            for (const ArcEntry& arc : prep.arcs[k])
                test(arc);
        } else {
            // Only the arcs in the cells along the view's segment, each edge once per face.
            const int stamp = testStamp + handled;
            GaussCube::cellWalk(a, b, cellScratch);
            for (int cell : cellScratch)
                for (int32_t index : prep.cells[k][cell]) {
                    const ArcEntry& arc = prep.arcs[k][index];
                    if (arc.edge->silhouetteStamp == stamp)
                        continue;
                    arc.edge->silhouetteStamp = stamp;
                    test(arc);
                }
        }
        ++handled;
    }
    for (SbWEEdge* e : prep.sharp) {
        const bool silhouette = (e->flags & SbWEEdgeFlags::SILHOUETTE_EDGE) != 0;
        edgeSet.insert(e, SbWEEdgeFlags::SILHOUETTE_SHARP);
        if (!silhouette)
            edgeSet.count(e);
    }
}

// ----------------------------------------------------------------------------------------------
// Visibility against the depth buffer

struct SoGenerateSilhouette::ProjectedEnd {
    DepthTileCache::End end;
    bool valid; // projects to a usable window position (in front of the eye, within the guard)
};

void SoGenerateSilhouette::testVisibility(const std::vector<SbWEEdge*>& candidates, double error,
                                          std::vector<SbWEEdge*>& result,
                                          std::vector<std::vector<float>>& intervals)
{
    SbMatrix m;
    short vx, vy, vw, vh;
    readGLTransform(m, vx, vy, vw, vh);
    const int x0 = vx, y0 = vy, width = vw, height = vh;
    depthCache.setViewport(x0, y0, width, height);

    // Number the end vertices (outside the mesh: vertex 0 is a number like any other).
    std::unordered_map<const SbWEVertex*, int> number;
    std::vector<const SbWEVertex*> vertices;
    for (const SbWEEdge* e : candidates)
        for (const SbWEVertex* v : {e->vertex1, e->vertex2})
            if (v && number.emplace(v, int(vertices.size())).second)
                vertices.push_back(v);
    if (vertices.empty())
        return;

    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_PIXEL_MODE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    glReadBuffer(doubleBuffered ? GL_BACK : GL_FRONT);
    glEnable(GL_DEPTH_TEST);

    // Project them to whole window pixels.
    const int halfWidth = width / 2, halfHeight = height / 2;
    std::vector<ProjectedEnd> ends(vertices.size());
    bool anyInvalid = false, anyValid = false;
    int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const SbVec3f& p = vertices[i]->position;
        double c[4];
        for (int r = 0; r < 4; ++r)
            c[r] = double(m[r][0]) * p[0] + double(m[r][1]) * p[1] + double(m[r][2]) * p[2] +
                   double(m[r][3]);
        ProjectedEnd& end = ends[i];
        end.valid = c[3] > 0.0 && std::isfinite(c[0] / c[3]) && std::isfinite(c[1] / c[3]) &&
                    std::isfinite(c[2] / c[3]) && std::fabs(c[0] / c[3]) <= ndcGuard &&
                    std::fabs(c[1] / c[3]) <= ndcGuard;
        end.end.visible = false;
        if (!end.valid) {
            anyInvalid = true;
            end.end.x = end.end.y = 0.0;
            end.end.z = 1.0f;
            continue;
        }
        end.end.x = std::trunc((c[0] / c[3] + 1.0) * halfWidth + x0);
        end.end.y = std::trunc((c[1] / c[3] + 1.0) * halfHeight + y0);
        end.end.z = float((c[2] / c[3] + 1.0) * 0.5);
        anyValid = true;
        // Ends outside the viewport only widen the region up to the viewport's bounds.
        const int ix = int(std::max(double(x0 - 2), std::min(double(x0 + width + 2), end.end.x)));
        const int iy = int(std::max(double(y0 - 2), std::min(double(y0 + height + 2), end.end.y)));
        minX = std::min(minX, ix);
        maxX = std::max(maxX, ix);
        minY = std::min(minY, iy);
        maxY = std::max(maxY, iy);
    }
    // An edge clipped at the eye or the guard can cross any part of the viewport.
    if (anyInvalid || !anyValid)
        depthCache.setRegion(x0, x0 + width - 1, y0, y0 + height - 1);
    else
        depthCache.setRegion(minX, maxX, minY, maxY);
    for (ProjectedEnd& end : ends)
        if (end.valid)
            end.end.visible = depthCache.pointVisible(end.end.x, end.end.y, end.end.z);

    for (SbWEEdge* e : candidates) {
        if (!e->vertex1 || !e->vertex2)
            continue;
        const ProjectedEnd& a = ends[number[e->vertex1]];
        const ProjectedEnd& b = ends[number[e->vertex2]];
        std::vector<float> pieces;
        bool found = false;
        if (a.valid && b.valid) {
            const double len = std::hypot(a.end.x - b.end.x, a.end.y - b.end.y);
            if (len > 0.0)
                found = depthCache.segmentTest(a.end, b.end, len, error, pieces);
        } else {
            found = clippedSegmentTest(e, m, width, height, x0, y0, error, pieces);
        }
        if (a.end.visible || b.end.visible || found) {
            result.push_back(e);
            intervals.push_back(std::move(pieces));
        }
    }

    glPopClientAttrib();
    glPopAttrib();
}

bool SoGenerateSilhouette::clippedSegmentTest(const SbWEEdge* edge, const SbMatrix& m, int width,
                                              int height, int x0, int y0, double error,
                                              std::vector<float>& intervals)
{
    // Clip coordinates are linear along the edge: keep the parameters in front of the near plane
    // and within the guard, where the projection is well defined.
    double c[2][4];
    for (int i = 0; i < 2; ++i) {
        const SbVec3f& p = (i == 0 ? edge->vertex1 : edge->vertex2)->position;
        for (int r = 0; r < 4; ++r)
            c[i][r] = double(m[r][0]) * p[0] + double(m[r][1]) * p[1] + double(m[r][2]) * p[2] +
                      double(m[r][3]);
    }
    double ta = 0.0, tb = 1.0;
    auto keep = [&](double f0, double f1) { // f(t) = f0 + (f1 - f0) t >= 0
        if (f0 >= 0.0 && f1 >= 0.0)
            return;
        if (f0 < 0.0 && f1 < 0.0) {
            ta = 2.0;
            return;
        }
        const double t = f0 / (f0 - f1);
        if (f0 < 0.0)
            ta = std::max(ta, t);
        else
            tb = std::min(tb, t);
    };
    const double wMin = 1e-6 * std::max(std::fabs(c[0][3]), std::fabs(c[1][3]));
    keep(c[0][2] + c[0][3], c[1][2] + c[1][3]); // in front of the near plane
    keep(c[0][3] - wMin, c[1][3] - wMin);
    for (int axis = 0; axis < 2; ++axis) {
        keep(ndcGuard * c[0][3] - c[0][axis], ndcGuard * c[1][3] - c[1][axis]);
        keep(ndcGuard * c[0][3] + c[0][axis], ndcGuard * c[1][3] + c[1][axis]);
    }
    if (!(ta < tb))
        return false;
    const int halfWidth = width / 2, halfHeight = height / 2;
    DepthTileCache::End ends[2];
    double w[2];
    for (int i = 0; i < 2; ++i) {
        const double t = i == 0 ? ta : tb;
        double q[4];
        for (int r = 0; r < 4; ++r)
            q[r] = c[0][r] + (c[1][r] - c[0][r]) * t;
        w[i] = q[3];
        ends[i].x = std::trunc((q[0] / q[3] + 1.0) * halfWidth + x0);
        ends[i].y = std::trunc((q[1] / q[3] + 1.0) * halfHeight + y0);
        ends[i].z = float((q[2] / q[3] + 1.0) * 0.5);
        ends[i].visible = depthCache.pointVisible(ends[i].x, ends[i].y, ends[i].z);
    }
    const double len = std::hypot(ends[0].x - ends[1].x, ends[0].y - ends[1].y);
    if (!(len > 0.0))
        return false;
    std::vector<float> pieces;
    const bool found = depthCache.segmentTest(ends[0], ends[1], len, error, pieces);
    // The pieces are parameters along the window-space segment; along the edge in object space
    // that is u = s wa / ((1 - s) wb + s wa) (perspective-correct), then [ta, tb] mapped to [0, 1].
    for (float s : pieces) {
        const double denominator = (1.0 - s) * w[1] + s * w[0];
        const double u = denominator > 0.0 ? s * w[0] / denominator : s;
        intervals.push_back(float(ta + u * (tb - ta)));
    }
    return found;
}

// ----------------------------------------------------------------------------------------------
// Output

void SoGenerateSilhouette::appendLines(SoState* state, const std::vector<SbWEEdge*>& result)
{
    // The incoming set first, unchanged, then one two-entry polyline per result edge.
    std::vector<SbVec3f> coords;
    std::vector<int32_t> indices;
    const SoCoordinateElement* incoming = SoCoordinateElement::getInstance(state);
    const int numCoords = incoming->getNum();
    coords.reserve(numCoords + 2 * result.size());
    for (int i = 0; i < numCoords; ++i)
        coords.push_back(incoming->get3(i));
    const SoLineCoordinateIndexElement* lines = static_cast<const SoLineCoordinateIndexElement*>(
        state->getConstElement(SoLineCoordinateIndexElement::getClassStackIndex()));
    if (lines->num > 0 && lines->values)
        indices.assign(lines->values, lines->values + lines->num);
    indices.reserve(indices.size() + 3 * result.size());

    // Every mesh vertex becomes one coordinate, however many result edges use it.
    std::unordered_map<const SbWEVertex*, int32_t> coordinateOf;
    coordinateOf.reserve(2 * result.size());
    auto coordinate = [&](const SbWEVertex* v) {
        auto found = coordinateOf.emplace(v, int32_t(coords.size()));
        if (found.second)
            coords.push_back(v->position);
        return found.first->second;
    };
    for (const SbWEEdge* e : result) {
        if (!e->vertex1 || !e->vertex2)
            continue;
        indices.push_back(coordinate(e->vertex1));
        indices.push_back(coordinate(e->vertex2));
        indices.push_back(-1);
    }
    // New arrays, then swap: the incoming set may have been this node's own from an earlier
    // traversal in the same frame.
    lineCoords.swap(coords);
    lineIndices.swap(indices);
    SoCoordinateElement::set3(state, this, int32_t(lineCoords.size()), lineCoords.data());
    SoLineCoordinateIndexElement::set(state, this, int32_t(lineIndices.size()),
                                      lineIndices.data());
}

void SoGenerateSilhouette::drawLines(const std::vector<SbWEEdge*>& result,
                                     const std::vector<std::vector<float>>& intervals)
{
    glPushAttrib(GL_CURRENT_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_HINT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    if (antialiasing.getValue()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POINT_SMOOTH);
    }
    glColor3f(color[0], color[1], color[2]);
    glLineWidth(lineWidth.getValue());
    glPointSize(lineWidth.getValue());
    const bool cracks = fillLineCracks.getValue();

    // The pieces to draw, then all of them as lines and (filling the cracks between
    // neighbouring segments) their end points as points, each in one batch.
    std::vector<SbVec3f> ends;
    ends.reserve(2 * result.size());
    if (intervals.empty()) {
        for (const SbWEEdge* e : result)
            if (e->vertex1 && e->vertex2) {
                ends.push_back(e->vertex1->position);
                ends.push_back(e->vertex2->position);
            }
    } else {
        for (size_t i = 0; i < result.size() && i < intervals.size(); ++i) {
            const SbWEEdge* e = result[i];
            const SbVec3f& p1 = e->vertex1->position;
            const SbVec3f d = e->vertex2->position - p1;
            const std::vector<float>& t = intervals[i];
            for (size_t k = 0; k + 1 < t.size(); k += 2) {
                ends.push_back(p1 + d * t[k]);
                ends.push_back(p1 + d * t[k + 1]);
            }
        }
    }
    glBegin(GL_LINES);
    for (const SbVec3f& p : ends)
        glVertex3fv(p.getValue());
    glEnd();
    if (cracks) {
        glBegin(GL_POINTS);
        for (const SbVec3f& p : ends)
            glVertex3fv(p.getValue());
        glEnd();
    }
    glPopAttrib();
}
