/*
  SoGenerateIlluminatedGeometry: per-vertex diffuse light values of a triangle-strip geometry.

  FILE FORMAT/DEFAULTS:
    SoGenerateIlluminatedGeometry {
        normalIndex -1
        coordIndex -1
    }

  coordIndex: the geometry's triangle strips, separated by -1, into the current coordinates.
  normalIndex: when exactly as long as coordIndex, the normal of every vertex by index (its -1
    entries mark the vertices' separators); otherwise the current normals are taken by position
    in coordIndex, separators included.

  One value per vertex (in coordIndex order) is published in SoIlluminatedGeometryElement.  A
  vertex whose coordinate or normal index lies outside the current coordinates or normals gets
  the value 0 (reported once), so later values stay with their vertices.  Without a switched-on
  light "NO LIGHTS DEFINED!" is printed and the element is left as it was.  Runs in GL render
  (lights read from OpenGL) and callback traversals (lights from the light element).
*/
#include "render/SoGenerateIlluminatedGeometry.h"

#include "base/support/Warning.h"
#include "render/SoIlluminatedGeometryElement.h"

#include <Inventor/SbMatrix.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoGLLightIdElement.h>
#include <Inventor/elements/SoGLModelMatrixElement.h>
#include <Inventor/elements/SoLightElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoNormalBindingElement.h>
#include <Inventor/elements/SoNormalElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/lists/SoNodeList.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoLight.h>
#include <Inventor/nodes/SoPointLight.h>
#include <Inventor/nodes/SoSpotLight.h>

#include <GL/gl.h>

#include <algorithm>

namespace {

SbVec3f unit(const SbVec3f& v)
{
    const float length = v.length();
    return length > 0.0f ? v / length : SbVec3f(0.0f, 0.0f, 0.0f);
}

// Takes object-space normals to eye space: the inverse transpose of the model-view matrix's
// linear part, as its cofactor matrix (no division, so a singular matrix gives null normals
// rather than a fault), with the sign of the determinant.
class NormalTransform {
public:
    explicit NormalTransform(const SbMatrix& m)
    {
        const SbVec3f r0(m[0][0], m[0][1], m[0][2]), r1(m[1][0], m[1][1], m[1][2]),
            r2(m[2][0], m[2][1], m[2][2]);
        c0 = r1.cross(r2);
        c1 = r2.cross(r0);
        c2 = r0.cross(r1);
        if (r0.dot(c0) < 0.0f) {
            c0.negate();
            c1.negate();
            c2.negate();
        }
    }
    // The unit eye-space normal (null for a null normal).
    SbVec3f apply(const SbVec3f& n) const { return unit(c0 * n[0] + c1 * n[1] + c2 * n[2]); }

private:
    SbVec3f c0, c1, c2;
};

} // namespace

SO_NODE_SOURCE(SoGenerateIlluminatedGeometry);

void SoGenerateIlluminatedGeometry::initClass()
{
    if (SoIlluminatedGeometryElement::getClassTypeId() == SoType::badType())
        SoIlluminatedGeometryElement::initClass();
    SO_NODE_INIT_CLASS(SoGenerateIlluminatedGeometry, SoNode, "SoNode");
    SO_ENABLE(SoGLRenderAction, SoIlluminatedGeometryElement);
    SO_ENABLE(SoGLRenderAction, SoNormalElement);
    SO_ENABLE(SoGLRenderAction, SoNormalBindingElement);
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoGLModelMatrixElement);
    SO_ENABLE(SoGLRenderAction, SoGLLightIdElement);
    SO_ENABLE(SoGLRenderAction, SoViewingMatrixElement);
    SO_ENABLE(SoCallbackAction, SoIlluminatedGeometryElement);
    SO_ENABLE(SoCallbackAction, SoNormalElement);
    SO_ENABLE(SoCallbackAction, SoCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoModelMatrixElement);
    SO_ENABLE(SoCallbackAction, SoViewingMatrixElement);
    SO_ENABLE(SoCallbackAction, SoLightElement);
}

SoGenerateIlluminatedGeometry::SoGenerateIlluminatedGeometry()
{
    SO_NODE_CONSTRUCTOR(SoGenerateIlluminatedGeometry);
    SO_NODE_ADD_FIELD(normalIndex, (-1));
    SO_NODE_ADD_FIELD(coordIndex, (-1));
}

SoGenerateIlluminatedGeometry::~SoGenerateIlluminatedGeometry() {}

void SoGenerateIlluminatedGeometry::GLRender(SoGLRenderAction* action)
{
    // The values depend on OpenGL's light state, which no render cache records.
    SoCacheElement::invalidate(action->getState());
    doAction(action);
}

void SoGenerateIlluminatedGeometry::callback(SoCallbackAction* action)
{
    doAction(action);
}

void SoGenerateIlluminatedGeometry::collectLights(SoState* state)
{
    directions.clear();
    pointPositions.clear();
    if (state->getAction()->isOfType(SoGLRenderAction::getClassTypeId()))
        collectGLLights();
    else
        collectElementLights(state);
}

