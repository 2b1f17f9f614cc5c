/*
  SoLineCoordinateOrientation: a screen direction per line vertex of the current line set.

  FILE FORMAT/DEFAULTS:
    SoLineCoordinateOrientation {
        modifyMethod PIXEL_BASED
    }

  No fields of its own; modifyMethod is ignored.

  With s the screen points of a polyline: its first vertex gets s(second) - s(first), its last
  vertex s(last) - s(before last), both in screen units and not normalised; an inner vertex v
  with neighbours u and w gets normalise(s(v) - s(u)) + normalise(s(w) - s(v)).

  Mended behaviour, where the plain rule gives a direction (0, 0), across which a ribbon has no
  width (after a Bezier fit or any other node that repeats a vertex, at every polyline end):
  - a zero difference (coincident neighbours) is replaced by the nearest non-zero difference on
    the same side of the vertex;
  - an inner vertex whose sum vanishes (a hairpin) takes its unit incoming direction;
  - a vertex with no direction at all (a one-vertex polyline, or all its points the same) gets
    (0, 1).
  The output stays aligned with the incoming list, one direction per line vertex: an entry
  outside the coordinates is never read, gets (0, 1) and splits its polyline there (one message
  names the count).  An empty polyline prints "processing strip %d->%d" with its first and last
  positions.  Sets of fewer than 2 index entries or 2 coordinates leave the element as it was.

  Runs in render and callback traversals; picking does nothing.
*/
#include "lines/SoLineCoordinateOrientation.h"

#include "base/support/Warning.h"
#include "lines/PolylineDirections.h"
#include "lines/ScreenProjector.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoOrientedCoordinateElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoPickAction.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoProjectionMatrixElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>

#include <cstdio>

SO_NODE_SOURCE(SoLineCoordinateOrientation);

void SoLineCoordinateOrientation::initClass()
{
    LUMETRA_LINE_MODIFIER_INIT_CLASS(SoLineCoordinateOrientation);
    if (SoLineCoordinateIndexElement::getClassTypeId() == SoType::badType())
        SoLineCoordinateIndexElement::initClass();
    if (SoOrientedCoordinateElement::getClassTypeId() == SoType::badType())
        SoOrientedCoordinateElement::initClass();
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoOrientedCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoCallbackAction, SoOrientedCoordinateElement);
    SO_ENABLE(SoPickAction, SoCoordinateElement);
    SO_ENABLE(SoPickAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoPickAction, SoOrientedCoordinateElement);
    // The screen projection's matrices and window size.
    SO_ENABLE(SoCallbackAction, SoModelMatrixElement);
    SO_ENABLE(SoCallbackAction, SoViewingMatrixElement);
    SO_ENABLE(SoCallbackAction, SoProjectionMatrixElement);
    SO_ENABLE(SoCallbackAction, SoViewportRegionElement);
}

SoLineCoordinateOrientation::SoLineCoordinateOrientation()
{
    SO_NODE_CONSTRUCTOR(SoLineCoordinateOrientation);
}

SoLineCoordinateOrientation::~SoLineCoordinateOrientation() {}

void SoLineCoordinateOrientation::GLRender(SoGLRenderAction* action)
{
    SoLineCoordinateOrientation::doAction(action);
}

void SoLineCoordinateOrientation::callback(SoCallbackAction* action)
{
    SoLineCoordinateOrientation::doAction(action);
}

void SoLineCoordinateOrientation::pick(SoPickAction*) {}

void SoLineCoordinateOrientation::doAction(SoAction* action)
{
    SoState* state = action->getState();
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    const int32_t coordCount = coords->getNum();
    if (indices.num < 2 || coordCount < 2)
        return;
    const ScreenProjector projector(state);
    const SbVec2f none(0.0f, 1.0f);

    std::vector<SbVec2f>& directions = published.gather();
    directions.reserve(size_t(indices.num));
    int32_t outside = 0;
    // The run of usable vertices in the current polyline: its screen points, and where its
    // directions go.
    size_t runStart = 0;
    screen.clear();
    auto closeRun = [&]() {
        if (!screen.empty())
            polylineDirections(screen.data(), int32_t(screen.size()), &directions[runStart]);
        screen.clear();
    };
    int32_t polylineStart = 0;
    bool printed = false;
    for (int32_t i = 0; i < indices.num; ++i) {
        const int32_t index = indices[i];
        if (index == -1) {
            if (i == polylineStart) {
                std::printf("processing strip %d->%d\n", int(polylineStart), int(i - 1));
                printed = true;
            }
            closeRun();
            polylineStart = i + 1;
            continue;
        }
        if (index < 0 || index >= coordCount) {
            closeRun();
            directions.push_back(none);
            ++outside;
            continue;
        }
        if (screen.empty())
            runStart = directions.size();
        directions.push_back(none); // replaced when the run closes
        screen.push_back(projector.project(coords->get3(index)));
    }
    closeRun(); // an unended last polyline
    if (printed)
        std::fflush(stdout);
    if (outside > 0)
        warn("SoLineCoordinateOrientation::doAction",
             "%d %s outside the %d coordinates: direction (0, 1), polyline split there",
             int(outside), outside == 1 ? "index" : "indices", int(coordCount));
    const SbVec2f* values = published.publish(state);
    SoOrientedCoordinateElement::set(state, this, published.size(), values);
}
