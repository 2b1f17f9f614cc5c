/*
  SoLineValueNodeVz: the computation shared by SoLineDensifierVz and SoLineThickenerVz (see their
  sources for the file format).

  Per line vertex with position p, stroke triangle T (corners a, b, c, vertex normals na, nb, nc),
  edge-frame coordinates (s, t) of p in T and u = 1 - s - t:
    CURVATURE  -(u Ha + s Hb + t Hc) / 2, H of a corner being kMin + kMax of its curvature record
    DEPTH      minus the normalised depth of p (0 on the near plane, 1 on the far one)
    LIGHT      1 - |N . L|, N = (u na + s nb + t nc) normalised; 1 when that is not a number
    RIM        1 - |N . V|; 1 when that is not a number
    ISO        1 for a polyline of one vertex, else |c - V (c . V)| with c = (d x N) normalised and
               d the stroke direction at the vertex
    TAPER      the vertex's taper, 1 without a taper array of one value per line vertex
  V and L come from the first three columns c0, c1, c2 of the view volume's matrix:
  V = -c2 normalised (towards the viewer), L = (c1 - c0 - c2) normalised (from the upper left).

  The methods CURVATURE, LIGHT and RIM take their value from the same interpolation: on a triangle
  it equals the form (u Ha + (1 - u)((1 - w) Hb + w Hc)) / 2 with w = t / (s + t), and at the
  triangle's first corner, where that form has no value, it is the corner's own value.  A
  degenerate stroke triangle (no edge frame) gives its centroid.

  What is not used:
  - a taper array whose count is not the number of line vertices (TAPER is then 1);
  - a curvature computed for another half-edge model than the current one (its model stamp), or
    one too short for the vertex indices of the stroke triangles: CURVATURE and expressions that
    use it then compute nothing;
  - a stroke triangle array with another count than the line vertices, or with a null entry.
  An index entry outside the coordinates, where positions are needed, computes nothing and says
  so once per traversal.
*/
#include "strokes/SoLineValueNodeVz.h"

#include "base/fields/SbCurvatureVz.h"
#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeVertex.h"
#include "base/halfedge/SbHeModelVz.h"
#include "base/support/Vec3Inline.h"
#include "base/support/Warning.h"
#include "lines/ScreenProjection.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "strokes/SoCurvatureElementVz.h"
#include "strokes/SoHeModelElementVz.h"
#include "strokes/SoLineTaperElementVz.h"
#include "strokes/SoLineTriangleElementVz.h"

#include <Inventor/SbViewVolume.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoViewVolumeElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/misc/SoState.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace {

using Engine = LineSthScalarEngineVz;

// v normalised; a zero or non-finite vector gives (0, 0, 0).
SbVec3f unit(const SbVec3f& v)
{
    const double x = v[0], y = v[1], z = v[2];
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(std::isfinite(length) && length > 0.0))
        return SbVec3f(0.0f, 0.0f, 0.0f);
    return SbVec3f(float(x / length), float(y / length), float(z / length));
}

// A value that can be stored: finite and within the float range, else 0.
float storable(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > double(FLT_MAX))
        return 0.0f;
    return float(v);
}

// 1 - |N . D|, 1 where that is not a number.
float oneMinusAbsDot(const SbVec3f& n, const SbVec3f& d)
{
    const float x = 1.0f - std::fabs(n.dot(d));
    return std::isnan(x) ? 1.0f : x;
}

double applyMode(int apply, double v, double a)
{
    switch (apply) {
    case SoLineValueNodeVz::ADD:
        return v + a;
    case SoLineValueNodeVz::SUB:
        return a - v;
    case SoLineValueNodeVz::MUL:
        return v * a;
    case SoLineValueNodeVz::SCREEN:
        return 1.0 - (1.0 - a) * (1.0 - v);
    case SoLineValueNodeVz::MIN:
        return v < a ? v : a;
    case SoLineValueNodeVz::MAX:
        return v > a ? v : a;
    default: // REPLACE and any value outside the enumeration
        return v;
    }
}