void SoGenerateIlluminatedGeometry::collectGLLights()
{
    // OpenGL keeps light positions in eye space.  The scan stops at the first light that is off.
    GLint available = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &available);
    const int32_t lights = std::min<int32_t>(maxLights, available);
    for (int32_t i = 0; i < lights; ++i) {
        const GLenum light = GLenum(GL_LIGHT0 + i);
        if (!glIsEnabled(light))
            break;
        GLfloat position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        glGetLightfv(light, GL_POSITION, position);
        if (position[3] == 0.0f) {
            directions.push_back(unit(SbVec3f(-position[0], -position[1], -position[2])));
            continue;
        }
        // Spot lights of a non-zero exponent are left out.
        GLfloat exponent = 0.0f;
        glGetLightfv(light, GL_SPOT_EXPONENT, &exponent);
        if (exponent == 0.0f)
            pointPositions.emplace_back(position[0] / position[3], position[1] / position[3],
                                        position[2] / position[3]);
    }
}

void SoGenerateIlluminatedGeometry::collectElementLights(SoState* state)
{
    // The light element holds every light node traversed, switched off or on, with the matrix
    // that takes it to eye space.  OpenGL numbers only the lights that are on, in this order,
    // and has at most maxLights of them.
    const SoNodeList& lights = SoLightElement::getLights(state);
    int32_t numbered = 0;
    for (int i = 0; i < lights.getLength() && numbered < maxLights; ++i) {
        auto* light = static_cast<SoLight*>(lights[i]);
        if (!light->on.getValue())
            continue;
        ++numbered;
        const SbMatrix& toEye = SoLightElement::getMatrix(state, i);
        if (light->isOfType(SoDirectionalLight::getClassTypeId())) {
            SbVec3f d;
            toEye.multDirMatrix(static_cast<SoDirectionalLight*>(light)->direction.getValue(), d);
            directions.push_back(unit(d));
        } else if (light->isOfType(SoPointLight::getClassTypeId())) {
            SbVec3f p;
            toEye.multVecMatrix(static_cast<SoPointLight*>(light)->location.getValue(), p);
            pointPositions.push_back(p);
        } else if (light->isOfType(SoSpotLight::getClassTypeId())) {
            // OpenGL's spot exponent is the drop-off rate scaled: zero exactly when it is zero.
            const auto* spot = static_cast<SoSpotLight*>(light);
            if (spot->dropOffRate.getValue() != 0.0f)
                continue;
            SbVec3f p;
            toEye.multVecMatrix(spot->location.getValue(), p);
            pointPositions.push_back(p);
        }
    }
}

float SoGenerateIlluminatedGeometry::illumination(const SbVec3f& p, const SbVec3f& n) const
{
    float sum = 0.0f;
    for (const SbVec3f& d : directions) {
        const float v = -d.dot(n);
        if (v > 0.0f)
            sum += v;
    }
    for (const SbVec3f& l : pointPositions) {
        const float v = (l - p).dot(n);
        if (v > 0.0f)
            sum += v;
    }
    return std::min(sum, 1.0f);
}

void SoGenerateIlluminatedGeometry::doAction(SoAction* action)
{
    SoState* state = action->getState();

    // Lights.
    collectLights(state);
    if (directions.empty() && pointPositions.empty()) {
        warn(nullptr, "NO LIGHTS DEFINED!\n");
        return;
    }

    // The geometry and the frame the lights are in.
    const SoNormalElement* normals = SoNormalElement::getInstance(state);
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const int32_t normalCount = normals->getNum();
    const int32_t coordCount = coords->getNum();
    SbMatrix toEye = SoModelMatrixElement::get(state);
    toEye.multRight(SoViewingMatrixElement::get(state));
    const NormalTransform normalToEye(toEye);

    // One value per vertex; an index outside the coordinates or normals gives 0.
    const int32_t indexCount = coordIndex.getNum();
    const int32_t* ci = coordIndex.getValues(0);
    const bool byNormalIndex = normalIndex.getNum() == indexCount;
    const int32_t* ni = normalIndex.getValues(0);
    lightValues.clear();
    int32_t outside = 0;
    for (int32_t k = 0; k < indexCount; ++k) {
        const int32_t marker = byNormalIndex ? ni[k] : ci[k];
        if (marker == -1)
            continue;
        const int32_t c = ci[k];
        const int32_t n = byNormalIndex ? ni[k] : k;
        if (c < 0 || c >= coordCount || n < 0 || n >= normalCount) {
            ++outside;
            lightValues.push_back(0.0f);
            continue;
        }
        SbVec3f p;
        toEye.multVecMatrix(coords->get3(c), p);
        lightValues.push_back(illumination(p, normalToEye.apply(normals->get(n))));
    }
    if (outside > 0 && !reportedIndices) {
        reportedIndices = true;
        warn("SoGenerateIlluminatedGeometry::doAction",
             "%d %s outside the %d coordinates or %d normals: light value 0", int(outside),
             outside == 1 ? "vertex" : "vertices", int(coordCount), int(normalCount));
    }

    SoIlluminatedGeometryElement::set(state, this, int32_t(lightValues.size()),
                                      lightValues.data());
}
