/*
  SoWingedEdge: draws the current winged-edge mesh in the mesh's visualisation mode, or appends
  its edges to the current line set.

  FILE FORMAT/DEFAULTS:
    SoWingedEdge {
        sendLines FALSE
        hideBackfaces TRUE
        lineWidth 5
        antialiasing TRUE
        fillLineCracks TRUE
    }

  sendLines       TRUE: in the edge modes (1, 5, 8) the edges are appended to the current line
                  set, one two-point polyline each, instead of being drawn
  hideBackfaces   in modes 1, 5 and 7 the faces first go into the depth buffer only, so that
                  hidden edges and crosses are removed
  lineWidth       line width and point size in pixels
  antialiasing    blended, smoothed lines and points (drawing only)
  fillLineCracks  the end points of every edge and cross bar are drawn as points too

  Visualisation modes (the mesh's visualizationMode):
    1 edges                2 flat faces            3 faces coloured by the curvature measure
    4 depth only           5 flagged edges         6 faces in three colours (0 blue, 1 green,
    7 curvature crosses    8 edges, no depth test    2 red, else black)
  Edges whose flags carry HIGHLIGHTED are drawn dark green.  Faces are 0.7 grey; lines white
  until setLineColor.
*/
#include "mesh/SoWingedEdge.h"

#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWEStripBuilder.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/computeVertexCurvature.h"
#include "base/wingededge/principalCurvatures.h"
#include "lines/LineArrays.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/C/glue/gl.h>
#include <Inventor/SbViewVolume.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/bundles/SoMaterialBundle.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/elements/SoGLNormalElement.h>
#include <Inventor/elements/SoLazyElement.h>
#include <Inventor/elements/SoMaterialBindingElement.h>
#include <Inventor/elements/SoNormalElement.h>
#include <Inventor/elements/SoViewVolumeElement.h>
#include <Inventor/misc/SoContextHandler.h>
#include <Inventor/misc/SoState.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

SO_NODE_SOURCE(SoWingedEdge);

namespace {

// Stored vertex normals are means of face normals; lighting wants unit ones.
SbVec3f unitNormal(const SbVec3f& n)
{
    const float length = n.length();
    return length > 0.0f ? n / length : n;
}

GLenum glPrimitive(SbWEStripBuilder::Primitive primitive)
{
    switch (primitive) {
    case SbWEStripBuilder::TRIANGLE_STRIP:
        return GL_TRIANGLE_STRIP;
    case SbWEStripBuilder::TRIANGLE_FAN:
        return GL_TRIANGLE_FAN;
    case SbWEStripBuilder::TRIANGLES:
        break;
    }
    return GL_TRIANGLES;
}

// Issues the builder's primitives as OpenGL calls.
class GLStripSink : public SbWEStripBuilder::Sink {
public:
    void begin(SbWEStripBuilder::Primitive primitive) override { glBegin(glPrimitive(primitive)); }
    void color(const SbColor& c) override { glColor3f(c[0], c[1], c[2]); }
    void normal(const SbVec3f& n) override
    {
        const SbVec3f unit = unitNormal(n);
        glNormal3f(unit[0], unit[1], unit[2]);
    }
    void vertex(const SbWEVertex& v) override { glVertex3f(v.position[0], v.position[1], v.position[2]); }
    void end() override { glEnd(); }
};

// Records the same primitives, vertices and values into arrays.
class ArrayStripSink : public SbWEStripBuilder::Sink {
public:
    explicit ArrayStripSink(LineArrays& arrays) : arrays(arrays) {}
    void begin(SbWEStripBuilder::Primitive primitive) override { arrays.begin(glPrimitive(primitive)); }
    void color(const SbColor& c) override { arrays.color(SbVec4f(c[0], c[1], c[2], 1.0f)); }
    void normal(const SbVec3f& n) override { arrays.normal(unitNormal(n)); }
    void vertex(const SbWEVertex& v) override { arrays.vertex(v.position); }
    void end() override { arrays.end(); }

private:
    LineArrays& arrays;
};

void emissive(const SbColor& c)
{
    const GLfloat color[4] = {c[0], c[1], c[2], 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, color);
}

// Specular highlights of the front faces.  OpenGL takes shininess up to 128, its sharpest.
void frontHighlights()
{
    const GLfloat specular[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 128.0f);
}

std::size_t vertexIdCount(const SbWEObject& object)
{
    std::int32_t largest = -1;
    for (const SbWEVertex& v : object.vertices)
        largest = std::max(largest, v.id);
    return std::size_t(largest + 1);
}

// The curvature measure of every vertex of every object, by object and vertex id; entries that
// the mode does not write stay 0.
std::vector<std::vector<double>> measures(SoState* state, const SbWingedEdge& mesh)
{
    const SbViewVolume& volume = SoViewVolumeElement::get(state);
    std::vector<std::vector<double>> result;
    result.reserve(mesh.objects.size());
    for (const SbWEObject& object : mesh.objects) {
        result.emplace_back(vertexIdCount(object), 0.0);
        std::vector<double>& values = result.back();
        if (!values.empty())
            computeVertexCurvature(object, values.data(), mesh.curvatureMode, mesh.threshold, &volume);
        for (double& v : values)
            if (!std::isfinite(v))
                v = 0.0;
    }
    return result;
}

const SbColor darkGreen(0.0f, 0.5f, 0.0f);
const SbColor red(1.0f, 0.0f, 0.0f);
const SbColor green(0.0f, 1.0f, 0.0f);
const SbColor blue(0.0f, 0.0f, 1.0f);
const SbColor black(0.0f, 0.0f, 0.0f);

// Frees a node's lists in a context once it is current again.
void deleteLists(void* closure, uint32_t)
{
    glDeleteLists(GLuint(reinterpret_cast<std::uintptr_t>(closure)), SoWingedEdge::numDisplayLists);
}

// Frees a node's face buffer in a context once it is current again.
void deleteBuffer(void* closure, uint32_t context)
{
    const GLuint buffer = GLuint(reinterpret_cast<std::uintptr_t>(closure));
    cc_glglue_glDeleteBuffers(cc_glglue_instance(int(context)), 1, &buffer);
}

} // namespace

