#pragma once
// Common base of the densifier and the expression thickener: both give every line vertex of the
// current line set a value (a constant, one geometric quantity of the stroke point, or a scalar
// expression over six per-vertex variables), combine it with the incoming value of their target
// element by an apply mode, and publish the result in that element.  They differ only in the
// target element, which a subclass names through targetValues and setTarget.
//
// A traversal whose inputs are those of the last one (the line set, the stroke triangles and their
// model, the curvature, the taper, the incoming values, the view, the fields and the compiled
// expression, compared by content) publishes the values computed then without computing them
// again.
//
// Not a registered type of its own: each subclass registers "Node" as its Inventor parent and
// adds the fields in its constructor with LUMETRA_LINE_VALUE_NODE_FIELDS.
#include "base/expression/LineSthScalarEngineVz.h"
#include "base/support/InputSignature.h"
#include "lines/SoLineArrayElement.h"

#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFString.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

#include <vector>

class SoState;

class SoLineValueNodeVz : public SoNode {
public:
    enum Method { PARSER = 0, CONSTANT = 1, CURVATURE = 2, DEPTH = 3, LIGHT = 4, RIM = 5 };
    enum Apply { REPLACE = 0, ADD = 1, SUB = 2, MUL = 3, SCREEN = 4, MIN = 5, MAX = 6 };

    // What computeValues did.
    enum Status {
        IN_PLACE = 0,        // the values were written into the incoming array
        OWN_VALUES = 1,      // the values are in `values`
        NOT_COMPUTABLE = 2,  // no line set, no stroke triangles or no usable curvature
        UNKNOWN_METHOD = 3   // a method value outside the enumeration
    };

    SoSFFloat value;           // the constant, and the factor of every computed value
    SoSFEnum method;           // Method
    SoSFEnum apply;            // Apply; other values act as REPLACE
    SoSFBool workInPlace;      // write into the incoming array instead of `values`
    SoSFString parserExpression; // the expression for PARSER

    std::vector<float> values;    // own output, one per line vertex, kept between traversals
    LineSthScalarEngineVz engine; // compiled parserExpression

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

    // Computes one value per line vertex of the state's line set and combines it with incoming
    // (incomingCount values, null when absent) by the apply mode, into incoming itself when
    // working in place, else into values.  An incoming array whose count is not the number of
    // line vertices is ignored (REPLACE, not in place).  PARSER runs the engine's current
    // program.  Every stored value is finite: a NaN or infinite result is stored as 0.  Returns
    // a Status; nothing is written when the result is NOT_COMPUTABLE or UNKNOWN_METHOD.
    int computeValues(std::vector<float>& values, int method, int apply, bool workInPlace,
                      float value, float* incoming, int32_t incomingCount, SoState* state);

protected:
    SoLineValueNodeVz();
    ~SoLineValueNodeVz() override;

    // The target element as it stands, and publishing into it with this node as the setter.
    virtual SbLineArray<float> targetValues(SoState* state) const = 0;
    virtual void setTarget(SoState* state, int32_t num, const float* array) = 0;

    // Enables, for render traversals, the elements both nodes read (the target aside),
    // registering the library's own ones first where needed.
    static void enableSourceElements();

private:
    // Adds everything computeValues reads to the signature; false when some input has no
    // content to compare (coordinates not in 3D, stroke triangles without a model's stamp).
    bool signInputs(SoState* state, const float* incoming, int32_t incomingCount);

    InputSignature signature;
    int lastStatus = NOT_COMPUTABLE; // of the computation the signature describes
    std::vector<float> lastValues;   // its result
};

// Adds the fields and enumerations of a line value node; used in the subclass's constructor
// after SO_NODE_CONSTRUCTOR.
#define LUMETRA_LINE_VALUE_NODE_FIELDS()                                                           \
    do {                                                                                           \
        SO_NODE_ADD_FIELD(value, (1.0f));                                                          \
        SO_NODE_ADD_FIELD(method, (CONSTANT));                                                     \
        SO_NODE_ADD_FIELD(apply, (REPLACE));                                                       \
        SO_NODE_ADD_FIELD(workInPlace, (TRUE));                                                    \
        SO_NODE_ADD_FIELD(parserExpression, (""));                                                 \
        SO_NODE_DEFINE_ENUM_VALUE(Method, PARSER);                                                 \
        SO_NODE_DEFINE_ENUM_VALUE(Method, CONSTANT);                                               \
        SO_NODE_DEFINE_ENUM_VALUE(Method, CURVATURE);                                              \
        SO_NODE_DEFINE_ENUM_VALUE(Method, DEPTH);                                                  \
        SO_NODE_DEFINE_ENUM_VALUE(Method, LIGHT);                                                  \
        SO_NODE_DEFINE_ENUM_VALUE(Method, RIM);                                                    \
        SO_NODE_SET_SF_ENUM_TYPE(method, Method);                                                  \
        SO_NODE_DEFINE_ENUM_VALUE(Apply, REPLACE);                                                 \
        SO_NODE_DEFINE_ENUM_VALUE(Apply, ADD);                                                     \
        SO_NODE_DEFINE_ENUM_VALUE(Apply, SUB);                                                     \
        SO_NODE_DEFINE_ENUM_VALUE(Apply, MUL);                                                     \
        SO_NODE_DEFINE_ENUM_VALUE(Apply, SCREEN);                                                  \
        SO_NODE_DEFINE_ENUM_VALUE(Apply, MIN);                                                     \
        SO_NODE_DEFINE_ENUM_VALUE(Apply, MAX);                                                     \
        SO_NODE_SET_SF_ENUM_TYPE(apply, Apply);                                                    \
    } while (0)
