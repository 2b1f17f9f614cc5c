/*
  SoLineHiddenLineRemover: keeps the parts of the current line set that are visible in the image
  drawn so far, judged against the depth buffer.

  FILE FORMAT/DEFAULTS:
    SoLineHiddenLineRemover {
        modifyMethod PIXEL_BASED
        maximalError 6
        active TRUE
    }

  modifyMethod: inherited and ignored.
  maximalError: distance between depth samples along a segment, in window pixels; values below a
  quarter pixel (zero, negative, not a number) sample every quarter pixel.
  active: FALSE passes the line set through unchanged.

  Lines that carry stroke triangles first lose the stretches on triangles facing away from the
  viewer, unless the triangle lies on a piece of the current half-edge model that has a border (an
  open surface, which may be seen from behind): there the depth test alone decides.

  Runs in GL render traversals at every frame (never inside a render cache: the result depends on
  the depth buffer), and in callback traversals while a GL context is current, reading whatever
  that context's depth buffer holds.  Without a current GL context it does nothing.
*/
#include "lines/SoLineHiddenLineRemover.h"

#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeVertex.h"
#include "base/halfedge/SbHeModelVz.h"
#include "base/halfedge/borderedComponents.h"
#include "lines/ScreenProjection.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineParameterizationElement.h"
#include "strokes/SoHeModelElementVz.h"
#include "strokes/SoLineTaperElementVz.h"
#include "strokes/SoLineTriangleElementVz.h"

#include <Inventor/SbViewVolume.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoViewVolumeElement.h>
#include <Inventor/misc/SoState.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

const int tileSize = 32;
// A stroke vertex is on the front when its triangle's normal n satisfies n . v > this, with v the
// direction toward the viewer.
const float frontTolerance = -0.000001f;
// A cut point lies on a stroke triangle when its outside measure is below this.
const float insideTolerance = 0.000001f;
// Samples land on whole pixels: a finer step adds nothing, and it bounds the samples per segment.
const double minimalStep = 0.25;
// Points further than this from the viewport centre, in normalised device units, have no usable
// window position: segments ending there are sampled only up to it.
const double projectionGuard = 1.0e4;
// Bisection halves the pixel error at each step; this bounds it for any input.
const int maxBisectionSteps = 64;
const float infiniteMeasure = std::numeric_limits<float>::infinity();

bool finitePoint(const SbVec3f& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// A column-vector matrix in double precision.
struct ClipMatrix {
    double m[4][4];
    void set(const SbMatrix& from)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m[r][c] = from[r][c];
    }
};

// Clip coordinates of p under m.
void clipCoords(const ClipMatrix& m, const SbVec3f& p, double c[4])
{
    const double x = p[0], y = p[1], z = p[2];
    for (int r = 0; r < 4; ++r)
        c[r] = m.m[r][0] * x + m.m[r][1] * y + m.m[r][2] * z + m.m[r][3];
}

// A point of a segment by its parameter t from the first end and 1 - t from the second, each
// computed on its own, so a point very near either end keeps its precision.
struct SegmentPoint {
    double t, tc;
    // Which of the two lies nearer the second end.
    static const SegmentPoint& later(const SegmentPoint& x, const SegmentPoint& y)
    {
        if (x.t < 0.5 && y.t < 0.5)
            return x.t >= y.t ? x : y;
        return x.tc <= y.tc ? x : y;
    }
    bool before(const SegmentPoint& other) const
    {
        if (t < 0.5 && other.t < 0.5)
            return t < other.t;
        return tc > other.tc;
    }
};

// The part of a segment from `from` to `to`.
struct SegmentPart {
    SegmentPoint from{0.0, 1.0}, to{1.0, 0.0};
    bool whole() const { return from.t == 0.0 && to.tc == 0.0; }
    double length() const
    {
        if (to.t < 0.5)
            return to.t - from.t;
        if (from.t >= 0.5)
            return from.tc - to.tc;
        return 1.0 - from.t - to.tc;
    }
};