std::unordered_map<const SbWingedEdge*, std::uint64_t> SoWingedEdge::contentGenerations;
std::uint64_t SoWingedEdge::lastContentGeneration = 0;

void SoWingedEdge::initClass()
{
    if (SoWingedEdgeElement::getClassTypeId() == SoType::badType())
        SoWingedEdgeElement::initClass();
    if (SoLineCoordinateIndexElement::getClassTypeId() == SoType::badType())
        SoLineCoordinateIndexElement::initClass();
    SO_NODE_INIT_CLASS(SoWingedEdge, SoShape, "Shape");
    SO_ENABLE(SoGLRenderAction, SoWingedEdgeElement);
    SO_ENABLE(SoCallbackAction, SoWingedEdgeElement);
    SO_ENABLE(SoGetBoundingBoxAction, SoWingedEdgeElement);
    SO_ENABLE(SoGetBoundingBoxAction, SoViewVolumeElement);
    SO_ENABLE(SoGLRenderAction, SoViewVolumeElement);
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoGLNormalElement);
    SO_ENABLE(SoGLRenderAction, SoMaterialBindingElement);
}

SoWingedEdge::SoWingedEdge() : lineColor(1.0f, 1.0f, 1.0f), faceColor(0.7f, 0.7f, 0.7f)
{
    SO_NODE_CONSTRUCTOR(SoWingedEdge);
    SO_NODE_ADD_FIELD(sendLines, (FALSE));
    SO_NODE_ADD_FIELD(hideBackfaces, (TRUE));
    SO_NODE_ADD_FIELD(lineWidth, (5.0f));
    SO_NODE_ADD_FIELD(antialiasing, (TRUE));
    SO_NODE_ADD_FIELD(fillLineCracks, (TRUE));
    SoContextHandler::addContextDestructionCallback(contextDestroyed, this);
}

SoWingedEdge::~SoWingedEdge()
{
    SoContextHandler::removeContextDestructionCallback(contextDestroyed, this);
    for (const ContextLists& lists : contexts) {
        if (lists.base != 0)
            SoGLCacheContextElement::scheduleDeleteCallback(
                uint32_t(lists.context), deleteLists,
                reinterpret_cast<void*>(std::uintptr_t(lists.base)));
        for (const BufferedArrays& buffer : lists.buffers)
            if (buffer.name() != 0)
                SoGLCacheContextElement::scheduleDeleteCallback(
                    uint32_t(lists.context), deleteBuffer,
                    reinterpret_cast<void*>(std::uintptr_t(buffer.name())));
    }
}

