/*
  SoLineShapeVz: draws the current line set as filled stroke outlines and dots, or as line
  strips.

  FILE FORMAT/DEFAULTS:
    SoLineShapeVz {
        resolution 2
        glLines FALSE
        mode M_THICK_DENS
    }

  resolution: the longest polygon edge in pixels of tessellated arcs and discs (a disc of radius
  r gets max(5, ceil(2 pi r / resolution)) corners).
  glLines: FALSE draws black outlines (no blending, no depth test), one indexed triangle strip
  per solid piece and a polygon per dot or lone disc; TRUE draws blended line strips over
  everything.
  mode: the opacity of the line strips: M_BLACK (0) opaque black, M_THICK (1) alpha from the
  thickness, M_DENS (2) from the density, M_THICK_DENS (3) from their product, M_RESOLUTION (4)
  vertices alternately blue and red under flat shading.  Without the values it needs, a mode
  falls back to the one that has them (M_THICK_DENS to M_THICK or M_DENS, those to M_BLACK).
  Not fields: lineSmoothing (FALSE unless the application sets it) smooths the line strips;
  lineColor (0 0 0 unless the application sets it) colours the outlines and the line strips of
  every mode but M_RESOLUTION, so lines stay visible on a dark background.

  Thickness and density count only when they hold a value for every line vertex.  Nothing is
  drawn without line settings, with fewer than 2 index entries or without coordinates.  Only GL
  render traversals draw; no bounding box, no primitives, no messages.
*/
#include "strokes/SoLineShapeVz.h"

#include "base/outline/ArcSubdivision.h"
#include "base/outline/LineSettings.h"
#include "base/outline/StrokeLineSet.h"
#include "base/outline/StrokeOutline.h"
#include "base/outline/StrokePieceSink.h"
#include "base/outline/StrokePieces.h"
#include "base/outline/StrokeProjection.h"
#include "base/outline/StrokeRecordList.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineThicknessElement.h"
#include "strokes/SoLineDensityElementVz.h"
#include "strokes/SoLineSettingsElementVz.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoMaterialBindingElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoProjectionMatrixElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>
#include <Inventor/misc/SoState.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

StrokeVertexPool SoLineShapeVz::pool("SoLineShapeVz::pool");

namespace {

const float pi = 3.14159265358979323846f;
const float tiny = 1e-6f;

// The client-side arrays currently enabled while an outline drawing runs (bits below), so they
// are switched only on a change.
enum ClientArray { VERTEX_ARRAY_BIT = 1, NORMAL_ARRAY_BIT = 2, COLOR_ARRAY_BIT = 4 };
unsigned enabledClientArrays = 0;

void useClientArrays(unsigned wanted)
{
    const struct {
        unsigned bit;
        GLenum array;
    } arrays[] = {{VERTEX_ARRAY_BIT, GL_VERTEX_ARRAY},
                  {NORMAL_ARRAY_BIT, GL_NORMAL_ARRAY},
                  {COLOR_ARRAY_BIT, GL_COLOR_ARRAY}};
    for (const auto& a : arrays) {
        if ((wanted & a.bit) == (enabledClientArrays & a.bit))
            continue;
        if (wanted & a.bit)
            glEnableClientState(a.array);
        else
            glDisableClientState(a.array);
    }
    enabledClientArrays = wanted;
}

// Builds the GL drawing of the pieces: triangle strips for solid pieces, polygons for discs.
class OutlineDrawer : public StrokePieceSink, public StrokeOutlineSink {
public:
    OutlineDrawer(const StrokeProjection& projection, float resolution,
                  SoLineShapeVz::StrokeBatch& batch)
        : projection(projection), resolution(resolution), batch(batch)
    {
    }

    void disc(const SbVec3f& centre, float radius) override
    {
        if (radius < tiny)
            return;
        SbVec2f screen;
        float depth;
        if (!projection.project(centre, screen, depth))
            return;
        const int n = ArcSubdivision::discCorners(radius, resolution);
        glBegin(GL_TRIANGLE_FAN);
        for (int i = 0; i < n; ++i) {
            const float a = float(i) * 2.0f * pi / float(n);
            const SbVec3f p = projection.unproject(
                screen + SbVec2f(radius * std::cos(a), radius * std::sin(a)), depth);
            glVertex3fv(p.getValue());
        }
        glEnd();
    }