// Barycentric weights of p on a stroke triangle.
struct Weights {
    float u, s, t;
};

// The edge-frame coordinates are HeTriangle::pointParameters' own, step for step, with the frame
// computed once for the degeneracy test and the coordinates.
Weights weightsOn(const HeTriangle& tri, const SbVec3f& p)
{
    const Weights centroid{1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
    // The edge frame divides by e1 . (n x e2): without one the point has no coordinates.
    const SbVec3f& origin = tri.v[0]->position;
    const SbVec3f e1 = tri.v[1]->position - origin;
    const SbVec3f e2 = tri.v[2]->position - origin;
    const SbVec3f nxe2 = vec3::cross(tri.normal, e2);
    const float D = e1.dot(nxe2);
    if (!std::isfinite(D) || D == 0.0f)
        return centroid;
    const SbVec3f d = p - origin;
    const float s = d.dot(nxe2) / D;
    const float t = tri.normal.dot(vec3::cross(d, e1)) / D;
    if (!std::isfinite(s) || !std::isfinite(t))
        return centroid;
    return {1.0f - s - t, s, t};
}

SbVec3f interpolatedNormal(const HeTriangle& tri, const Weights& w)
{
    return unit(tri.v[0]->normal * w.u + tri.v[1]->normal * w.s + tri.v[2]->normal * w.t);
}

// Mean curvature (kMin + kMax) / 2 interpolated over the triangle.
double meanCurvature(const SbCurvatureVz& curvature, const HeTriangle& tri, const Weights& w)
{
    auto H = [&](int corner) {
        const VertexCurvature* c = curvature.curvatures[size_t(tri.v[corner]->index)];
        return double(c->kMin) + double(c->kMax);
    };
    return (w.u * H(0) + w.s * H(1) + w.t * H(2)) / 2.0;
}

// True when the curvature belongs to the model of the stroke triangles and covers their corners.
bool curvatureFits(const SbCurvatureVz* curvature, const SbHeModelVz* model,
                   const SbLineArray<HeTriangle*>& triangles)
{
    if (!curvature)
        return false;
    if (model && curvature->modelStamp != model->changeStamp)
        return false;
    const size_t n = curvature->curvatures.size();
    for (int32_t k = 0; k < triangles.num; ++k) {
        const HeTriangle* tri = triangles[k];
        // With a model in the state the triangles must be its own, or its stamp says nothing.
        if (model && (tri->index < 0 || size_t(tri->index) >= model->triangles.size() ||
                      model->triangles[size_t(tri->index)] != tri))
            return false;
        for (const HeVertex* corner : tri->v)
            if (corner->index < 0 || size_t(corner->index) >= n ||
                !curvature->curvatures[size_t(corner->index)])
                return false;
    }
    return true;
}

} // namespace

SoLineValueNodeVz::SoLineValueNodeVz() = default;

SoLineValueNodeVz::~SoLineValueNodeVz() = default;

void SoLineValueNodeVz::enableSourceElements()
{
    if (SoLineCoordinateIndexElement::getClassTypeId() == SoType::badType())
        SoLineCoordinateIndexElement::initClass();
    if (SoLineTriangleElementVz::getClassTypeId() == SoType::badType())
        SoLineTriangleElementVz::initClass();
    if (SoHeModelElementVz::getClassTypeId() == SoType::badType())
        SoHeModelElementVz::initClass();
    if (SoCurvatureElementVz::getClassTypeId() == SoType::badType())
        SoCurvatureElementVz::initClass();
    if (SoLineTaperElementVz::getClassTypeId() == SoType::badType())
        SoLineTaperElementVz::initClass();
    SO_ENABLE(SoGLRenderAction, SoViewVolumeElement);
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoLineTriangleElementVz);
    SO_ENABLE(SoGLRenderAction, SoHeModelElementVz);
    SO_ENABLE(SoGLRenderAction, SoCurvatureElementVz);
    SO_ENABLE(SoGLRenderAction, SoLineTaperElementVz);
}

