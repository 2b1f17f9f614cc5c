/*
 * Makes an SoCallback node that draws stroked lines immediately during GL rendering, using the
 * coordinates, line indices, thickness, density and line settings found in the traversal state.
 * Depending on the shape's glLines field, the lines are drawn either as plain GL line strips, with
 * alpha taken from thickness or density, or as outlines. For outlines, the lines are projected to
 * the viewport, cut into pieces and tessellated into GL primitives. The node keeps only a pointer
 * to the SoLineShapeVz, and every draw reads that shape's fields.
 */
#include "ImmediateStrokeShape.h"

#include "base/outline/LineSettings.h"
#include "base/outline/StrokeLineSet.h"
#include "base/outline/StrokePieces.h"
#include "base/outline/StrokeProjection.h"
#include "base/outline/StrokeRecordList.h"
#include "lines/LineArrays.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineThicknessElement.h"
#include "strokes/SoLineDensityElementVz.h"
#include "strokes/SoLineSettingsElementVz.h"
#include "strokes/SoLineShapeVz.h"
#include "strokes/StrokeOutlineTessellator.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoProjectionMatrixElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>
#include <Inventor/nodes/SoCallback.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

namespace {

// Maps 0..1 to 0..255 by truncation, so 0.5 gives 127; NaN and values of 0 or below give 0, and
// values of 1 or more give 255.
GLubyte alphaOf(double value)
{
    if (std::isnan(value) || value <= 0.0)
        return 0;
    return value >= 1.0 ? 255 : GLubyte(value * 255.0);
}

GLubyte channelOf(float value)
{
    // Adding half a step turns the truncation into rounding: 0.2 gives 51.5, stored as 51.
    return alphaOf(double(value) + 0.5 / 255.0);
}

GLubyte alphaOf(float a, float b)
{
    // A zero or NaN factor gives full transparency; otherwise the product is used, so 0.5 and 0.5
    // give 0.25, which is 63.
    if (std::isnan(a) || std::isnan(b) || a == 0.0f || b == 0.0f)
        return 0;
    return alphaOf(double(a) * double(b));
}

void drawLineStrips(const SoLineShapeVz& shape, const StrokeLineSet& lines)
{
    const bool haveThickness = lines.thickness != nullptr;
    const bool haveDensity = lines.density != nullptr;
    // A mode whose array is missing falls back: thick+dense becomes whichever of the two exists,
    // or black, and any out-of-range mode value is treated as black.
    int effective = shape.mode.getValue();
    if (effective == SoLineShapeVz::M_THICK && !haveThickness)
        effective = SoLineShapeVz::M_BLACK;
    else if (effective == SoLineShapeVz::M_DENS && !haveDensity)
        effective = SoLineShapeVz::M_BLACK;
    else if (effective == SoLineShapeVz::M_THICK_DENS)
        effective = haveThickness && haveDensity ? SoLineShapeVz::M_THICK_DENS
                    : haveThickness             ? SoLineShapeVz::M_THICK
                    : haveDensity               ? SoLineShapeVz::M_DENS
                                                : SoLineShapeVz::M_BLACK;
    else if (effective < SoLineShapeVz::M_BLACK || effective > SoLineShapeVz::M_RESOLUTION)
        effective = SoLineShapeVz::M_BLACK;

    // Everything changed below is restored by glPopAttrib, so the scene's GL state is left as it
    // was found.
    glPushAttrib(GL_HINT_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT |
                 GL_LINE_BIT | GL_CURRENT_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (shape.lineSmoothing.getValue()) {
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_LINE_SMOOTH);
    }
    const GLubyte r = channelOf(shape.lineColor.getValue()[0]);
    const GLubyte g = channelOf(shape.lineColor.getValue()[1]);
    const GLubyte b = channelOf(shape.lineColor.getValue()[2]);
    // This opaque colour stays in effect in black mode, whose case leaves it unchanged.
    glColor4ub(r, g, b, 255);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // Flat shading gives each segment a single vertex colour, so resolution mode shows separate
    // alternating segments instead of gradients.
    glShadeModel(effective == SoLineShapeVz::M_RESOLUTION ? GL_FLAT : GL_SMOOTH);

    bool blue = true;
    // k counts every entry that is not a separator, one per line vertex, because that is how draw
    // sized the thickness and density arrays.
    int32_t k = 0;
    glBegin(GL_LINE_STRIP);
    for (int32_t i = 0; i < lines.numIndices; ++i) {
        const int32_t index = lines.indices[i];
        // -1 ends the current strip and starts a new one without using a thickness or density
        // entry.
        if (index == -1) {
            glEnd();
            glBegin(GL_LINE_STRIP);
            continue;
        }
        const int32_t vertex = k++;
        // An out-of-range index is skipped only after k has advanced, so the later vertices keep
        // their own thickness and density.
        if (index < 0 || index >= lines.numCoords)
            continue;
        switch (effective) {
        case SoLineShapeVz::M_THICK:
            glColor4ub(r, g, b, alphaOf(lines.thickness[vertex]));
            break;
        case SoLineShapeVz::M_DENS:
            glColor4ub(r, g, b, alphaOf(lines.density[vertex]));
            break;
        case SoLineShapeVz::M_THICK_DENS:
            glColor4ub(r, g, b, alphaOf(lines.thickness[vertex], lines.density[vertex]));
            break;
        case SoLineShapeVz::M_RESOLUTION:
            glColor4ub(blue ? 0 : 255, 0, blue ? 255 : 0, 255);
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

void drawOutlines(const SoLineShapeVz& shape, SoState* state, const StrokeLineSet& lines,
                  const LineSettings& settings)
{
    // Model, then viewing, then projection: one matrix from object space to clip space for the
    // projection to the viewport.
    SbMatrix matrix = SoModelMatrixElement::get(state);
    matrix.multRight(SoViewingMatrixElement::get(state));
    matrix.multRight(SoProjectionMatrixElement::get(state));
    const StrokeProjection projection(
        matrix, SoViewportRegionElement::get(state).getViewportSizePixels());
    // The records draw from the shape's pool and are only needed until the cut, so they are
    // cleared right after it.
    StrokeRecordList records(SoLineShapeVz::pool);
    records.build(lines, projection, settings, StrokeRecordList::WORLD_POSITIONS);
    LineArrays pieces;
    StrokeOutlineTessellator tessellator(projection, shape.resolution.getValue(), pieces);
    // The pieces are cut using the settings and half the viewport size, and the tessellator
    // appends the resulting GL primitives to pieces.
    StrokePieces(settings, projection.halfSize()).cut(records.records(), tessellator);
    records.clear();

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor3fv(shape.lineColor.getValue().getValue());
    // Each run pairs one primitive type with lists of first vertices and counts, and each pair is
    // drawn on its own; first {0, 4} and count {4, 3} draw vertices 0 to 3, then 4 to 6.
    for (const LineArrays::Run& run : pieces.runs())
        for (std::size_t i = 0; i < run.first.size(); ++i) {
            glBegin(run.primitive);
            for (int32_t v = run.first[i]; v < run.first[i] + run.count[i]; ++v)
                glVertex3fv(pieces.positions()[std::size_t(v)].getValue());
            glEnd();
        }
    glPopAttrib();
}

void draw(void* data, SoAction* action)
{
    // Other actions, such as bounding box traversals, get nothing from this callback.
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    const SoLineShapeVz& shape = *static_cast<const SoLineShapeVz*>(data);
    SoState* state = action->getState();
    // Invalidating any open cache keeps enclosing render caches from replaying this output, so the
    // drawing is redone on every traversal.
    SoCacheElement::invalidate(state);
    const SbLineArray<float> thickness = SoLineThicknessElement::get(state);
    const SbLineArray<float> density = SoLineDensityElementVz::get(state);
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    const LineSettings* settings = SoLineSettingsElementVz::get(state);
    // Drawing needs line settings, at least two index entries and at least one coordinate.
    if (!settings || indices.num < 2 || coords->getNum() <= 0)
        return;
    // The coordinates are copied into one contiguous array, because StrokeLineSet points into it;
    // the vector lives until draw returns.
    std::vector<SbVec3f> points;
    for (int32_t i = 0; i < coords->getNum(); ++i)
        points.push_back(coords->get3(i));
    StrokeLineSet lines;
    lines.coords = points.data();
    lines.numCoords = int32_t(points.size());
    lines.indices = indices.values;
    lines.numIndices = indices.num;
    int32_t lineVertices = 0;
    // Thickness and density are used only if they hold at least one value per line vertex; indices
    // {0, 1, 2, -1, 3, 4} need 5, so 4 values are ignored and the mode falls back.
    for (int32_t i = 0; i < indices.num; ++i)
        lineVertices += indices[i] != -1;
    if (thickness.num >= lineVertices) {
        lines.thickness = thickness.values;
        lines.numThickness = thickness.num;
    }
    if (density.num >= lineVertices) {
        lines.density = density.values;
        lines.numDensity = density.num;
    }
    if (shape.glLines.getValue())
        drawLineStrips(shape, lines);
    else
        drawOutlines(shape, state, lines, *settings);
}

} // namespace

// The shape is passed as raw callback data, so it must outlive every render of the node; const is
// cast away only to fit the callback's data argument.
SoCallback* newImmediateStrokeShape(const SoLineShapeVz* settings)
{
    SoCallback* node = new SoCallback;
    node->setCallback(draw, const_cast<SoLineShapeVz*>(settings));
    return node;
}