// How far the point with edge-frame parameters (s, t) of a triangle is from it, in parameter
// units; infinite for a degenerate triangle or unusable parameters.
float outsideMeasureOf(const SbVec3f& q, const HeTriangle& triangle, float (*measure)(float, float))
{
    if (!triangle.v[0] || !triangle.v[1] || !triangle.v[2])
        return infiniteMeasure;
    const SbVec3f e1 = triangle.v[1]->position - triangle.v[0]->position;
    const SbVec3f e2 = triangle.v[2]->position - triangle.v[0]->position;
    const float d = e1.dot(triangle.normal.cross(e2));
    if (!(std::fabs(d) > FLT_MIN) || !std::isfinite(d))
        return infiniteMeasure; // no edge frame
    float s, t;
    triangle.pointParameters(q, s, t);
    if (!std::isfinite(s) || !std::isfinite(t))
        return infiniteMeasure;
    return measure(s, t);
}

} // namespace

// What one traversal works on: the input line set, the output being built and the segment at
// hand.
struct SoLineHiddenLineRemover::Walk {
    SoState* state = nullptr;

    // Input; an attribute pointer is null when the attribute is absent.
    const int32_t* index = nullptr;
    int32_t numIndices = 0;
    const float* parameterization = nullptr;
    const float* taper = nullptr;
    HeTriangle* const* triangles = nullptr;
    int32_t numCoords = 0;

    // Output being built.
    std::vector<SbVec3f>* outCoords = nullptr;
    std::vector<int32_t>* outIndices = nullptr;
    std::vector<float>* outParameterization = nullptr;
    std::vector<float>* outTaper = nullptr;
    std::vector<HeTriangle*>* outTriangles = nullptr;

    // GL projection and viewport.
    ClipMatrix toClip;
    double viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    double step = 6.0;

    bool startPending = true;
    bool open = false; // the output's last polyline is not ended yet

    // The segment at hand: ends (coordinate, list position, line-vertex number), and the part
    // of it that is sampled in window space, from window point a to b.
    int32_t prev = 0, prevPos = 0, prevK = 0, cur = 0, curPos = 0, curK = 0;
    SegmentPart part;
    WindowPoint a, b;
    // Where the output's open polyline starts in the index list.
    size_t polylineStart = 0;

    WindowPoint windowPoint(const double c[4]) const
    {
        WindowPoint p;
        p.w = c[3];
        if (!(c[3] > 0.0)) // behind the eye, or not a number
            return p;
        const double nx = c[0] / c[3], ny = c[1] / c[3], nz = c[2] / c[3];
        if (!(std::fabs(nx) <= projectionGuard && std::fabs(ny) <= projectionGuard) ||
            !std::isfinite(nz))
            return p;
        p.x = (nx + 1.0) * viewportWidth * 0.5 + viewportX;
        p.y = (ny + 1.0) * viewportHeight * 0.5 + viewportY;
        p.z = (nz + 1.0) * 0.5;
        p.valid = true;
        return p;
    }
};

SO_NODE_SOURCE(SoLineHiddenLineRemover);

void SoLineHiddenLineRemover::initClass()
{
    if (SoLineModifier::getClassTypeId() == SoType::badType())
        SoLineModifier::initClass();
    LUMETRA_LINE_MODIFIER_INIT_CLASS(SoLineHiddenLineRemover);
    if (SoLineCoordinateIndexElement::getClassTypeId() == SoType::badType())
        SoLineCoordinateIndexElement::initClass();
    if (SoLineParameterizationElement::getClassTypeId() == SoType::badType())
        SoLineParameterizationElement::initClass();
    if (SoLineTaperElementVz::getClassTypeId() == SoType::badType())
        SoLineTaperElementVz::initClass();
    if (SoLineTriangleElementVz::getClassTypeId() == SoType::badType())
        SoLineTriangleElementVz::initClass();
    if (SoHeModelElementVz::getClassTypeId() == SoType::badType())
        SoHeModelElementVz::initClass();
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoLineParameterizationElement);
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineTaperElementVz);
    SO_ENABLE(SoGLRenderAction, SoLineTriangleElementVz);
    SO_ENABLE(SoGLRenderAction, SoHeModelElementVz);
    SO_ENABLE(SoCallbackAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoCallbackAction, SoLineParameterizationElement);
    SO_ENABLE(SoCallbackAction, SoCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoLineTaperElementVz);
    SO_ENABLE(SoCallbackAction, SoLineTriangleElementVz);
    SO_ENABLE(SoCallbackAction, SoHeModelElementVz);
}

SoLineHiddenLineRemover::SoLineHiddenLineRemover() : depthGrid(tileSize)
{
    SO_NODE_CONSTRUCTOR(SoLineHiddenLineRemover);
    SO_NODE_ADD_FIELD(maximalError, (6.0f));
    SO_NODE_ADD_FIELD(active, (TRUE));
}

