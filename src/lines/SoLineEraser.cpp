/*
  SoLineEraser: empties the current line set.

  FILE FORMAT/DEFAULTS:
    SoLineEraser {
        modifyMethod PIXEL_BASED
        active TRUE
    }

  modifyMethod: ignored.
  active: FALSE passes the line set through unchanged and prints nothing.

  While active it prints the incoming counts, "In SoLineEraser: Coords n Indices m Parameters p",
  sets the index list and every per-vertex line element that the traversal has enabled
  (parameterization, texture coordinates, thickness, orientation, stroke taper, stroke triangles,
  line density) to count 0, and prints the counts read back, "After SoLineEraser: Coords n
  Indices m Parameters p".

  The coordinate element is left alone: it is shared with every Inventor shape after the eraser
  in the same separator, and an empty one makes those shapes read through a null array.  So the
  "After" line shows the unchanged coordinate count; an empty index list is what empties the
  line set.  Clearing the attributes too keeps a later producer or line manager from inheriting
  values that described the erased lines.  Runs in render and callback traversals.
*/
#include "lines/SoLineEraser.h"

#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineParameterizationElement.h"
#include "lines/SoLineTextureCoordinateElement.h"
#include "lines/SoLineThicknessElement.h"
#include "lines/SoOrientedCoordinateElement.h"
#include "strokes/SoLineDensityElementVz.h"
#include "strokes/SoLineTaperElementVz.h"
#include "strokes/SoLineTriangleElementVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCoordinateElement.h>

#include <cstdio>

namespace {

// The elements it clears must have their stack indices even when it is registered alone.
template <class Element>
void initElement()
{
    if (Element::getClassTypeId() == SoType::badType())
        Element::initClass();
}

// Prints one count line: "<prefix> SoLineEraser: Coords n Indices m Parameters p".
void printCounts(SoState* state, const char* prefix)
{
    const int coords = int(SoCoordinateElement::getInstance(state)->getNum());
    const int indices = int(SoLineCoordinateIndexElement::get(state).num);
    const int parameters = int(SoLineParameterizationElement::get(state).num);
    std::printf("%s SoLineEraser: Coords %d Indices %d Parameters %d\n", prefix, coords, indices,
                parameters);
    std::fflush(stdout);
}

} // namespace

SO_NODE_SOURCE(SoLineEraser);

void SoLineEraser::initClass()
{
    LUMETRA_LINE_MODIFIER_INIT_CLASS(SoLineEraser);
    initElement<SoLineCoordinateIndexElement>();
    initElement<SoLineParameterizationElement>();
    initElement<SoLineTextureCoordinateElement>();
    initElement<SoLineThicknessElement>();
    initElement<SoOrientedCoordinateElement>();
    initElement<SoLineTaperElementVz>();
    initElement<SoLineTriangleElementVz>();
    initElement<SoLineDensityElementVz>();
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoLineParameterizationElement);
    SO_ENABLE(SoCallbackAction, SoCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoCallbackAction, SoLineParameterizationElement);
}

SoLineEraser::SoLineEraser()
{
    SO_NODE_CONSTRUCTOR(SoLineEraser);
    SO_NODE_ADD_FIELD(active, (TRUE));
}

SoLineEraser::~SoLineEraser() {}

void SoLineEraser::GLRender(SoGLRenderAction* action)
{
    SoLineEraser::doAction(action);
}

void SoLineEraser::callback(SoCallbackAction* action)
{
    SoLineEraser::doAction(action);
}

void SoLineEraser::doAction(SoAction* action)
{
    if (!active.getValue())
        return;
    SoState* state = action->getState();
    printCounts(state, "In");

    // Empty the line set and its attributes; each set is a no-op where the element is not enabled.
    SoLineCoordinateIndexElement::set(state, this, 0, nullptr);
    SoLineParameterizationElement::set(state, this, 0, nullptr);
    SoLineTextureCoordinateElement::set(state, this, 0, nullptr);
    SoLineThicknessElement::set(state, this, 0, nullptr);
    SoOrientedCoordinateElement::set(state, this, 0, nullptr);
    SoLineTaperElementVz::set(state, this, 0, nullptr);
    SoLineTriangleElementVz::set(state, this, 0, nullptr);
    SoLineDensityElementVz::set(state, this, 0, nullptr);

    printCounts(state, "After");
}
