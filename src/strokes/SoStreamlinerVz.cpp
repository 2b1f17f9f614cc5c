/*
  SoStreamlinerVz: evenly spaced streamlines of the flow field over the half-edge model,
  published as the current line set with a triangle and a taper value per stroke vertex.

  FILE FORMAT/DEFAULTS:
    SoStreamlinerVz {
        doComputation TRUE
        seperationDist 0.02
        probeDist 0.024
        sharpEdge 115
        maxBend -1
        minLength -1
        maxLength -1
        stepSize -1
        taperMethod TM_PLANE
    }

  doComputation   FALSE: the node does nothing at all, not even publish
  seperationDist  stroke separation, as a fraction of the model's largest extent (at most 1); a
                  value <= 0 gives 0.001 object units.  A separation that would place more than
                  10 million stroke points (surface area / separation^2) is raised to the
                  smallest one that fits, with a message
  probeDist       distance of new seeds from their stroke, and the distance beyond which a
                  neighbour no longer tapers a stroke, as a fraction of the extent (at most 2; at
                  least the separation + 0.001, or + a twentieth of the separation when that is
                  smaller)
  sharpEdge       strokes end at edges whose faces meet at a smaller angle, in degrees; <= 1e-6
                  switches the test off
  maxBend         limit of a stroke's accumulated bend in degrees; <= 1e-6: no limit
  minLength       shortest stroke kept, as a fraction of the extent; <= 1e-6: 1e-6 object units,
                  or a thousandth of the separation when that is smaller
  maxLength       longest stroke, as a fraction of the extent; <= 1e-6: no limit
  stepSize        integration step, as a fraction of the extent (at most 2); <= 1e-6: half the
                  separation
  taperMethod     how the taper value of every stroke vertex is measured:
                  TM_NONE       no taper values (published with count 0)
                  TM_SPHERE     nearest earlier stroke
                  TM_PLANE      nearest earlier stroke in the plane across the stroke (default)
                  TM_PLANE_AVG  mean of the nearest strokes on either side in that plane

  A field that is not a finite number takes its default, with a message.  The small lengths of
  the tracer and the collider follow the separation and the step, so the same model at any size
  gives the same strokes, scaled.

  A stroke direction ends after 8 steps in a row that each move less than a thousandth of the
  separation, and a stroke ends after 256 passes in which neither direction got a separation
  from where it last did: a stroke that stalls ends itself, not the computation.

  Works in GL render traversals only.  Strokes are recomputed when the model's or the flow
  field's change stamp differs from the one last used, or when `computed` was cleared; otherwise
  the strokes of the last computation are published again.  Field changes alone take effect at
  the next recomputation.
*/
#include "strokes/SoStreamlinerVz.h"

#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeVertex.h"
#include "base/halfedge/SbHeModelVz.h"
#include "base/fields/SbFlowFieldVz.h"
#include "base/streamlines/StreamlineTracer.h"
#include "base/support/ProgressMeter.h"
#include "base/support/Warning.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "strokes/SoFlowFieldElementVz.h"
#include "strokes/SoHeModelElementVz.h"
#include "strokes/SoLineTaperElementVz.h"
#include "strokes/SoLineTriangleElementVz.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/misc/SoState.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

SO_NODE_SOURCE(SoStreamlinerVz);

MemoryPool<StreamlineSeed>& SoStreamlinerVz::seedPool = StreamlineTracer::seedPool;

namespace {

const double degreesPerRadian = 57.29577951308232;

} // namespace

void SoStreamlinerVz::initClass()
{
    if (SoHeModelElementVz::getClassTypeId() == SoType::badType())
        SoHeModelElementVz::initClass();
    if (SoFlowFieldElementVz::getClassTypeId() == SoType::badType())
        SoFlowFieldElementVz::initClass();
    if (SoLineTriangleElementVz::getClassTypeId() == SoType::badType())
        SoLineTriangleElementVz::initClass();
    if (SoLineTaperElementVz::getClassTypeId() == SoType::badType())
        SoLineTaperElementVz::initClass();
    SO_NODE_INIT_CLASS(SoStreamlinerVz, SoNode, "Node");
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoHeModelElementVz);
    SO_ENABLE(SoGLRenderAction, SoFlowFieldElementVz);
    SO_ENABLE(SoGLRenderAction, SoLineTriangleElementVz);
    SO_ENABLE(SoGLRenderAction, SoLineTaperElementVz);
}