// Coin calls this with the dying context current: what the node keeps for it goes at once.
void SoWingedEdge::contextDestroyed(std::uint32_t context, void* closure)
{
    auto* self = static_cast<SoWingedEdge*>(closure);
    for (std::size_t i = 0; i < self->contexts.size(); ++i) {
        ContextLists& lists = self->contexts[i];
        if (uint32_t(lists.context) != context)
            continue;
        const cc_glglue* glue = cc_glglue_instance(lists.context);
        for (BufferedArrays& buffer : lists.buffers)
            buffer.release(glue);
        if (lists.base != 0)
            glDeleteLists(lists.base, numDisplayLists);
        self->contexts.erase(self->contexts.begin() + std::ptrdiff_t(i));
        return;
    }
}

void SoWingedEdge::setLineColor(float r, float g, float b)
{
    lineColor.setValue(r, g, b);
}

SbWingedEdge* SoWingedEdge::getWingedEdge(SoState* state)
{
    return SoWingedEdgeElement::get(state);
}

void SoWingedEdge::generatePrimitives(SoAction*) {}

void SoWingedEdge::computeBBox(SoAction* action, SbBox3f& box, SbVec3f& center)
{
    SoState* state = action->getState();
    // The box follows the mesh's contents, which the element's pointer does not show.
    SoCacheElement::invalidate(state);
    box.makeEmpty();
    center.setValue(0, 0, 0);
    const SbWingedEdge* mesh = getWingedEdge(state);
    if (!mesh)
        return;
    // While listsValid is 1 the mesh is as the render that gave it its content number left it:
    // a box computed then holds until a change clears the flag and a render numbers it anew.
    const auto known = contentGenerations.find(mesh);
    const std::uint64_t content = known != contentGenerations.end() ? known->second : 0;
    const bool unchanged = mesh->listsValid != 0 && content != 0;
    if (unchanged && boxMesh == mesh && boxContent == content) {
        box = keptBox;
    } else {
        ++boxComputations;
        for (const SbWEObject& object : mesh->objects)
            for (const SbWEVertex& v : object.vertices)
                box.extendBy(v.position);
        keptBox = box;
        boxMesh = unchanged ? mesh : nullptr;
        boxContent = content;
    }
    if (!box.isEmpty())
        center = box.getCenter();
}

// ----------------------------------------------------------------------------------------------
// Rendering

void SoWingedEdge::GLRender(SoGLRenderAction* action)
{
    SoState* state = action->getState();
    // What is drawn or sent depends on the mesh's contents and flags, which the element's pointer
    // does not show: no render cache may hold this node.
    SoCacheElement::invalidate(state);
    SoGLCacheContextElement::shouldAutoCache(state, SoGLCacheContextElement::DONT_AUTO_CACHE);

    SbWingedEdge* mesh = getWingedEdge(state);
    (void)shouldGLRender(action); // evaluated for its bookkeeping; it does not stop the drawing
    if (!mesh)
        return;
    if (!listsFor(state))
        return;

    // Coin sends its GL state lazily: bring lighting and material up to date first.
    SoMaterialBundle bundle(action);
    bundle.sendFirst();
    SoNormalElement::set(state, this, 0, nullptr);

    glPushAttrib(GL_CURRENT_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_LIGHTING_BIT |
                 GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_HINT_BIT |
                 GL_POLYGON_BIT);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glFrontFace(GL_CCW); // culling keeps the faces whose cycles run counterclockwise on screen
    glCullFace(GL_BACK);

    const bool send = sendLines.getValue() != FALSE;
    const bool hide = hideBackfaces.getValue() != FALSE;
    if (!send) {
        if (antialiasing.getValue()) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
            glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
            glEnable(GL_LINE_SMOOTH);
            glEnable(GL_POINT_SMOOTH);
        }
        glLineWidth(lineWidth.getValue());
        glPointSize(lineWidth.getValue());
    }

    const int mode = mesh->visualizationMode;
    if (mode != lastMode || send != lastSendLines || hide != lastHideBackfaces) {
        mesh->listsValid = 0;
        lastMode = mode;
        lastSendLines = send;
        lastHideBackfaces = hide;
    }
    std::uint64_t& content = contentGenerations[mesh];
    if (mesh->listsValid == 0 || content == 0)
        content = ++lastContentGeneration;
    if (mesh != lastMesh || content != seenContent) {
        lastMesh = mesh;
        seenContent = content;
        ++generation;
    }

    auto depthOnlyFaces = [&] {
        glDisable(GL_LIGHTING);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        drawFlatFaces(state, *mesh);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    };
    switch (mode) {
    case 1:
    case 5:
        if (hide)
            depthOnlyFaces();
        edgesOrLines(state, *mesh, mode == 5);
        break;
    case 2:
        glEnable(GL_CULL_FACE);
        glShadeModel(GL_FLAT);
        glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
        frontHighlights();
        drawFlatFaces(state, *mesh);
        break;
    case 3:
        glEnable(GL_CULL_FACE);
        glShadeModel(GL_SMOOTH);
        glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
        frontHighlights();
        drawColoredFaces(state, *mesh);
        break;
    case 4:
        glShadeModel(GL_FLAT);
        depthOnlyFaces();
        break;
    case 6:
        glShadeModel(GL_SMOOTH);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        frontHighlights();
        drawThreeColorFaces(state, *mesh);
        break;
    case 7:
        if (hide)
            depthOnlyFaces();
        emissive(lineColor);
        drawCurvatureCrosses(state, *mesh);
        break;
    case 8:
        glPushAttrib(GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        edgesOrLines(state, *mesh, false);
        glPopAttrib();
        break;
    default:
        break;
    }

    mesh->listsValid = 1;
    glPopAttrib();
    inherited::GLRender(action);
}