void SoLineValueNodeVz::GLRender(SoGLRenderAction* action)
{
    SoLineValueNodeVz::doAction(action);
}

void SoLineValueNodeVz::callback(SoCallbackAction* action)
{
    SoLineValueNodeVz::doAction(action);
}

void SoLineValueNodeVz::doAction(SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()) &&
        !action->isOfType(SoCallbackAction::getClassTypeId()))
        return;
    SoState* state = action->getState();
    // The values depend on the contents of the incoming arrays, the curvature and the compiled
    // expression, and working in place changes another node's array: never cache around it.
    if (state->isElementEnabled(SoCacheElement::getClassStackIndex()))
        SoCacheElement::invalidate(state);

    // Read the target element as it stands.
    const SbLineArray<float> incoming = targetValues(state);
    float* incomingArray = incoming.empty() ? nullptr : const_cast<float*>(incoming.values);

    if (method.getValue() == PARSER)
        engine.Parser(parserExpression.getValue().getString());

    // The same inputs as last time give the same values: publish them again.
    signature.begin();
    const bool signable = signInputs(state, incomingArray, incoming.num);
    const bool same = !signature.end() && signable;
    int status = lastStatus;
    if (same && lastStatus == IN_PLACE) {
        std::copy(lastValues.begin(), lastValues.end(), incomingArray);
    } else if (same && lastStatus == OWN_VALUES) {
        values = lastValues;
    } else {
        status = computeValues(values, method.getValue(), apply.getValue(),
                               workInPlace.getValue() != FALSE, value.getValue(), incomingArray,
                               incoming.num, state);
        lastStatus = signable ? status : NOT_COMPUTABLE;
        if (status == IN_PLACE)
            lastValues.assign(incomingArray, incomingArray + incoming.num);
        else if (status == OWN_VALUES)
            lastValues = values;
        // Failures say so on every traversal: they are not kept.
        if (status != IN_PLACE && status != OWN_VALUES)
            lastStatus = NOT_COMPUTABLE;
    }
    switch (status) {
    case IN_PLACE: // the incoming array holds the new values; the element stays as it is
        break;
    case OWN_VALUES:
        setTarget(state, int32_t(values.size()), values.empty() ? nullptr : values.data());
        break;
    default:
        setTarget(state, 0, nullptr);
        break;
    }
}

bool SoLineValueNodeVz::signInputs(SoState* state, const float* incoming, int32_t incomingCount)
{
    // The fields and the program.
    signature.add(method.getValue());
    signature.add(apply.getValue());
    signature.add(workInPlace.getValue());
    signature.add(value.getValue());
    signature.add(engine.usedVariables);
    signature.addArray(engine.code.data(), std::ptrdiff_t(engine.code.size()));
    signature.addArray(engine.constants.data(), std::ptrdiff_t(engine.constants.size()));
    signature.addArray(incoming, incomingCount);

    // The line set and what is published with it.
    bool signable = true;
    if (state->isElementEnabled(SoCoordinateElement::getClassStackIndex())) {
        const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
        signable = coords->getNum() == 0 || coords->is3D();
        signature.addArray(coords->is3D() ? coords->getArrayPtr3() : nullptr, coords->getNum());
    }
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    signature.addArray(indices.values, indices.num);
    const SbLineArray<HeTriangle*> triangles = SoLineTriangleElementVz::get(state);
    signature.addArray(triangles.values, triangles.num);
    const SbLineArray<float> taper = SoLineTaperElementVz::get(state);
    signature.addArray(taper.values, taper.num);
    // The triangles' corners change only with their model, which then takes a new stamp.
    const SbHeModelVz* model = SoHeModelElementVz::get(state);
    signature.add(model);
    if (model)
        signature.add(model->changeStamp);
    else if (!triangles.empty())
        signable = false;
    const SbCurvatureVz* curvature = SoCurvatureElementVz::get(state);
    signature.add(curvature);
    if (curvature) {
        signature.add(curvature->changeStamp);
        signature.add(curvature->modelStamp);
    }

    // The view: directions and depths.
    if (state->isElementEnabled(SoViewVolumeElement::getClassStackIndex())) {
        const SbViewVolume& volume = SoViewVolumeElement::get(state);
        signature.add(volume.getMatrix().getValue(), sizeof(SbMat));
        signature.add(volume.getNearDist());
        signature.add(volume.getDepth());
    }
    if (state->isElementEnabled(SoModelMatrixElement::getClassStackIndex()))
        signature.add(SoModelMatrixElement::get(state).getValue(), sizeof(SbMat));
    if (state->isElementEnabled(SoViewingMatrixElement::getClassStackIndex()))
        signature.add(SoViewingMatrixElement::get(state).getValue(), sizeof(SbMat));
    return signable;
}