SoLineHiddenLineRemover::~SoLineHiddenLineRemover() {}

void SoLineHiddenLineRemover::GLRender(SoGLRenderAction* action)
{
    // The result depends on the depth buffer of this frame: no render cache may hold it.
    if (active.getValue())
        SoCacheElement::invalidate(action->getState());
    SoLineHiddenLineRemover::doAction(action);
}

void SoLineHiddenLineRemover::callback(SoCallbackAction* action)
{
    SoLineHiddenLineRemover::doAction(action);
}

void SoLineHiddenLineRemover::doAction(SoAction* action)
{
    if (!active.getValue())
        return;
    // Without a current GL context there is no depth buffer to read: the incoming set stays.
    if (!glXGetCurrentContext())
        return;
    SoState* state = action->getState();
    Walk walk;
    walk.state = state;

    // The incoming line set.  An attribute counts as present from 2 parameterization values or
    // 1 taper or triangle value, and only when it holds a value for every position it is read
    // at (an element left over from an older, longer index list is not read beyond its end).
    const SbLineArray<int32_t> lines = SoLineCoordinateIndexElement::get(state);
    walk.index = lines.values;
    walk.numIndices = lines.num;
    int32_t lineVertices = 0;
    for (int32_t i = 0; i < lines.num; ++i)
        if (lines.values[i] != -1)
            ++lineVertices;
    const SbLineArray<float> parameterizationIn = SoLineParameterizationElement::get(state);
    const SbLineArray<float> taperIn = SoLineTaperElementVz::get(state);
    const SbLineArray<HeTriangle*> trianglesIn = SoLineTriangleElementVz::get(state);
    if (parameterizationIn.num >= 2 && parameterizationIn.num >= lines.num)
        walk.parameterization = parameterizationIn.values;
    if (taperIn.num > 0 && taperIn.num >= lineVertices)
        walk.taper = taperIn.values;
    if (trianglesIn.num > 0 && trianglesIn.num >= lineVertices)
        walk.triangles = trianglesIn.values;

    if (walk.triangles && !backFaceStep(state, walk))
        return;

    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    walk.numCoords = coords->getNum();
    if (walk.numIndices < 3 || walk.numCoords < 2)
        return;
    points.resize(size_t(walk.numCoords));
    for (int32_t i = 0; i < walk.numCoords; ++i)
        points[size_t(i)] = coords->get3(i);
    removeHiddenLines(state, walk);
}

// ----------------------------------------------------------------------------------------------
// Back faces of the stroke triangles

void SoLineHiddenLineRemover::findOpenSurfaces(SoState* state)
{
    // Found once per model and change: the pieces follow the model's connectivity only.
    const SbHeModelVz* model = SoHeModelElementVz::get(state);
    if (!model) {
        openModel = nullptr;
        openTriangles.clear();
        return;
    }
    if (model == openModel && model->changeStamp == openStamp)
        return;
    borderedComponents(*model, openTriangles);
    openModel = model;
    openStamp = model->changeStamp;
}

bool SoLineHiddenLineRemover::onOpenSurface(const HeTriangle* t) const
{
    // Only a triangle of that model, at its own position, is answered for.
    if (!openModel || t->index < 0 || std::size_t(t->index) >= openTriangles.size() ||
        openModel->triangles[std::size_t(t->index)] != t)
        return false;
    return openTriangles[std::size_t(t->index)] != 0;
}