void SoWingedEdge::edgesOrLines(SoState* state, SbWingedEdge& mesh, bool onlyFlagged)
{
    if (sendLines.getValue()) {
        sendEdges(state, mesh, onlyFlagged);
        return;
    }
    emissive(lineColor);
    drawEdgeLines(state, mesh, onlyFlagged);
}

SoWingedEdge::ContextLists* SoWingedEdge::listsFor(SoState* state)
{
    const int context = SoGLCacheContextElement::get(state);
    for (ContextLists& lists : contexts)
        if (lists.context == context)
            return &lists;
    ContextLists lists;
    lists.context = context;
    lists.base = glGenLists(numDisplayLists);
    if (lists.base == 0)
        return nullptr; // no names to be had now; try again on the next render
    contexts.push_back(lists);
    return &contexts.back();
}

template <class Draw>
void SoWingedEdge::useList(SoState* state, DisplayList list, Draw draw)
{
    ContextLists* lists = listsFor(state);
    const GLuint name = lists ? GLuint(lists->base + list) : 0;
    GLint renderMode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    if (renderMode == GL_RENDER && lists && lists->compiled[list] == generation && glIsList(name)) {
        glCallList(name);
        return;
    }
    ++buildCounts[list];
    // Draw directly, and compile on a later render, while a render cache is being recorded (into
    // a list of its own: GL lists do not nest; the cache is thrown away) and in feedback or
    // selection mode (where llvmpipe crashes on longer strips called from a list).
    if (!lists || SoCacheElement::anyOpen(state) || renderMode != GL_RENDER) {
        draw();
        return;
    }
    glNewList(name, GL_COMPILE);
    draw();
    glEndList();
    lists->compiled[list] = generation;
    glCallList(name);
}

template <class Record>
void SoWingedEdge::useFaces(SoState* state, DisplayList list, unsigned values, std::size_t expected,
                            Record record)
{
    ContextLists* lists = faceBuffers ? listsFor(state) : nullptr;
    const cc_glglue* glue = lists ? cc_glglue_instance(lists->context) : nullptr;
    GLint renderMode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    if (glue && renderMode == GL_RENDER && !SoCacheElement::anyOpen(state) &&
        BufferedArrays::supported(glue)) {
        BufferedArrays& buffer = lists->buffers[list];
        bool current = lists->filled[list] == generation;
        if (!current) {
            // The arrays live only until the GL has its copy.
            LineArrays arrays;
            arrays.clear(values);
            arrays.reserve(expected);
            ArrayStripSink sink(arrays);
            record(static_cast<SbWEStripBuilder::Sink&>(sink));
            ++buildCounts[list];
            current = buffer.fill(glue, arrays);
            lists->filled[list] = current ? generation : 0;
            fillCounts[list] += current ? 1 : 0;
        }
        if (current) {
            buffer.draw(glue);
            return;
        }
    }
    useList(state, list, [&] {
        GLStripSink sink;
        record(static_cast<SbWEStripBuilder::Sink&>(sink));
    });
}

