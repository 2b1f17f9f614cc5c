/*
  SoLineOutputVz: abstract base of the snapshot outputs (PDF and TGA).

  FILE FORMAT/DEFAULTS:
    SoLineOutputVz {
        modifyMethod PIXEL_BASED
    }

  modifyMethod: inherited, not used.
  Not fields: fileName (the file of the next write), writeRequested (arms the node) and written
  (set by every write: true when the file was written and closed).

  An armed node writes during the next render or callback traversal: the line set (coordinates,
  indices, thickness and density) is cut into solid pieces, lone discs and dots as the stroke line
  shape draws them, in window pixels with the origin at the window centre; solid pieces become
  contours of line-to points and arcs.  Each write prints "+SoLineOutputVz" and
  "-SoLineOutputVz: %.2fms", indented by one tab per timed section open around it.  Without line
  settings, with fewer than 2 index entries or without coordinates nothing is written, the
  timing lines are printed all the same and the node stays armed.
*/
#include "strokes/SoLineOutputVz.h"

#include "base/outline/LineSettings.h"
#include "base/outline/StrokeLineSet.h"
#include "base/outline/StrokeOutline.h"
#include "base/outline/StrokePieceSink.h"
#include "base/outline/StrokePieces.h"
#include "base/outline/StrokeProjection.h"
#include "base/outline/StrokeRecordList.h"
#include "base/support/TimedSection.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineThicknessElement.h"
#include "strokes/ContourArcVz.h"
#include "strokes/ContourLineVz.h"
#include "strokes/SoLineDensityElementVz.h"
#include "strokes/SoLineSettingsElementVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoProjectionMatrixElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>
#include <Inventor/misc/SoState.h>

#include <vector>

StrokeVertexPool SoLineOutputVz::pool("SoLineOutputVz::pool");

namespace {

const float twoPi = 6.28318530717958647692f;
const float tiny = 1e-6f;

// The elements of a cap or join on a disc as contour elements of the node.
void addElements(SoLineOutputVz& node, const StrokeVertex& disc,
                 const StrokeOutlineElements& elements)
{
    for (const StrokeOutlineElements::Element& e : elements) {
        if (!e.isArc) {
            node.addPoint(disc.position[0] + e.offset[0], disc.position[1] + e.offset[1],
                          e.side == OUTLINE_RIGHT ? SoLineOutputVz::APPEND
                                                  : SoLineOutputVz::PREPEND);
        } else if (e.side == OUTLINE_RIGHT) {
            node.addArc(e.from, e.to, disc, SoLineOutputVz::APPEND);
        } else {
            // A prepended arc is emitted from its second angle to its first.
            node.addArc(e.to, e.from, disc, SoLineOutputVz::PREPEND);
        }
    }
}

// The pieces of the picture as output operations.
class PictureWriter : public StrokePieceSink {
public:
    explicit PictureWriter(SoLineOutputVz& node) : node(node) {}

    void disc(const SbVec3f& centre, float radius) override
    {
        if (radius > tiny)
            node.fillCircle(SbVec2f(centre[0], centre[1]), radius);
    }
    void startPiece(const StrokeVertex& first, const StrokeVertex& second) override
    {
        node.discardContour();
        node.addCap(first, second, true);
    }
    void joinPiece(const StrokeVertex& p, const StrokeVertex& c, const StrokeVertex& n) override
    {
        node.addJoin(p, c, n);
    }
    void endPiece(const StrokeVertex& previous, const StrokeVertex& last) override
    {
        node.addCap(previous, last, false);
        node.fillContour();
    }

private:
    SoLineOutputVz& node;
};

} // namespace

SO_NODE_ABSTRACT_SOURCE(SoLineOutputVz);

void SoLineOutputVz::initClass()
{
    if (SoLineSettingsElementVz::getClassTypeId() == SoType::badType())
        SoLineSettingsElementVz::initClass();
    LUMETRA_LINE_NODE_INIT_CLASS(SoLineOutputVz, SoLineModifier, nullptr);
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoLineDensityElementVz);
    SO_ENABLE(SoGLRenderAction, SoLineSettingsElementVz);
    SO_ENABLE(SoGLRenderAction, SoLineThicknessElement);
    SO_ENABLE(SoCallbackAction, SoCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoCallbackAction, SoLineDensityElementVz);
    SO_ENABLE(SoCallbackAction, SoLineSettingsElementVz);
    SO_ENABLE(SoCallbackAction, SoLineThicknessElement);
}