bool SoLineHiddenLineRemover::backFaceStep(SoState* state, Walk& walk)
{
    // The direction from the scene toward the viewer, from the view volume's matrix (viewing
    // and projection, row vectors); the triangle normals are compared with it as they are.
    const SbMatrix& m = SoViewVolumeElement::get(state).getMatrix();
    SbVec3f toViewer(-m[0][2], -m[1][2], -m[2][2]);
    const float length = toViewer.length();
    if (length > 0.0f && std::isfinite(length))
        toViewer /= length;
    HeTriangle* const* triangleOf = walk.triangles;
    // Facing alone hides no part of an open surface: where its back side is in view, the depth
    // test keeps what is visible.
    findOpenSurfaces(state);
    auto ownFront = [&](int32_t k) {
        const HeTriangle* t = triangleOf[k];
        return !t || t->normal.dot(toViewer) > frontTolerance || // no triangle: nothing to cull
               onOpenSurface(t);
    };

    // A vertex is front when its own triangle or the next vertex's faces the viewer; the last
    // entry of the list is not examined.
    const int32_t n = walk.numIndices;
    const int32_t* index = walk.index;
    std::vector<int32_t> vertexNumber(size_t(std::max(n, 0)), -1);
    for (int32_t i = 0, k = 0; i < n; ++i)
        if (index[i] != -1)
            vertexNumber[size_t(i)] = k++;
    std::vector<char> front(size_t(std::max(n, 0)), 0);
    for (int32_t i = 0; i + 1 < n; ++i)
        if (index[i] != -1)
            front[size_t(i)] = ownFront(vertexNumber[size_t(i)]) ||
                               (index[i + 1] != -1 && ownFront(vertexNumber[size_t(i + 1)]));

    // Rebuild the lists: a polyline starts only at a front vertex followed by a front vertex,
    // and ends at the first vertex that is not front.
    std::vector<int32_t>& indicesOut = frontIndices.gather();
    std::vector<HeTriangle*>& trianglesOut = frontTriangles.gather();
    std::vector<float>* taperOut = walk.taper ? &frontTaper.gather() : nullptr;
    std::vector<float>* parameterizationOut =
        walk.parameterization ? &frontParameterization.gather() : nullptr;
    bool newPolyline = true;
    auto endPolyline = [&] {
        indicesOut.push_back(-1);
        if (parameterizationOut)
            parameterizationOut->push_back(-1.0f);
        newPolyline = true;
    };
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (index[i] != -1) {
            const bool nextFront = index[i + 1] != -1 && i + 2 < n && front[size_t(i + 1)];
            if (front[size_t(i)] && (!newPolyline || nextFront)) {
                const int32_t k = vertexNumber[size_t(i)];
                indicesOut.push_back(index[i]);
                trianglesOut.push_back(triangleOf[k]);
                if (taperOut)
                    taperOut->push_back(walk.taper[k]);
                if (parameterizationOut)
                    parameterizationOut->push_back(walk.parameterization[i]);
                newPolyline = false;
            } else if (!newPolyline) {
                endPolyline();
            }
        } else if (!newPolyline) {
            endPolyline();
        }
    }
    if (!newPolyline)
        endPolyline();

    if (indicesOut.size() < 3) {
        SoLineCoordinateIndexElement::set(state, this, 0, nullptr);
        SoLineTriangleElementVz::set(state, this, 0, nullptr);
        SoLineTaperElementVz::set(state, this, 0, nullptr);
        return false;
    }

    // The rebuilt lists are the input from here on.
    walk.index = frontIndices.publish(state);
    walk.numIndices = frontIndices.size();
    SoLineCoordinateIndexElement::set(state, this, walk.numIndices, walk.index);
    walk.triangles = frontTriangles.publish(state);
    SoLineTriangleElementVz::set(state, this, frontTriangles.size(), walk.triangles);
    if (taperOut) {
        walk.taper = frontTaper.publish(state);
        SoLineTaperElementVz::set(state, this, frontTaper.size(), walk.taper);
    } else {
        SoLineTaperElementVz::set(state, this, 0, nullptr);
    }
    if (parameterizationOut) {
        walk.parameterization = frontParameterization.publish(state);
        SoLineParameterizationElement::set(state, this, frontParameterization.size(),
                                           walk.parameterization);
    }
    return true;
}

// ----------------------------------------------------------------------------------------------
// Depth test

