/*
  SoLineThickenerVz: the expression thickener, a thickness per line vertex, published in
  SoLineThicknessElement.

  FILE FORMAT/DEFAULTS:
    SoLineThickenerVz {
        value 1
        method CONSTANT
        apply REPLACE
        workInPlace TRUE
        parserExpression ""
    }

  value: the constant, and the factor of every computed value.
  method:
    PARSER (0): parserExpression over CURVATURE, DEPTH, LIGHT, RIM, ISO and TAPER, times value.
    CONSTANT (1): value.
    CURVATURE (2): (1 - mean curvature) times value.
    DEPTH (3): (1 - normalised depth) times value.
    LIGHT (4): (1 - |N . L|) times value.
    RIM (5): (1 - |N . V|) times value.
  apply: how a computed value v meets the incoming thickness a of the same line vertex:
    REPLACE (0): v.  ADD (1): v + a.  SUB (2): a - v.  MUL (3): v a.
    SCREEN (4): 1 - (1 - a)(1 - v).  MIN (5): the smaller.  MAX (6): the larger.
    Any other value acts as REPLACE; so does an incoming array that does not hold one value per
    line vertex.
  workInPlace: TRUE writes the result into the incoming array (which belongs to the node that
    set it), and the element is left as it is; FALSE, or without a fitting incoming array, the
    node publishes its own array.
  parserExpression: compiled once per text; a faulty text prints its message and gives 0.

  Runs in GL render and callback traversals.  An empty line set, missing stroke triangles (for
  CURVATURE, LIGHT, RIM and expressions using CURVATURE, LIGHT, RIM or ISO) or a missing
  curvature publish the element empty (count 0).
*/
#include "strokes/SoLineThickenerVz.h"

#include "lines/SoLineThicknessElement.h"

#include <Inventor/actions/SoGLRenderAction.h>

SO_NODE_SOURCE(SoLineThickenerVz);

void SoLineThickenerVz::initClass()
{
    if (SoLineThicknessElement::getClassTypeId() == SoType::badType())
        SoLineThicknessElement::initClass();
    SO_NODE_INIT_CLASS(SoLineThickenerVz, SoNode, "Node");
    SO_ENABLE(SoGLRenderAction, SoLineThicknessElement);
    enableSourceElements();
}

SoLineThickenerVz::SoLineThickenerVz()
{
    SO_NODE_CONSTRUCTOR(SoLineThickenerVz);
    LUMETRA_LINE_VALUE_NODE_FIELDS();
}

SoLineThickenerVz::~SoLineThickenerVz() = default;

SbLineArray<float> SoLineThickenerVz::targetValues(SoState* state) const
{
    return SoLineThicknessElement::get(state);
}

void SoLineThickenerVz::setTarget(SoState* state, int32_t num, const float* array)
{
    SoLineThicknessElement::set(state, this, num, array);
}