    void startPiece(const StrokeVertex& s, const StrokeVertex&) override
    {
        batch.vertices.clear();
        batch.indices.clear();
        setDisc(s);
        if (s.halfWidth < tiny) {
            const uint32_t v = vertex(SbVec2f(0.0f, 0.0f));
            batch.indices.assign({v, v});
            lastLeft = lastRight = v;
            return;
        }
        // Two arcs in lockstep from the back of the disc to its tangent points.
        const float back = std::atan2(s.direction[1], s.direction[0]) + pi;
        const float spanLeft = s.leftAngle - back;          // clockwise, negative
        const float spanRight = s.rightAngle + 2.0f * pi - back; // counter-clockwise
        const int n = std::max(1, ArcSubdivision::arcSegments(
                                      std::max(std::fabs(spanLeft), std::fabs(spanRight)),
                                      s.halfWidth, resolution));
        const uint32_t first = vertex(onCircle(back));
        batch.indices.assign({first, first});
        lastLeft = lastRight = first;
        for (int i = 1; i <= n; ++i) {
            const float t = float(i) / float(n);
            add(OUTLINE_LEFT, vertex(onCircle(back + spanLeft * t)));
            add(OUTLINE_RIGHT, vertex(onCircle(back + spanRight * t)));
        }
    }

    void joinPiece(const StrokeVertex& p, const StrokeVertex& c, const StrokeVertex& n) override
    {
        setDisc(c);
        if (c.halfWidth < tiny) { // the record's position, once, for both sides
            const uint32_t v = vertex(SbVec2f(0.0f, 0.0f));
            add(OUTLINE_LEFT, v);
            add(OUTLINE_RIGHT, v);
            return;
        }
        StrokeOutline::join(p, c, n, *this);
    }

    void endPiece(const StrokeVertex& p, const StrokeVertex& e) override
    {
        setDisc(e);
        if (e.halfWidth < tiny) {
            const uint32_t v = vertex(SbVec2f(0.0f, 0.0f));
            add(OUTLINE_LEFT, v);
            add(OUTLINE_RIGHT, v);
        } else {
            // Two arcs in lockstep from the tangent points to the front of the disc.
            const float front = std::atan2(p.direction[1], p.direction[0]);
            const float spanLeft = front - p.leftAngle;   // clockwise, negative
            const float spanRight = front - p.rightAngle; // counter-clockwise
            const int n = std::max(1, ArcSubdivision::arcSegments(
                                          std::max(std::fabs(spanLeft), std::fabs(spanRight)),
                                          e.halfWidth, resolution));
            for (int i = 0; i < n; ++i) {
                const float t = float(i) / float(n);
                add(OUTLINE_LEFT, vertex(onCircle(p.leftAngle + spanLeft * t)));
                add(OUTLINE_RIGHT, vertex(onCircle(p.rightAngle + spanRight * t)));
            }
            const uint32_t tip = vertex(onCircle(front));
            add(OUTLINE_LEFT, tip);
            add(OUTLINE_RIGHT, tip);
        }
        draw();
    }

    // Join elements become strip vertices; consecutive ones on one side fan around the other
    // side's last vertex.
    void point(OutlineSide side, const StrokeVertex&, const SbVec2f& offset) override
    {
        add(side, vertex(offset));
    }
    void arc(OutlineSide side, const StrokeVertex& on, float from, float to) override
    {
        while (to < from)
            to += 2.0f * pi;
        const float span = to - from;
        const int n = ArcSubdivision::arcSegments(span, on.halfWidth, resolution);
        // The strip runs forwards along the stroke: the left boundary's arcs backwards.
        for (int i = 0; i <= n; ++i) {
            const int k = side == OUTLINE_LEFT ? n - i : i;
            const float a = n > 0 ? from + span * float(k) / float(n) : from;
            add(side, vertex(onCircle(a)));
        }
    }

private:
    // The disc that the following outline points belong to.
    void setDisc(const StrokeVertex& v)
    {
        onDisc = &v;
        if (!projection.project(v.position, discScreen, discDepth)) {
            discScreen = v.screen;
            discDepth = 0.0f;
        }
    }
    SbVec2f onCircle(float angle) const
    {
        return SbVec2f(std::cos(angle), std::sin(angle)) * onDisc->halfWidth;
    }
    // A strip vertex at the current disc's centre moved by a screen offset.
    uint32_t vertex(const SbVec2f& offset)
    {
        batch.vertices.push_back(projection.unproject(discScreen + offset, discDepth));
        return uint32_t(batch.vertices.size() - 1);
    }
    // Adds a vertex to one side, keeping the strip's last two vertices the two sides' last.
    void add(OutlineSide side, uint32_t v)
    {
        const uint32_t other = side == OUTLINE_LEFT ? lastRight : lastLeft;
        if (batch.indices.empty() || batch.indices.back() != other)
            batch.indices.push_back(other);
        batch.indices.push_back(v);
        (side == OUTLINE_LEFT ? lastLeft : lastRight) = v;
    }
    void draw()
    {
        if (batch.indices.size() < 3)
            return;
        glVertexPointer(3, GL_FLOAT, 0, batch.vertices.data());
        glDrawElements(batch.primitive, GLsizei(batch.indices.size()), GL_UNSIGNED_INT,
                       batch.indices.data());
    }

