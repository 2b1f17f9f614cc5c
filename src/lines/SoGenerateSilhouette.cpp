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
#include <utility>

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

// Objects of at most this many faces use the per-face lists even in a large mesh (unless the
// large-mesh limit itself is lower).
const int smallObjectFaces = 4096;

} // namespace

SO_NODE_SOURCE(SoGenerateSilhouette);

std::unordered_map<const SbWingedEdge*, SoGenerateSilhouette::MeshRecord>
    SoGenerateSilhouette::meshRecords;
std::uint64_t SoGenerateSilhouette::lastGeneration = 0;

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
      largeMeshFaceLimit(40000), vertexIdLimit(0)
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

// A mesh record may keep this node's address as its last writer; it is only ever compared, and a
// node made later at the same address starts with fresh preparations that write every flag.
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
    MeshRecord& record = meshRecords[&mesh];
    if (mesh.silhouettesPrepared == 0 || record.generation == 0)
        record.generation = ++lastGeneration;
    if (preparedMesh != &mesh || preparedGeneration != record.generation ||
        !preparationFits(mesh))
        prepareMesh(mesh);
    preparedMesh = &mesh;
    preparedGeneration = record.generation;
    // Another node wrote this mesh's face flags since: every front flag is written again.
    if (record.lastWriter != this) {
        for (ObjectPreparation& prep : preparations) {
            prep.clusters.invalidate();
            prep.chunkFaces.clear();
        }
        record.lastWriter = this;
    }
    if (!perspective)
        gaussView.set(viewDirection);

    resultRuns.clear();
    size_t position = 0;
    for (SbWEObject& object : mesh.objects) {
        ObjectPreparation& prep = preparations[position++];
        if (key != -1 && object.objectId != key)
            continue;
        if (!prep.done)
            prepareObject(object, prep, !perspective, cosSharp);
        resultRuns.push_back(result.size());
        if (perspective)
            perspectiveObject(prep);
        else
            orthographicObject(prep);
        if (triangleChunkMode == 0) {
            edgeSet.repairTriangleChunks(eyePoint);
            if (perspective)
                prep.chunkFaces = edgeSet.chunkFaces();
        }
        if (meshZigZagMode == 0)
            edgeSet.repairZigZags(perspective, eyePoint, viewDirection);
        edgeSet.finish(result);
        if (key != -1)
            break; // only the first object with that id
    }
    mesh.silhouettesPrepared = 1;
}

bool SoGenerateSilhouette::preparationFits(const SbWingedEdge& mesh) const
{
    if (preparations.size() != mesh.objects.size())
        return false;
    size_t position = 0;
    for (const SbWEObject& object : mesh.objects) {
        const ObjectPreparation& prep = preparations[position++];
        if (prep.done && (prep.object != &object || prep.faceCount != object.faces.size() ||
                          prep.edgeCount != object.edges.size()))
            return false;
    }
    return true;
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
    vertexIdLimit = vertexIds + 1;
    largeMesh = faces > largeMeshFaceLimit;
}

void SoGenerateSilhouette::prepareObject(SbWEObject& object, ObjectPreparation& prep,
                                         bool orthographic, double cosSharp)
{
    prep = ObjectPreparation();
    prep.object = &object;
    prep.faceCount = object.faces.size();
    prep.edgeCount = object.edges.size();
    SilhouetteObjectArrays& arrays = prep.arrays;
    arrays.build(object, cosSharp);
    // Each build array goes as soon as the search's build no longer needs it.
    if (orthographic) {
        // In a large mesh, only objects with enough faces are searched by cells: a small
        // object's few arcs are tested faster from its lists than its cells are walked, and its
        // cells would cost more room than its arcs.
        const int cellFaces = std::min(largeMeshFaceLimit, smallObjectFaces);
        const bool cells = largeMesh && object.faces.size() > size_t(std::max(cellFaces, 0));
        // The map reads the normals and directions from the edge records and gives the pairs
        // up once it has read them; the face slots are not needed.
        HugeVector<SbWEFace*>().swap(arrays.faces);
        prep.gaussMap.build(arrays.edges, std::move(arrays.pairs), cells);
    } else {
        // The clusters take the faces and pairs over and read the planes themselves.
        prep.clusters.build(std::move(arrays.faces), std::move(arrays.pairs));
    }
    arrays.releaseBuildData();
    prep.done = true;
}

void SoGenerateSilhouette::insertFound(ObjectPreparation& prep, std::int32_t edge,
                                       std::uint32_t bits, bool counted)
{
    SbWEEdge* e = prep.arrays.edges[edge];
    edgeSet.insert(e, bits);
    if (counted)
        edgeSet.count(e);
}

void SoGenerateSilhouette::perspectiveObject(ObjectPreparation& prep)
{
    // The chunk marks of the last frame go; the front flags are brought up to date by the search.
    for (SbWEFace* f : prep.chunkFaces)
        f->flags &= ~SbWEFaceFlags::CHUNK_TRIANGLE;
    prep.chunkFaces.clear();
    for (std::int32_t e : prep.arrays.border)
        insertFound(prep, e, SbWEEdgeFlags::SILHOUETTE_BORDER, true);
    prep.clusters.search(eyePoint, found);
    for (std::int32_t e : found)
        insertFound(prep, e, SbWEEdgeFlags::SILHOUETTE_EDGE, true);
    for (std::int32_t e : prep.arrays.sharp)
        insertFound(prep, e, SbWEEdgeFlags::SILHOUETTE_SHARP, false);
}