int SoLineValueNodeVz::computeValues(std::vector<float>& values, int method, int apply,
                                     bool workInPlace, float value, float* incoming,
                                     int32_t incomingCount, SoState* state)
{
    // Read the line set and the stroke data published with it.
    if (!state->isElementEnabled(SoCoordinateElement::getClassStackIndex()))
        return NOT_COMPUTABLE;
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const int32_t coordCount = coords ? coords->getNum() : 0;
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    if (coordCount < 1 || indices.empty())
        return NOT_COMPUTABLE;
    const SbLineArray<HeTriangle*> triangles = SoLineTriangleElementVz::get(state);
    const SbLineArray<float> taper = SoLineTaperElementVz::get(state);
    const SbHeModelVz* model = SoHeModelElementVz::get(state);
    const SbCurvatureVz* curvature = SoCurvatureElementVz::get(state);

    // Count the line vertices.
    int32_t nv = 0;
    for (int32_t i = 0; i < indices.num; ++i)
        if (indices[i] >= 0)
            ++nv;

    // An incoming array of another length belongs to another line set.
    if (!incoming || incomingCount != nv) {
        apply = REPLACE;
        workInPlace = false;
        incoming = nullptr;
    }

    // Choose the destination.
    float* out = incoming;
    if (!workInPlace) {
        values.resize(size_t(nv), 1.0f);
        out = values.data();
    }

    // Work out what the method reads.
    int used = 0;           // variables of the expression
    bool positions = true;  // the method reads line vertex positions
    bool strokeTriangles = false;
    bool needCurvature = false;
    switch (method) {
    case CONSTANT:
        positions = false;
        break;
    case DEPTH:
        break;
    case CURVATURE:
        needCurvature = strokeTriangles = true;
        break;
    case LIGHT:
    case RIM:
        strokeTriangles = true;
        break;
    case PARSER:
        used = engine.usedVariables;
        positions = (used & ~Engine::TAPER) != 0;
        needCurvature = (used & Engine::CURVATURE) != 0;
        strokeTriangles =
            (used & (Engine::CURVATURE | Engine::LIGHT | Engine::RIM | Engine::ISO)) != 0;
        break;
    default:
        return UNKNOWN_METHOD;
    }

    // Check the inputs before anything is written, so an array worked in place stays whole.
    if (needCurvature && !curvature)
        return NOT_COMPUTABLE;
    if (strokeTriangles) {
        if (triangles.num != nv)
            return NOT_COMPUTABLE;
        for (int32_t k = 0; k < nv; ++k)
            if (!triangles[k])
                return NOT_COMPUTABLE;
    }
    if (needCurvature && !curvatureFits(curvature, model, triangles))
        return NOT_COMPUTABLE;
    if (positions) {
        int32_t outside = 0;
        for (int32_t i = 0; i < indices.num; ++i)
            if (indices[i] >= coordCount)
                ++outside;
        if (outside > 0) {
            const std::string where = std::string(getTypeId().getName().getString()) +
                                      "::computeValues";
            warn(where.c_str(), "%d %s outside the %d coordinates: no values",
                 int(outside), outside == 1 ? "index" : "indices", int(coordCount));
            return NOT_COMPUTABLE;
        }
    }
    const bool taperFits = taper.num == nv; // another count: as if there were no taper

    // The view directions, once per traversal and only when needed.
    const bool needV = method == RIM || (used & (Engine::RIM | Engine::ISO)) != 0;
    const bool needL = method == LIGHT || (used & Engine::LIGHT) != 0;
    SbVec3f V(0.0f, 0.0f, 0.0f), L(0.0f, 0.0f, 0.0f);
    if ((needV || needL) && state->isElementEnabled(SoViewVolumeElement::getClassStackIndex())) {
        const SbMatrix M = SoViewVolumeElement::get(state).getMatrix();
        const SbVec3f c0(M[0][0], M[1][0], M[2][0]);
        const SbVec3f c1(M[0][1], M[1][1], M[2][1]);
        const SbVec3f c2(M[0][2], M[1][2], M[2][2]);
        V = unit(-c2);
        L = unit(c1 - c0 - c2);
    }

    // Walk the index list, one value per line vertex.
    const double factor = value;
    int32_t k = 0;
    for (int32_t i = 0; i < indices.num; ++i) {
        const int32_t index = indices[i];
        if (index < 0)
            continue;
        const SbVec3f p = positions ? coords->get3(index) : SbVec3f(0.0f, 0.0f, 0.0f);
        const HeTriangle* tri = strokeTriangles ? triangles[k] : nullptr;
        const Weights w = tri ? weightsOn(*tri, p) : Weights{1.0f, 0.0f, 0.0f};
        double v = 0.0;
        switch (method) {
        case CONSTANT:
            v = factor;
            break;
        case DEPTH:
            v = (1.0 - double(normalizedDepth(state, p))) * factor;
            break;
        case CURVATURE:
            v = (1.0 - meanCurvature(*curvature, *tri, w)) * factor;
            break;
        case LIGHT:
            v = double(oneMinusAbsDot(interpolatedNormal(*tri, w), L)) * factor;
            break;
        case RIM:
            v = double(oneMinusAbsDot(interpolatedNormal(*tri, w), V)) * factor;
            break;
        default: { // PARSER: only the variables the expression reads
            float var[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
            SbVec3f N(0.0f, 0.0f, 0.0f);
            if (used & (Engine::LIGHT | Engine::RIM | Engine::ISO))
                N = interpolatedNormal(*tri, w);
            if (used & Engine::CURVATURE)
                var[0] = storable(-meanCurvature(*curvature, *tri, w));
            if (used & Engine::DEPTH)
                var[1] = storable(-double(normalizedDepth(state, p)));
            if (used & Engine::LIGHT)
                var[2] = oneMinusAbsDot(N, L);
            if (used & Engine::RIM)
                var[3] = oneMinusAbsDot(N, V);
            if (used & Engine::ISO) {
                const bool first = i == 0 || indices[i - 1] < 0;
                const bool last = i + 1 >= indices.num || indices[i + 1] < 0;
                if (first && last) {
                    var[4] = 1.0f;
                } else {
                    const SbVec3f prev = first ? p : coords->get3(indices[i - 1]);
                    const SbVec3f next = last ? p : coords->get3(indices[i + 1]);
                    const SbVec3f c = unit(vec3::cross(next - prev, N));
                    var[4] = storable(vec3::length(c - V * c.dot(V)));
                }
            }
            if (used & Engine::TAPER)
                var[5] = taperFits ? taper[k] : 1.0f;
            v = double(storable(engine.evaluate(var))) * factor;
            break;
        }
        }
        // Combine with the incoming value; keep the stored value finite.
        const double a = incoming ? double(storable(incoming[k])) : 0.0;
        out[k] = storable(applyMode(apply, storable(v), a));
        ++k;
    }
    return workInPlace ? IN_PLACE : OWN_VALUES;
}