void SoLineHiddenLineRemover::removeHiddenLines(SoState* state, Walk& walk)
{
    // Window coordinates of every coordinate, used or not, and their bounds.
    short glX, glY, glWidth, glHeight;
    SbMatrix glTransform;
    readGLTransform(glTransform, glX, glY, glWidth, glHeight);
    walk.toClip.set(glTransform);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = std::max(0, int(viewport[2])), height = std::max(0, int(viewport[3]));
    viewX0 = viewport[0];
    viewX1 = viewport[0] + width;
    viewY0 = viewport[1];
    viewY1 = viewport[1] + height;
    walk.viewportX = viewport[0];
    walk.viewportY = viewport[1];
    walk.viewportWidth = float(width);
    walk.viewportHeight = float(height);
    const double error = maximalError.getValue();
    // A quiet comparison: a NaN error takes the minimal step without raising a fault.
    walk.step = std::isgreaterequal(error, minimalStep) ? error : minimalStep;

    window.resize(size_t(walk.numCoords));
    bool anyValid = false, anyClipped = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int32_t i = 0; i < walk.numCoords; ++i) {
        WindowPoint& p = window[size_t(i)];
        if (!finitePoint(points[size_t(i)])) {
            p = WindowPoint();
            continue;
        }
        double c[4];
        clipCoords(walk.toClip, points[size_t(i)], c);
        p = walk.windowPoint(c);
        if (!p.valid) {
            anyClipped = true;
            continue;
        }
        if (!anyValid) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            anyValid = true;
        } else {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }

    // The grid rectangle: the bounds one pixel wider on every side, within the viewport.  A
    // segment that ends at a point without a window position can cross any part of it.
    depthGrid.setViewport(viewport[0], viewport[1], width, height);
    auto pixel = [](double v, int lo, int hi) {
        return int(std::floor(std::max(double(lo - 4), std::min(double(hi + 4), v)) + 0.5));
    };
    if (anyClipped)
        depthGrid.setRegion(viewX0, viewX1 - 1, viewY0, viewY1 - 1);
    else if (anyValid)
        depthGrid.setRegion(pixel(minX, viewX0, viewX1), pixel(maxX, viewX0, viewX1),
                            pixel(minY, viewY0, viewY1), pixel(maxY, viewY0, viewY1));
    else
        depthGrid.setRegion(viewX0, viewX0, viewY0, viewY0);
    visibility.assign(size_t(walk.numCoords), -1);
    newPosition.assign(size_t(walk.numCoords), -1);

    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    glReadBuffer(doubleBuffered ? GL_BACK : GL_FRONT);
    glEnable(GL_DEPTH_TEST);

    walk.outCoords = &coordinates.gather();
    walk.outIndices = &indices.gather();
    walk.outParameterization = walk.parameterization ? &parameterization.gather() : nullptr;
    walk.outTaper = walk.taper ? &taper.gather() : nullptr;
    walk.outTriangles = walk.triangles ? &triangles.gather() : nullptr;
    walk.outCoords->reserve(size_t(walk.numCoords));
    walk.outIndices->reserve(size_t(walk.numIndices));

    // Walk the polylines segment by segment.  An entry that names no usable coordinate (out of
    // range, or not a finite point) breaks the polyline like -1 does; it still counts as a line
    // vertex for the per-vertex values.
    walk.startPending = true;
    walk.open = false;
    bool havePrev = false;
    int32_t prev = 0, prevPos = 0, prevK = 0;
    for (int32_t i = 0, k = 0; i < walk.numIndices; ++i) {
        const int32_t c = walk.index[i];
        if (c == -1) {
            endPolyline(walk);
            walk.startPending = true;
            havePrev = false;
            continue;
        }
        const int32_t vertex = k++;
        if (c < 0 || c >= walk.numCoords || !finitePoint(points[size_t(c)])) {
            endPolyline(walk);
            walk.startPending = true;
            havePrev = false;
            continue;
        }
        if (havePrev)
            handleSegment(walk, prev, prevPos, prevK, c, i, vertex);
        prev = c;
        prevPos = i;
        prevK = vertex;
        havePrev = true;
    }
    // A list that does not end with -1 still gets its last polyline closed.
    endPolyline(walk);

    glPopClientAttrib();
    glPopAttrib();

    const int32_t numOut = int32_t(walk.outCoords->size());
    SoCoordinateElement::set3(state, this, numOut, coordinates.publish(state));
    const int32_t* indexOut = indices.publish(state);
    SoLineCoordinateIndexElement::set(state, this, indices.size(), indexOut);
    if (walk.outParameterization) {
        const float* values = parameterization.publish(state);
        SoLineParameterizationElement::set(state, this, parameterization.size(), values);
    }
    if (walk.outTaper) {
        const float* values = taper.publish(state);
        SoLineTaperElementVz::set(state, this, taper.size(), values);
    }
    if (walk.outTriangles) {
        HeTriangle* const* values = triangles.publish(state);
        SoLineTriangleElementVz::set(state, this, triangles.size(), values);
    }
}