void SoGenerateSilhouette::orthographicObject(ObjectPreparation& prep)
{
    for (std::int32_t e : prep.arrays.border)
        insertFound(prep, e, SbWEEdgeFlags::SILHOUETTE_BORDER, true);
    prep.gaussMap.search(gaussView, found);
    for (std::int32_t e : found)
        insertFound(prep, e, SbWEEdgeFlags::SILHOUETTE_EDGE, true);
    for (std::int32_t e : prep.arrays.sharp) {
        const bool silhouette = (prep.arrays.edges[e]->flags & SbWEEdgeFlags::SILHOUETTE_EDGE) != 0;
        insertFound(prep, e, SbWEEdgeFlags::SILHOUETTE_SHARP, !silhouette);
    }
}
// ----------------------------------------------------------------------------------------------
// Visibility against the depth buffer

struct SoGenerateSilhouette::ProjectedEnd {
    DepthTileCache::End end;
    double w;   // the clip coordinate w (depth from the eye, for perspective views)
    bool valid; // projects to a usable window position (in front of the eye, within the guard)
};

namespace {

// Parameters along a projected segment, from the end with clip w wa to the one with wb, become
// parameters along the edge in space: u = s wa / ((1 - s) wb + s wa).  Orthographic views have
// equal w, and nothing changes.
void toEdgeParameters(std::vector<float>& pieces, double wa, double wb)
{
    if (wa == wb)
        return;
    for (float& s : pieces) {
        const double denominator = (1.0 - s) * wb + s * wa;
        if (denominator > 0.0)
            s = float(std::min(1.0, std::max(0.0, s * wa / denominator)));
    }
}

} // namespace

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
        end.w = c[3];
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
        end.end.x = std::floor((c[0] / c[3] + 1.0) * halfWidth + x0);
        end.end.y = std::floor((c[1] / c[3] + 1.0) * halfHeight + y0);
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
            if (len > 0.0) {
                found = depthCache.segmentTest(a.end, b.end, len, error, pieces);
                // The pieces were found along the window segment.
                toEdgeParameters(pieces, a.w, b.w);
            }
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
        ends[i].x = std::floor((q[0] / q[3] + 1.0) * halfWidth + x0);
        ends[i].y = std::floor((q[1] / q[3] + 1.0) * halfHeight + y0);
        ends[i].z = float((q[2] / q[3] + 1.0) * 0.5);
        ends[i].visible = depthCache.pointVisible(ends[i].x, ends[i].y, ends[i].z);
    }
    const double len = std::hypot(ends[0].x - ends[1].x, ends[0].y - ends[1].y);
    if (!(len > 0.0))
        return false;
    std::vector<float> pieces;
    const bool found = depthCache.segmentTest(ends[0], ends[1], len, error, pieces);
    // The pieces are parameters along the window-space segment: along the kept part of the edge,
    // then [ta, tb] mapped to [0, 1].
    toEdgeParameters(pieces, w[0], w[1]);
    for (float u : pieces)
        intervals.push_back(float(ta + u * (tb - ta)));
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

    // Every mesh vertex becomes one coordinate, however many result edges use it: coordinates
    // by vertex id, one run per object (ids are unique within an object only).
    if (runEntryOf.size() < size_t(vertexIdLimit))
        runEntryOf.resize(vertexIdLimit, -1);
    auto coordinate = [&](const SbWEVertex* v) {
        std::int32_t& slot = coordinateSlot(v);
        if (slot >= 0)
            return slot;
        const std::int32_t index = int32_t(coords.size());
        coords.push_back(v->position);
        slot = index;
        return index;
    };
    size_t run = 0;
    for (size_t i = 0; i < result.size(); ++i) {
        if (run < resultRuns.size() && resultRuns[run] == i) {
            newRun();
            while (run < resultRuns.size() && resultRuns[run] == i)
                ++run;
        } else if (i == 0) {
            newRun();
        }
        const SbWEEdge* e = result[i];
        if (!e->vertex1 || !e->vertex2)
            continue;
        indices.push_back(coordinate(e->vertex1));
        indices.push_back(coordinate(e->vertex2));
        indices.push_back(-1);
    }
    newRun();
    // New arrays, then swap: the incoming set may have been this node's own from an earlier
    // traversal in the same frame.
    lineCoords.swap(coords);
    lineIndices.swap(indices);
    SoCoordinateElement::set3(state, this, int32_t(lineCoords.size()), lineCoords.data());
    SoLineCoordinateIndexElement::set(state, this, int32_t(lineIndices.size()),
                                      lineIndices.data());
}

void SoGenerateSilhouette::newRun()
{
    for (const RunEntry& entry : runEntries)
        runEntryOf[entry.id] = -1;
    runEntries.clear();
}

std::int32_t& SoGenerateSilhouette::coordinateSlot(const SbWEVertex* v)
{
    if (v->id < 0 || v->id >= std::int32_t(runEntryOf.size())) {
        spareSlot = -1; // outside the arrays: a coordinate of its own each time
        return spareSlot;
    }
    std::int32_t& k = runEntryOf[size_t(v->id)];
    if (k < 0) {
        k = std::int32_t(runEntries.size());
        runEntries.push_back({v->id, v, -1});
    } else if (runEntries[k].vertex != v) {
        spareSlot = -1; // another vertex with the same id: not shared
        return spareSlot;
    }
    return runEntries[k].coordinate;
}

void SoGenerateSilhouette::drawLines(const std::vector<SbWEEdge*>& result,
                                     const std::vector<std::vector<float>>& intervals)
{
    // The lighting bit too: with colour material on, the line colour also becomes the material's
    // colour, which Coin does not send again for a shape after this node.
    glPushAttrib(GL_CURRENT_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_HINT_BIT | GL_LIGHTING_BIT);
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