SoStreamlinerVz::SoStreamlinerVz() : computed(false)
{
    SO_NODE_CONSTRUCTOR(SoStreamlinerVz);
    SO_NODE_ADD_FIELD(doComputation, (TRUE));
    SO_NODE_ADD_FIELD(seperationDist, (0.02f));
    SO_NODE_ADD_FIELD(probeDist, (0.024f));
    SO_NODE_ADD_FIELD(sharpEdge, (115.0f));
    SO_NODE_ADD_FIELD(maxBend, (-1.0f));
    SO_NODE_ADD_FIELD(minLength, (-1.0f));
    SO_NODE_ADD_FIELD(maxLength, (-1.0f));
    SO_NODE_ADD_FIELD(stepSize, (-1.0f));
    SO_NODE_ADD_FIELD(taperMethod, (TM_PLANE));
    SO_NODE_DEFINE_ENUM_VALUE(TaperMethod, TM_NONE);
    SO_NODE_DEFINE_ENUM_VALUE(TaperMethod, TM_SPHERE);
    SO_NODE_DEFINE_ENUM_VALUE(TaperMethod, TM_PLANE);
    SO_NODE_DEFINE_ENUM_VALUE(TaperMethod, TM_PLANE_AVG);
    SO_NODE_SET_SF_ENUM_TYPE(taperMethod, TaperMethod);
    nextChangeStamp(modelSeen);
    nextChangeStamp(flowFieldSeen);
}

SoStreamlinerVz::~SoStreamlinerVz() = default;

void SoStreamlinerVz::GLRender(SoGLRenderAction* action)
{
    doAction(action);
}

void SoStreamlinerVz::doAction(SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    SoState* state = action->getState();
    // What is published depends on stamps and the `computed` flag, which no cache can see.
    if (state->isElementEnabled(SoCacheElement::getClassStackIndex()))
        SoCacheElement::invalidate(state);
    if (!doComputation.getValue())
        return;
    model = SoHeModelElementVz::get(state);
    flowField = SoFlowFieldElementVz::get(state);
    if (!model || !flowField)
        return;
    // A field made for another model would be read out of bounds: treat it as none.
    if (flowField->modelStamp != model->changeStamp)
        return;
    bool recompute = !computed;
    if (model->changeStamp != modelSeen) {
        modelSeen = model->changeStamp;
        recompute = true;
    }
    if (flowField->changeStamp != flowFieldSeen) {
        flowFieldSeen = flowField->changeStamp;
        recompute = true;
    }
    if (recompute)
        compute();
    publish(state);
}

void SoStreamlinerVz::publish(SoState* state)
{
    SoCoordinateElement::set3(state, this, int32_t(strokeCoordinates.size()),
                              strokeCoordinates.empty() ? nullptr : strokeCoordinates.data());
    SoLineCoordinateIndexElement::set(state, this, int32_t(strokeIndices.size()),
                                      strokeIndices.empty() ? nullptr : strokeIndices.data());
    SoLineTriangleElementVz::set(state, this, int32_t(strokeTriangles.size()),
                                 strokeTriangles.empty() ? nullptr : strokeTriangles.data());
    SoLineTaperElementVz::set(state, this, int32_t(strokeTaper.size()),
                              strokeTaper.empty() ? nullptr : strokeTaper.data());
}

float SoStreamlinerVz::finiteValue(const SoSFFloat& field, const char* name, float defaultValue) const
{
    const float value = field.getValue();
    if (std::isfinite(value))
        return value;
    warn("SoStreamlinerVz::compute", "%s %g is not a finite number: the default %g is used", name, double(value),
         double(defaultValue));
    return defaultValue;
}