bool SoLineHiddenLineRemover::visibleCoordinate(int32_t c)
{
    int8_t& v = visibility[size_t(c)];
    if (v < 0) {
        const WindowPoint& p = window[size_t(c)];
        v = p.valid && testDepth(std::floor(p.x + 0.5), std::floor(p.y + 0.5), p.z) ? 1 : 0;
    }
    return v != 0;
}

void SoLineHiddenLineRemover::handleSegment(Walk& walk, int32_t prev, int32_t prevPos,
                                            int32_t prevK, int32_t cur, int32_t curPos,
                                            int32_t curK)
{
    walk.prev = prev;
    walk.prevPos = prevPos;
    walk.prevK = prevK;
    walk.cur = cur;
    walk.curPos = curPos;
    walk.curK = curK;

    const bool prevVisible = visibleCoordinate(prev);
    const bool curVisible = visibleCoordinate(cur);
    bool piece = prevVisible;
    if (prevVisible && walk.startPending)
        emitKept(walk, prev, prevPos, prevK);

    // The part of the segment sampled in window space: all of it, or, when an end has no
    // window position, the part that has one.
    walk.part = SegmentPart();
    walk.a = window[size_t(prev)];
    walk.b = window[size_t(cur)];
    bool sampled = true;
    if (!walk.a.valid || !walk.b.valid)
        sampled = clipSegment(walk);

    // Sample every `step` pixels; samples k dt for k = 1 .. last with k dt <= 1 - dt.
    double lastSample = 0.0;
    if (sampled) {
        const WindowPoint& a = walk.a;
        const WindowPoint& b = walk.b;
        const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        const double length = std::sqrt(dx * dx + dy * dy); // within the guard: no overflow
        if (length > walk.step) {
            const double dt = walk.step / length;
            double last = std::floor((1.0 - dt) / dt);
            while (last > 0.0 && last * dt > 1.0 - dt)
                last -= 1.0;
            while ((last + 1.0) * dt <= 1.0 - dt)
                last += 1.0;
            // Samples away from the viewport are hidden without a test: [sIn, sOut] bounds the
            // parameters whose sample may lie in it, so hidden runs outside are skipped whole.
            double sIn = 0.0, sOut = 1.0;
            auto clipAxis = [&](double p, double d, double lo, double hi) {
                if (std::fabs(d) < 1e-9) {
                    if (p < lo || p > hi)
                        sOut = -1.0;
                    return;
                }
                double t0 = (lo - p) / d, t1 = (hi - p) / d;
                if (t0 > t1)
                    std::swap(t0, t1);
                sIn = std::max(sIn, t0);
                sOut = std::min(sOut, t1);
            };
            clipAxis(a.x, dx, viewX0 - 3.0, viewX1 + 3.0);
            clipAxis(a.y, dy, viewY0 - 3.0, viewY1 + 3.0);
            for (double k = 1.0; k <= last; k += 1.0) {
                const double s = k * dt;
                if (!piece) {
                    if (s > sOut)
                        break; // the rest lies outside: hidden up to the last sample
                    if (s < sIn) {
                        const double kIn = std::ceil(sIn / dt);
                        if (kIn > k) {
                            k = kIn - 1.0; // the loop's increment lands on kIn
                            continue;
                        }
                    }
                }
                const bool visible = testDepth(std::floor(a.x + s * dx + 0.5),
                                               std::floor(a.y + s * dy + 0.5), a.z + s * dz);
                if (visible && !piece) {
                    emitCut(walk, bisectVisibility(a, b, s - dt, s, false), false);
                    piece = true;
                } else if (!visible && piece) {
                    emitCut(walk, bisectVisibility(a, b, s - dt, s, true), true);
                    piece = false;
                }
            }
            lastSample = last * dt;
        }
    }

    // The end of the segment, on the interval from the last sample.  Without a sampled part
    // there is no change to locate: the piece starts at cur or ends at prev.
    if (curVisible) {
        if (!piece && sampled)
            emitCut(walk, bisectVisibility(walk.a, walk.b, lastSample, 1.0, false), false);
        emitKept(walk, cur, curPos, curK);
        walk.startPending = false;
    } else if (piece) {
        if (sampled)
            emitCut(walk, bisectVisibility(walk.a, walk.b, lastSample, 1.0, true), true);
        else
            endPolyline(walk);
    }
}