void SoWingedEdge::drawFlatFaces(SoState* state, SbWingedEdge& mesh)
{
    glColor4f(faceColor[0], faceColor[1], faceColor[2], 1.0f - SoLazyElement::getTransparency(state, 0));
    // Strips: about a vertex per face, two more per strip.
    const std::size_t faces = std::size_t(mesh.getNumFaces());
    useFaces(state, FLAT_FACES, LineArrays::NORMALS, faces + faces / 8, [&](SbWEStripBuilder::Sink& sink) {
        SbWEStripBuilder builder(sink);
        for (const SbWEObject& object : mesh.objects)
            builder.flatFaces(object);
    });
}

void SoWingedEdge::drawEdgeLines(SoState* state, SbWingedEdge& mesh, bool onlyFlagged)
{
    useList(state, EDGE_LINES, [&] {
        glDisable(GL_LIGHTING);
        const bool cracks = fillLineCracks.getValue() != FALSE;
        for (GLenum primitive : {GLenum(GL_LINES), GLenum(GL_POINTS)}) {
            if (primitive == GL_POINTS && !cracks)
                break;
            glBegin(primitive);
            for (const SbWEObject& object : mesh.objects)
                for (const SbWEEdge& e : object.edges) {
                    if ((onlyFlagged && e.flags == 0) || !e.vertex1 || !e.vertex2)
                        continue;
                    const SbColor& c = (e.flags & SbWEEdgeFlags::HIGHLIGHTED) ? darkGreen : lineColor;
                    glColor3f(c[0], c[1], c[2]);
                    glVertex3fv(e.vertex1->position.getValue());
                    glVertex3fv(e.vertex2->position.getValue());
                }
            glEnd();
        }
    });
}

void SoWingedEdge::drawColoredFaces(SoState* state, SbWingedEdge& mesh)
{
    const std::size_t faces = std::size_t(mesh.getNumFaces());
    useFaces(state, COLORED_FACES, LineArrays::COLORS | LineArrays::NORMALS, faces + faces / 8,
             [&](SbWEStripBuilder::Sink& sink) {
        // The range always holds 0; the shape index has its own.
        const std::vector<std::vector<double>> values = measures(state, mesh);
        double low = 0.0, high = 0.0;
        if (mesh.curvatureMode == 9) {
            low = -1.0;
            high = 1.0;
        } else {
            for (const std::vector<double>& object : values)
                for (double v : object)
                    if (v != 0.0) {
                        low = std::min(low, v);
                        high = std::max(high, v);
                    }
        }
        SbWEStripBuilder builder(sink);
        std::vector<SbColor> colors;
        std::size_t index = 0;
        for (const SbWEObject& object : mesh.objects) {
            const std::vector<double>& measure = values[index++];
            colors.assign(measure.size(), SbColor(0, 0, 0));
            for (std::size_t i = 0; i < measure.size(); ++i) {
                // Blue at the minimum, red at the maximum; one colour when all are equal.
                const double c =
                    high > low ? std::min(1.0, std::max(0.0, (measure[i] - low) / (high - low))) : 0.5;
                colors[i].setValue(float(c), 0.0f, float(1.0 - c));
            }
            builder.coloredFaces(object, colors.data(), colors.size());
        }
    });
}

void SoWingedEdge::drawThreeColorFaces(SoState* state, SbWingedEdge& mesh)
{
    glEnable(GL_CULL_FACE);
    useFaces(state, THREE_COLOR_FACES, LineArrays::COLORS | LineArrays::NORMALS,
             3 * std::size_t(mesh.getNumFaces()),
             [&](SbWEStripBuilder::Sink& sink) {
        const std::vector<std::vector<double>> values = measures(state, mesh);
        SbWEStripBuilder builder(sink);
        std::vector<SbColor> colors;
        std::size_t index = 0;
        for (const SbWEObject& object : mesh.objects) {
            const std::vector<double>& measure = values[index++];
            colors.assign(measure.size(), black);
            for (std::size_t i = 0; i < measure.size(); ++i) {
                const double level = std::trunc(measure[i]);
                colors[i] = level == 0.0 ? blue : level == 1.0 ? green : level == 2.0 ? red : black;
            }
            builder.triangles(object, colors.data(), colors.size());
        }
    });
}