void SoStreamlinerVz::deriveLengths(float scale, double area)
{
    // Every field value is finite from here on; the loop bounds below are computed from them.
    const float separationField = finiteValue(seperationDist, "seperationDist", 0.02f);
    const float probeField = finiteValue(probeDist, "probeDist", 0.024f);
    const float sharpField = finiteValue(sharpEdge, "sharpEdge", 115.0f);
    const float bendField = finiteValue(maxBend, "maxBend", -1.0f);
    const float minLengthField = finiteValue(minLength, "minLength", -1.0f);
    const float maxLengthField = finiteValue(maxLength, "maxLength", -1.0f);
    const float stepField = finiteValue(stepSize, "stepSize", -1.0f);
    const double extent = std::isfinite(scale) && scale > 0.0f ? double(scale) : 0.0;

    // The separation: a fraction of the extent, taken as it is when positive, at most the whole
    // extent.  A value that is not positive, or a model without extent, gives 0.001 object units.
    double sep = double(separationField) * extent;
    if (separationField <= 0.0f)
        warn("SoStreamlinerVz::compute", "seperationDist %g is not positive: the separation is 0.001",
             double(separationField));
    if (separationField > 1.0f) {
        warn("SoStreamlinerVz::compute", "seperationDist %g is more than the model's extent: the separation is %g",
             double(separationField), extent);
        sep = extent;
    }
    if (!(sep > 0.0))
        sep = 0.001;
    // Work budget: evenly spaced strokes place about area / separation^2 points.  A separation
    // too small for the model is raised to the smallest one that fits.
    const double pointBudget = 1e7;
    if (area > 0.0 && area / (sep * sep) > pointBudget) {
        const double raised = std::sqrt(area / pointBudget);
        warn("SoStreamlinerVz::compute",
             "a separation of %g would place about %.3g stroke points on this model, more than %.0f: "
             "the separation is raised to %g",
             sep, area / (sep * sep), pointBudget, raised);
        sep = raised;
    }
    separation = float(sep);
    separationSq = separation * separation;
    // The small lengths of the tests follow the separation: the same model at any size gives
    // the same strokes, scaled.
    lengthTolerance = separation * 0.05f;
    smallLength = std::min(1e-6f, separation * 1e-3f);
    stallLength = separation * 1e-3f;
    // Lengths beyond the model (at most twice its extent) would make no difference.
    const auto length = [extent](float fraction) { return float(std::min(double(fraction), 2.0) * extent); };
    probe = std::max(length(probeField), separation + std::min(0.001f, lengthTolerance));
    probeSq = probe * probe;
    sharpCosine = sharpField <= 1e-6f ? -2.0f : float(std::cos((180.0 - sharpField) / degreesPerRadian));
    bendLimit = bendField <= 1e-6f ? FLT_MAX : bendField;
    const auto strokeLength = [extent](float fraction) { return float(std::min(double(fraction) * extent, 1e30)); };
    minStrokeLength = minLengthField <= 1e-6f ? smallLength : strokeLength(minLengthField);
    maxStrokeLength = maxLengthField <= 1e-6f ? FLT_MAX
                                              : std::max(strokeLength(maxLengthField), minStrokeLength + smallLength);
    // A step of 1e-6 object units (the default) moves no point of a model of some size and
    // makes strokes of millions of points: take half the separation instead.
    stepLength = length(stepField);
    if (stepField <= 1e-6f || !(stepLength > 0.0f))
        stepLength = separation * 0.5f;
}

void SoStreamlinerVz::compute()
{
    const int nTriangles = std::max(0, std::min(model->lastTriangleIndex + 1, int(model->triangles.size())));

    float scale = 0.0f;
    if (!model->vertices.empty()) {
        const SbVec3f extent = model->bounds.max - model->bounds.min;
        scale = std::max({extent[0], extent[1], extent[2]});
    }
    // The lengths first: their messages come before the progress line.
    const double area = StreamlineTracer::surfaceArea(*model);
    deriveLengths(scale, area);
    ProgressMeter meter("SoStreamlinerVz", nTriangles, 4, 4);

    StreamlineTracer::Taper taper;
    switch (taperMethod.getValue()) {
    case TM_SPHERE:
        taper = StreamlineTracer::Taper::sphere;
        break;
    case TM_PLANE:
        taper = StreamlineTracer::Taper::plane;
        break;
    case TM_PLANE_AVG:
        taper = StreamlineTracer::Taper::planeAverage;
        break;
    default:
        taper = StreamlineTracer::Taper::none; // TM_NONE and unknown values
        break;
    }
    if (!tracer)
        tracer.reset(new StreamlineTracer);
    tracer->compute(*model, *flowField, lengths(), taper, strokeCoordinates, strokeIndices, strokeTriangles,
                    strokeTaper, &meter, area);
    computed = true;
}

StreamlineTracer::Lengths SoStreamlinerVz::lengths() const
{
    StreamlineTracer::Lengths l;
    l.separation = separation;
    l.probe = probe;
    l.sharpCosine = sharpCosine;
    l.bendLimit = bendLimit;
    l.minStrokeLength = minStrokeLength;
    l.maxStrokeLength = maxStrokeLength;
    l.stepLength = stepLength;
    l.lengthTolerance = lengthTolerance;
    l.smallLength = smallLength;
    l.stallLength = stallLength;
    return l;
}

float SoStreamlinerVz::taperSphere(const SbVec3f& P, const SbVec3f& t, const HeTriangle* T,
                                   const StrokeCollider& strokes, int32_t k) const
{
    return StreamlineTracer::taperSphere(lengths(), P, t, T, strokes, k);
}

float SoStreamlinerVz::taperPlane(const SbVec3f& P, const SbVec3f& t, const HeTriangle* T,
                                  const StrokeCollider& strokes, int32_t k) const
{
    return StreamlineTracer::taperPlane(lengths(), P, t, T, strokes, k);
}

float SoStreamlinerVz::taperPlaneAverage(const SbVec3f& P, const SbVec3f& t, const HeTriangle* T,
                                         const StrokeCollider& strokes, int32_t k) const
{
    return StreamlineTracer::taperPlaneAverage(lengths(), P, t, T, strokes, k);
}