    const StrokeProjection& projection;
    float resolution;
    SoLineShapeVz::StrokeBatch& batch;
    const StrokeVertex* onDisc = nullptr;
    SbVec2f discScreen;
    float discDepth = 0.0f;
    uint32_t lastLeft = 0, lastRight = 0;
};

// Alpha 0..255 of a value in 0..1, clamped and truncated; NaN gives 0.
GLubyte alphaOf(double value)
{
    if (std::isnan(value) || value <= 0.0)
        return 0;
    return value >= 1.0 ? 255 : GLubyte(value * 255.0);
}

// A colour channel 0..255 of a value in 0..1, rounded.
GLubyte channelOf(float value)
{
    return alphaOf(double(value) + 0.5 / 255.0);
}

// The same for a product of two values, without forming infinity times zero.
GLubyte alphaOf(float a, float b)
{
    if (std::isnan(a) || std::isnan(b) || a == 0.0f || b == 0.0f)
        return 0;
    return alphaOf(double(a) * double(b));
}

} // namespace

SO_NODE_SOURCE(SoLineShapeVz);

void SoLineShapeVz::initClass()
{
    SO_NODE_INIT_CLASS(SoLineShapeVz, SoShape, "Shape");
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineThicknessElement);
    SO_ENABLE(SoGLRenderAction, SoLineDensityElementVz);
    SO_ENABLE(SoGLRenderAction, SoLineSettingsElementVz);
    SO_ENABLE(SoGLRenderAction, SoMaterialBindingElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
}

SoLineShapeVz::SoLineShapeVz()
{
    SO_NODE_CONSTRUCTOR(SoLineShapeVz);
    SO_NODE_ADD_FIELD(resolution, (2.0f));
    SO_NODE_ADD_FIELD(glLines, (FALSE));
    SO_NODE_ADD_FIELD(mode, (M_THICK_DENS));
    SO_NODE_DEFINE_ENUM_VALUE(Mode, M_BLACK);
    SO_NODE_DEFINE_ENUM_VALUE(Mode, M_THICK);
    SO_NODE_DEFINE_ENUM_VALUE(Mode, M_DENS);
    SO_NODE_DEFINE_ENUM_VALUE(Mode, M_THICK_DENS);
    SO_NODE_DEFINE_ENUM_VALUE(Mode, M_RESOLUTION);
    SO_NODE_SET_SF_ENUM_TYPE(mode, Mode);
    lineSmoothing.setValue(FALSE);
    lineColor.setValue(0.0f, 0.0f, 0.0f);
    strokeBatch.primitive = GL_TRIANGLE_STRIP;
}

SoLineShapeVz::~SoLineShapeVz() {}

void SoLineShapeVz::callback(SoCallbackAction*) {}

void SoLineShapeVz::doAction(SoAction*) {}

void SoLineShapeVz::computeBBox(SoAction*, SbBox3f& box, SbVec3f& center)
{
    box.makeEmpty();
    center.setValue(0.0f, 0.0f, 0.0f);
}

void SoLineShapeVz::generatePrimitives(SoAction*) {}

void SoLineShapeVz::GLRender(SoGLRenderAction* action)
{
    SoState* state = action->getState();
    // The drawing depends on the view and on records changed in place, and it pushes client
    // state, which a display list cannot hold: never cached.
    SoCacheElement::invalidate(state);

    const SbLineArray<float> thickness = SoLineThicknessElement::get(state);
    const SbLineArray<float> density = SoLineDensityElementVz::get(state);
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    const LineSettings* settings = SoLineSettingsElementVz::get(state);
    if (!settings || indices.num < 2 || coords->getNum() <= 0)
        return;

    std::vector<SbVec3f> points(std::size_t(coords->getNum()));
    for (int32_t i = 0; i < coords->getNum(); ++i)
        points[std::size_t(i)] = coords->get3(i);
    StrokeLineSet lines;
    lines.coords = points.data();
    lines.numCoords = int32_t(points.size());
    lines.indices = indices.values;
    lines.numIndices = indices.num;
    int32_t lineVertices = 0;
    for (int32_t i = 0; i < indices.num; ++i)
        lineVertices += indices[i] != -1;
    // Values that do not cover every line vertex belong to another line set: absent.
    if (thickness.num >= lineVertices) {
        lines.thickness = thickness.values;
        lines.numThickness = thickness.num;
    }
    if (density.num >= lineVertices) {
        lines.density = density.values;
        lines.numDensity = density.num;
    }

    if (glLines.getValue())
        drawLineStrips(lines);
    else
        drawOutlines(state, lines, *settings);
}