bool SoLineHiddenLineRemover::clipSegment(Walk& walk)
{
    // Clip coordinates are linear along the segment: keep the part in front of the eye and
    // within the projection guard (a hair inside it), where the window position is defined.
    double c[2][4];
    clipCoords(walk.toClip, points[size_t(walk.prev)], c[0]);
    clipCoords(walk.toClip, points[size_t(walk.cur)], c[1]);
    SegmentPart part;
    bool empty = false;
    auto keep = [&](double f0, double f1) { // f0 + (f1 - f0) t >= 0
        if (f0 >= 0.0 && f1 >= 0.0)
            return;
        if (!(f0 >= 0.0) && !(f1 >= 0.0)) { // also for not a number
            empty = true;
            return;
        }
        const SegmentPoint bound{f0 / (f0 - f1), f1 / (f1 - f0)};
        if (f0 < 0.0)
            part.from = SegmentPoint::later(part.from, bound);
        else if (bound.before(part.to))
            part.to = bound;
    };
    const double guard = projectionGuard * (1.0 - 1e-9);
    const double wMin = 1e-6 * std::max(std::fabs(c[0][3]), std::fabs(c[1][3]));
    keep(c[0][3] - wMin, c[1][3] - wMin);
    for (int axis = 0; axis < 2; ++axis) {
        keep(guard * c[0][3] - c[0][axis], guard * c[1][3] - c[1][axis]);
        keep(guard * c[0][3] + c[0][axis], guard * c[1][3] + c[1][axis]);
    }
    if (empty || !part.from.before(part.to))
        return false;
    // The ends of the part, each from the segment end it lies nearer to.
    auto at = [&](const SegmentPoint& p) {
        double q[4];
        for (int r = 0; r < 4; ++r)
            q[r] = p.t < 0.5 ? c[0][r] + (c[1][r] - c[0][r]) * p.t
                             : c[1][r] + (c[0][r] - c[1][r]) * p.tc;
        return walk.windowPoint(q);
    };
    const WindowPoint a = at(part.from), b = at(part.to);
    if (!a.valid || !b.valid)
        return false;
    walk.part = part;
    walk.a = a;
    walk.b = b;
    return true;
}

bool SoLineHiddenLineRemover::testDepth(double x, double y, double z)
{
    // x and y are whole pixels, taken by floor everywhere: truncation toward zero would count
    // -1 < x < 0 as column 0 and keep points left of (or below) the viewport.
    // Outside the viewport is hidden; x0 + width and y0 + height are outside.
    if (!(x >= viewX0 && x < viewX1 && y >= viewY0 && y < viewY1)) // also for not a number
        return false;
    const float m = std::max(0.0f, depthGrid.blockMaxDepth(int(x), int(y)));
    return z <= m;
}

double SoLineHiddenLineRemover::bisectVisibility(const WindowPoint& a, const WindowPoint& b,
                                                 double from, double to, bool visibleAtFrom)
{
    // On the segment between the whole-pixel window positions of its ends, single-precision
    // depths; stops at about a pixel.
    const double ax = std::floor(a.x), ay = std::floor(a.y);
    const double dx = std::floor(b.x) - ax, dy = std::floor(b.y) - ay;
    const float az = float(a.z), dz = float(b.z) - float(a.z);
    double mid = (from + to) / 2;
    double ex = std::fabs(dx * (from - to) / 2), ey = std::fabs(dy * (from - to) / 2);
    for (int i = 0; i < maxBisectionSteps; ++i) {
        const bool visible = testDepth(std::floor(ax + mid * dx), std::floor(ay + mid * dy),
                                       az + float(mid) * dz);
        if (visible != visibleAtFrom)
            to = mid;
        else
            from = mid;
        mid = (from + to) / 2;
        ex /= 2;
        ey /= 2;
        if (ex <= 1 && ey <= 1)
            break;
    }
    return mid;
}

// ----------------------------------------------------------------------------------------------
// Output

void SoLineHiddenLineRemover::emitKept(Walk& walk, int32_t coordinate, int32_t position, int32_t k)
{
    // A coordinate used several times is copied once.
    int32_t& at = newPosition[size_t(coordinate)];
    if (at < 0) {
        at = int32_t(walk.outCoords->size());
        walk.outCoords->push_back(points[size_t(coordinate)]);
    }
    openPolyline(walk);
    walk.outIndices->push_back(at);
    if (walk.outParameterization)
        walk.outParameterization->push_back(walk.parameterization[position]);
    if (walk.outTaper)
        walk.outTaper->push_back(walk.taper[k]);
    if (walk.outTriangles)
        walk.outTriangles->push_back(walk.triangles[k]);
}

