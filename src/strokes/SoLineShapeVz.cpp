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
  glLines: FALSE draws black outlines (no blending, no depth test), one triangle strip per solid
  piece and a polygon (a triangle fan) per dot or lone disc; TRUE draws blended line strips over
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

#include "base/outline/LineSettings.h"
#include "base/outline/StrokeLineSet.h"
#include "base/outline/StrokePieces.h"
#include "base/outline/StrokeProjection.h"
#include "base/outline/StrokeRecordList.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineThicknessElement.h"
#include "strokes/SoLineDensityElementVz.h"
#include "strokes/SoLineSettingsElementVz.h"
#include "strokes/StrokeOutlineTessellator.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoMaterialBindingElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoProjectionMatrixElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>
#include <Inventor/misc/SoState.h>

#include <GL/gl.h>

#include <cmath>

StrokeVertexPool SoLineShapeVz::pool("SoLineShapeVz::pool");

namespace {

// What the arrays hold, first in the signature.
enum Drawing { LINE_STRIPS = 1, OUTLINES = 2 };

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

    points.resize(std::size_t(coords->getNum()));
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
        drawLineStrips(state, lines);
    else
        drawOutlines(state, lines, *settings);
}

void SoLineShapeVz::signLineSet(const StrokeLineSet& lines, bool thickness, bool density)
{
    signature.addArray(lines.coords, lines.numCoords);
    signature.addArray(lines.indices, lines.numIndices);
    signature.addArray(thickness ? lines.thickness : nullptr, lines.numThickness);
    signature.addArray(density ? lines.density : nullptr, lines.numDensity);
}

void SoLineShapeVz::drawLineStrips(SoState* state, const StrokeLineSet& lines)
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
    const unsigned char rgb[3] = {channelOf(lineColor.getValue()[0]),
                                  channelOf(lineColor.getValue()[1]),
                                  channelOf(lineColor.getValue()[2])};

    // The strips follow the line set, the opacity rule and the colour.
    signature.begin();
    signature.add(LINE_STRIPS);
    signature.add(effective);
    signature.add(rgb, sizeof rgb);
    signLineSet(lines, effective == M_THICK || effective == M_THICK_DENS,
                effective == M_DENS || effective == M_THICK_DENS);
    if (signature.end())
        buildLineStrips(lines, effective, rgb);

    glPushAttrib(GL_HINT_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT |
                 GL_LINE_BIT | GL_CURRENT_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (lineSmoothing.getValue()) {
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_LINE_SMOOTH);
    }
    glColor4ub(rgb[0], rgb[1], rgb[2], 255);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(effective == M_RESOLUTION ? GL_FLAT : GL_SMOOTH);
    buffers.draw(state, arrays);
    glPopAttrib();
}

void SoLineShapeVz::buildLineStrips(const StrokeLineSet& lines, int effective,
                                    const unsigned char rgb[3])
{
    ++arrayBuilds;
    // Colours per vertex for every rule but opaque black, as glColor4ub gives them.
    arrays.clear(effective == M_BLACK ? 0 : LineArrays::COLORS);
    auto color = [&](GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
        arrays.color(SbVec4f(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f,
                             float(a) / 255.0f));
    };
    const GLubyte r = rgb[0], g = rgb[1], b = rgb[2];
    bool blue = true;
    int32_t k = 0; // the line vertex
    arrays.begin(GL_LINE_STRIP);
    for (int32_t i = 0; i < lines.numIndices; ++i) {
        const int32_t index = lines.indices[i];
        if (index == -1) {
            arrays.end();
            arrays.begin(GL_LINE_STRIP);
            continue;
        }
        const int32_t vertex = k++;
        if (index < 0 || index >= lines.numCoords)
            continue;
        switch (effective) {
        case M_THICK:
            color(r, g, b, alphaOf(lines.thickness[vertex]));
            break;
        case M_DENS:
            color(r, g, b, alphaOf(lines.density[vertex]));
            break;
        case M_THICK_DENS:
            color(r, g, b, alphaOf(lines.thickness[vertex], lines.density[vertex]));
            break;
        case M_RESOLUTION:
            if (blue)
                color(0, 0, 255, 255);
            else
                color(255, 0, 0, 255);
            blue = !blue;
            break;
        default:
            break;
        }
        arrays.vertex(lines.coords[index]);
    }
    arrays.end();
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

    // The outlines follow the line set, the settings, the resolution and the view.
    signature.begin();
    signature.add(OUTLINES);
    signLineSet(lines, true, true);
    signature.add(renderMatrix.getValue(), sizeof(SbMat));
    const short window[2] = {renderWindow[0], renderWindow[1]};
    signature.add(window, sizeof window);
    signature.add(resolution.getValue());
    signature.add(settings.lineWidth);
    signature.add(settings.tolerance);
    signature.add(settings.maxWidth);
    signature.add(settings.rebalance);
    signature.add(settings.tones.minDistance);
    signature.add(settings.tones.maxDistance);
    signature.add(settings.tones.minTone);
    signature.add(settings.tones.maxTone);
    signature.addArray(settings.tones.table.get(), settings.tones.table ? settings.tones.n + 1 : 0);
    if (signature.end()) {
        ++arrayBuilds;
        const StrokeProjection projection(renderMatrix, renderWindow);
        StrokeRecordList records(pool);
        records.build(lines, projection, settings, StrokeRecordList::WORLD_POSITIONS);
        arrays.clear(0);
        StrokeOutlineTessellator tessellator(projection, resolution.getValue(), arrays);
        StrokePieces(settings, projection.halfSize()).cut(records.records(), tessellator);
        records.clear();
    }

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor3fv(lineColor.getValue().getValue());
    buffers.draw(state, arrays);
    glPopAttrib();
}