void SoLineShapeVz::drawLineStrips(const StrokeLineSet& lines)
{
    const bool haveThickness = lines.thickness != nullptr;
    const bool haveDensity = lines.density != nullptr;
    int effective = mode.getValue();
    if (effective == M_THICK && !haveThickness)
        effective = M_BLACK;
    else if (effective == M_DENS && !haveDensity)
        effective = M_BLACK;
    else if (effective == M_THICK_DENS)
        effective = haveThickness && haveDensity ? M_THICK_DENS
                    : haveThickness             ? M_THICK
                    : haveDensity               ? M_DENS
                                                : M_BLACK;
    else if (effective < M_BLACK || effective > M_RESOLUTION)
        effective = M_BLACK;

    glPushAttrib(GL_HINT_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT |
                 GL_LINE_BIT | GL_CURRENT_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (lineSmoothing.getValue()) {
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_LINE_SMOOTH);
    }
    const GLubyte r = channelOf(lineColor.getValue()[0]);
    const GLubyte g = channelOf(lineColor.getValue()[1]);
    const GLubyte b = channelOf(lineColor.getValue()[2]);
    glColor4ub(r, g, b, 255);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(effective == M_RESOLUTION ? GL_FLAT : GL_SMOOTH);

    bool blue = true;
    int32_t k = 0; // the line vertex
    glBegin(GL_LINE_STRIP);
    for (int32_t i = 0; i < lines.numIndices; ++i) {
        const int32_t index = lines.indices[i];
        if (index == -1) {
            glEnd();
            glBegin(GL_LINE_STRIP);
            continue;
        }
        const int32_t vertex = k++;
        if (index < 0 || index >= lines.numCoords)
            continue;
        switch (effective) {
        case M_THICK:
            glColor4ub(r, g, b, alphaOf(lines.thickness[vertex]));
            break;
        case M_DENS:
            glColor4ub(r, g, b, alphaOf(lines.density[vertex]));
            break;
        case M_THICK_DENS:
            glColor4ub(r, g, b, alphaOf(lines.thickness[vertex], lines.density[vertex]));
            break;
        case M_RESOLUTION:
            if (blue)
                glColor4ub(0, 0, 255, 255);
            else
                glColor4ub(255, 0, 0, 255);
            blue = !blue;
            break;
        default:
            break;
        }
        glVertex3fv(lines.coords[index].getValue());
    }
    glEnd();
    glPopAttrib();
}

void SoLineShapeVz::drawOutlines(SoState* state, const StrokeLineSet& lines,
                                 const LineSettings& settings)
{
    // The render matrices.
    renderMatrix = SoModelMatrixElement::get(state);
    renderMatrix.multRight(SoViewingMatrixElement::get(state));
    renderMatrix.multRight(SoProjectionMatrixElement::get(state));
    renderInverse = renderMatrix.inverse();
    renderWindow = SoViewportRegionElement::get(state).getViewportSizePixels();
    const StrokeProjection projection(renderMatrix, renderWindow);

    StrokeRecordList records(pool);
    records.build(lines, projection, settings, StrokeRecordList::WORLD_POSITIONS);

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor3fv(lineColor.getValue().getValue());
    // Client arrays from our own memory: no buffer objects bound while we draw, and everything
    // as it was afterwards.
    GLint arrayBuffer = 0, elementBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    enabledClientArrays = NORMAL_ARRAY_BIT | COLOR_ARRAY_BIT; // unknown: switch them off
    useClientArrays(VERTEX_ARRAY_BIT);

    OutlineDrawer drawer(projection, resolution.getValue(), strokeBatch);
    StrokePieces(settings, projection.halfSize()).cut(records.records(), drawer);
    records.clear();

    glPopClientAttrib();
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(elementBuffer));
    enabledClientArrays = 0;
    glPopAttrib();
}