void SoWingedEdge::drawCurvatureCrosses(SoState* state, SbWingedEdge& mesh)
{
    useList(state, CURVATURE_CROSSES, [&] {
        glDisable(GL_LIGHTING);
        struct Bar {
            SbVec3f a, b;
            const SbColor* color;
        };
        std::vector<Bar> bars;
        for (const SbWEObject& object : mesh.objects)
            for (const SbWEVertex& v : object.vertices) {
                double k1 = 0.0, k2 = 0.0;
                SbVec3f d1, d2;
                principalCurvatures(v, k1, k2, d1, d2);
                const SbVec3f& p = v.position;
                bars.push_back({p + d1 * 0.1f, p - d1 * 0.1f, k1 > 0.0 ? &red : &blue});
                bars.push_back({p + d2 * 0.1f, p - d2 * 0.1f, k2 > 0.0 ? &red : &blue});
            }
        const bool cracks = fillLineCracks.getValue() != FALSE;
        for (GLenum primitive : {GLenum(GL_LINES), GLenum(GL_POINTS)}) {
            if (primitive == GL_POINTS && !cracks)
                break;
            glBegin(primitive);
            for (const Bar& bar : bars) {
                glColor3f((*bar.color)[0], (*bar.color)[1], (*bar.color)[2]);
                glVertex3fv(bar.a.getValue());
                glVertex3fv(bar.b.getValue());
            }
            glEnd();
        }
    });
}

// ----------------------------------------------------------------------------------------------
// Sending the edges to the line pipeline

void SoWingedEdge::sendEdges(SoState* state, SbWingedEdge& mesh, bool onlyFlagged)
{
    // The edges as line vertices (each mesh vertex once, numbered as the edges first reach it)
    // and two-entry polylines; rebuilt when the mesh content changed.
    if (edgeGeneration != generation) {
        edgeGeneration = generation;
        edgeVertices.clear();
        edgeIndices.clear();
        std::vector<std::int32_t> numberOf;
        for (const SbWEObject& object : mesh.objects) {
            numberOf.assign(vertexIdCount(object), -1);
            auto number = [&](const SbWEVertex* v) {
                if (v->id < 0 || std::size_t(v->id) >= numberOf.size())
                    return std::int32_t(-1);
                std::int32_t& n = numberOf[v->id];
                if (n < 0) {
                    n = std::int32_t(edgeVertices.size());
                    edgeVertices.push_back(v->position);
                }
                return n;
            };
            for (const SbWEEdge& e : object.edges) {
                if ((onlyFlagged && e.flags == 0) || !e.vertex1 || !e.vertex2)
                    continue;
                const std::int32_t a = number(e.vertex1), b = number(e.vertex2);
                if (a < 0 || b < 0)
                    continue;
                edgeIndices.push_back(a);
                edgeIndices.push_back(b);
                edgeIndices.push_back(-1);
            }
        }
    }

    // The incoming set first, then the edges with their indices shifted past it.  New arrays,
    // then swap: the incoming set may be this node's own from an earlier pass.
    std::vector<SbVec3f> coords;
    std::vector<std::int32_t> indices;
    const SoCoordinateElement* incoming = SoCoordinateElement::getInstance(state);
    const int numCoords = incoming->getNum();
    coords.reserve(std::size_t(numCoords) + edgeVertices.size());
    for (int i = 0; i < numCoords; ++i)
        coords.push_back(incoming->get3(i));
    const SoLineCoordinateIndexElement* lines = static_cast<const SoLineCoordinateIndexElement*>(
        state->getConstElement(SoLineCoordinateIndexElement::getClassStackIndex()));
    if (lines->num > 0 && lines->values)
        indices.assign(lines->values, lines->values + lines->num);
    coords.insert(coords.end(), edgeVertices.begin(), edgeVertices.end());
    indices.reserve(indices.size() + edgeIndices.size());
    for (std::int32_t i : edgeIndices)
        indices.push_back(i < 0 ? -1 : i + numCoords);
    lineCoords.swap(coords);
    lineIndices.swap(indices);
    SoCoordinateElement::set3(state, this, std::int32_t(lineCoords.size()), lineCoords.data());
    SoLineCoordinateIndexElement::set(state, this, std::int32_t(lineIndices.size()),
                                      lineIndices.data());
}