SoLineOutputVz::SoLineOutputVz()
{
    SO_NODE_CONSTRUCTOR(SoLineOutputVz);
}

SoLineOutputVz::~SoLineOutputVz()
{
    discardContour();
}

void SoLineOutputVz::GLRender(SoGLRenderAction* action)
{
    SoLineOutputVz::doAction(action);
}

void SoLineOutputVz::callback(SoCallbackAction* action)
{
    SoLineOutputVz::doAction(action);
}

void SoLineOutputVz::doAction(SoAction* action)
{
    SoState* state = action->getState();
    // The request arrives outside the fields and the write has side effects: never cached.
    SoCacheElement::invalidate(state);
    if (!writeRequested)
        return;
    written = false;
    TimedSection section("SoLineOutputVz");

    // Read the line set.
    const SbLineArray<float> thickness = SoLineThicknessElement::get(state);
    const SbLineArray<float> density = SoLineDensityElementVz::get(state);
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    const LineSettings* settings = SoLineSettingsElementVz::get(state);
    if (!settings || indices.num < 2 || coords->getNum() <= 0)
        return; // stays armed

    std::vector<SbVec3f> points(std::size_t(coords->getNum()));
    for (int32_t i = 0; i < coords->getNum(); ++i)
        points[std::size_t(i)] = coords->get3(i);
    StrokeLineSet lines;
    lines.coords = points.data();
    lines.numCoords = int32_t(points.size());
    lines.indices = indices.values;
    lines.numIndices = indices.num;
    lines.thickness = thickness.values;
    lines.numThickness = thickness.num;
    lines.density = density.values;
    lines.numDensity = density.num;

    // The render matrices; the picture is the window's size.
    renderMatrix = SoModelMatrixElement::get(state);
    renderMatrix.multRight(SoViewingMatrixElement::get(state));
    renderMatrix.multRight(SoProjectionMatrixElement::get(state));
    renderInverse = renderMatrix.inverse();
    renderWindow = SoViewportRegionElement::get(state).getViewportSizePixels();
    const StrokeProjection projection(renderMatrix, renderWindow);
    begin(renderWindow[0], renderWindow[1]);

    // Cut the records into contours, discs and dots.
    StrokeRecordList records(pool);
    records.build(lines, projection, *settings, StrokeRecordList::SCREEN_POSITIONS);
    PictureWriter writer(*this);
    StrokePieces(*settings, projection.halfSize()).cut(records.records(), writer);
    discardContour();
    records.clear();

    end();
    writeRequested = false;
}

void SoLineOutputVz::appendToContour(ContourElementVz* element)
{
    element->next = nullptr;
    if (contourTail)
        contourTail->next = element;
    else
        contourHead = element;
    contourTail = element;
}

void SoLineOutputVz::prependToContour(ContourElementVz* element)
{
    element->next = contourHead;
    contourHead = element;
    if (!contourTail)
        contourTail = element;
}

void SoLineOutputVz::addArc(float a, float b, const StrokeVertex& record, int side)
{
    ContourArcVz* arc = ContourArcVz::pool.alloc();
    arc->cx = record.position[0];
    arc->cy = record.position[1];
    arc->radius = record.halfWidth;
    if (side == APPEND) {
        if (b < a)
            b += twoPi;
        arc->angle0 = a;
        arc->angle1 = b;
        appendToContour(arc);
    } else {
        if (a < b)
            a += twoPi;
        arc->angle0 = b;
        arc->angle1 = a;
        prependToContour(arc);
    }
}

void SoLineOutputVz::addPoint(float x, float y, int side)
{
    ContourLineVz* line = ContourLineVz::pool.alloc();
    line->x = x;
    line->y = y;
    if (side == APPEND)
        appendToContour(line);
    else
        prependToContour(line);
}

void SoLineOutputVz::addCap(const StrokeVertex& a, const StrokeVertex& b, bool start)
{
    if (start)
        addElements(*this, a, StrokeOutline::startCap(a));
    else
        addElements(*this, b, StrokeOutline::endCap(a, b));
}

void SoLineOutputVz::addJoin(const StrokeVertex& previous, const StrokeVertex& corner,
                             const StrokeVertex& next)
{
    addElements(*this, corner, StrokeOutline::join(previous, corner, next));
}

void SoLineOutputVz::discardContour()
{
    for (ContourElementVz* e = contourHead; e;)
        e = e->discard();
    contourHead = contourTail = nullptr;
}