void SoLineHiddenLineRemover::emitCut(Walk& walk, double s, bool ending)
{
    // s is a parameter of the sampled window segment; along the segment in object space that is
    // u = s wa / ((1 - s) wb + s wa) (perspective-correct; u = s in orthographic views), then
    // mapped onto the sampled part, from whichever end of the segment lies nearer.
    const WindowPoint& a = walk.a;
    const WindowPoint& b = walk.b;
    double u = s, v = 1.0 - s;
    if (a.w != b.w) {
        const double denominator = (1.0 - s) * b.w + s * a.w;
        if (denominator > 0.0) {
            u = s * a.w / denominator;
            v = (1.0 - s) * b.w / denominator;
        }
    }
    const SbVec3f& p = points[size_t(walk.prev)];
    const SbVec3f& q = points[size_t(walk.cur)];
    SbVec3f cut;
    if (walk.part.whole()) {
        u = std::max(0.0, std::min(1.0, u));
        cut = p + (q - p) * float(u);
    } else {
        const double span = walk.part.length();
        const double t = walk.part.from.t + u * span, tc = walk.part.to.tc + v * span;
        u = std::max(0.0, std::min(1.0, t));
        cut = t <= tc ? p + (q - p) * float(u) : q + (p - q) * float(std::max(0.0, tc));
    }

    openPolyline(walk);
    walk.outIndices->push_back(int32_t(walk.outCoords->size()));
    walk.outCoords->push_back(cut);
    if (walk.outParameterization || walk.outTaper) {
        // Attributes in proportion to the screen distance from prev.
        double fraction = u;
        if (window[size_t(walk.prev)].valid && window[size_t(walk.cur)].valid) {
            const double full = screenDistance(walk.state, p, q);
            const double part = screenDistance(walk.state, p, cut);
            if (full > 0.0 && std::isfinite(full) && std::isfinite(part))
                fraction = std::max(0.0, std::min(1.0, part / full));
        }
        if (walk.outParameterization) {
            const float p0 = walk.parameterization[walk.prevPos];
            const float p1 = walk.parameterization[walk.curPos];
            walk.outParameterization->push_back(p0 + (p1 - p0) * float(fraction));
        }
        if (walk.outTaper) {
            const float t0 = walk.taper[walk.prevK], t1 = walk.taper[walk.curK];
            walk.outTaper->push_back(t0 + (t1 - t0) * float(fraction));
        }
    }
    if (walk.outTriangles)
        walk.outTriangles->push_back(
            pickTriangle(cut, walk.triangles[walk.prevK], walk.triangles[walk.curK]));
    if (ending)
        endPolyline(walk);
}

void SoLineHiddenLineRemover::openPolyline(Walk& walk)
{
    if (walk.open)
        return;
    walk.open = true;
    walk.polylineStart = walk.outIndices->size();
}

void SoLineHiddenLineRemover::endPolyline(Walk& walk)
{
    if (!walk.open)
        return;
    walk.open = false;
    if (walk.outIndices->size() - walk.polylineStart < 2) {
        // A lone vertex (a piece whose change could not be located) is no polyline.
        walk.outIndices->pop_back();
        if (walk.outParameterization)
            walk.outParameterization->pop_back();
        if (walk.outTaper)
            walk.outTaper->pop_back();
        if (walk.outTriangles)
            walk.outTriangles->pop_back();
        return;
    }
    walk.outIndices->push_back(-1);
    if (walk.outParameterization)
        walk.outParameterization->push_back(-1.0f);
}

HeTriangle* SoLineHiddenLineRemover::pickTriangle(const SbVec3f& point, HeTriangle* a,
                                                  HeTriangle* b)
{
    if (a == b || !b)
        return a;
    if (!a)
        return b;
    const float f = outsideMeasureOf(point, *a, triangleOutsideMeasure);
    if (f < insideTolerance)
        return a;
    const float g = outsideMeasureOf(point, *b, triangleOutsideMeasure);
    if (g < insideTolerance)
        return b;
    return f < g ? a : b;
}

float SoLineHiddenLineRemover::triangleOutsideMeasure(float s, float t)
{
    return std::max({0.0f, -s, -t, s - 1.0f, t - 1.0f, s + t - 1.0f});
}
