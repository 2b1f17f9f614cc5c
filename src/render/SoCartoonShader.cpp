/*
  SoCartoonShader: light values as tone-texture coordinates.

  FILE FORMAT/DEFAULTS:
    SoCartoonShader {
        cartoonStyle CRISP
    }

  cartoonStyle (enumeration type "CartoonStyle"):
    CRISP (0): texture quality 0.1.
    SMOOTH (1): texture quality 0.6.
    ALMOST_REAL (2): texture quality 1.0.

  Each light value v becomes the texture coordinate (min(v, 1 - 2^-12), 0), bound per vertex:
  a fully lit vertex samples the last texel of the tone texture, not (wrapping) the first.  The
  texture matrix is made the identity.  Without light values (no generator before it) the
  texture coordinates are left as they were.  Runs in GL render and callback traversals.
*/
#include "render/SoCartoonShader.h"

#include "render/SoIlluminatedGeometryElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoGLTextureCoordinateElement.h>
#include <Inventor/elements/SoGLTextureMatrixElement.h>
#include <Inventor/elements/SoTextureCoordinateBindingElement.h>
#include <Inventor/elements/SoTextureCoordinateElement.h>
#include <Inventor/elements/SoTextureMatrixElement.h>
#include <Inventor/elements/SoTextureQualityElement.h>

#include <algorithm>

namespace {

// The largest texture coordinate: below 1, so that repeat wrapping keeps it on the last texel;
// 1 - 2^-12 still lies in the last texel of a texture up to 2048 texels wide.
const float largestCoordinate = 1.0f - 1.0f / 4096.0f;

float qualityOf(int style)
{
    switch (style) {
    case SoCartoonShader::SMOOTH:
        return 0.6f;
    case SoCartoonShader::ALMOST_REAL:
        return 1.0f;
    default:
        return 0.1f;
    }
}

} // namespace

SO_NODE_SOURCE(SoCartoonShader);

void SoCartoonShader::initClass()
{
    if (SoIlluminatedGeometryElement::getClassTypeId() == SoType::badType())
        SoIlluminatedGeometryElement::initClass();
    SO_NODE_INIT_CLASS(SoCartoonShader, SoNode, "Node");
    SO_ENABLE(SoGLRenderAction, SoGLTextureCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoTextureCoordinateBindingElement);
    SO_ENABLE(SoGLRenderAction, SoIlluminatedGeometryElement);
    SO_ENABLE(SoGLRenderAction, SoTextureQualityElement);
    SO_ENABLE(SoGLRenderAction, SoGLTextureMatrixElement);
    SO_ENABLE(SoCallbackAction, SoTextureCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoTextureCoordinateBindingElement);
    SO_ENABLE(SoCallbackAction, SoIlluminatedGeometryElement);
    SO_ENABLE(SoCallbackAction, SoTextureQualityElement);
    SO_ENABLE(SoCallbackAction, SoTextureMatrixElement);
}

SoCartoonShader::SoCartoonShader()
{
    SO_NODE_CONSTRUCTOR(SoCartoonShader);
    SO_NODE_ADD_FIELD(cartoonStyle, (CRISP));
    SO_NODE_DEFINE_ENUM_VALUE(CartoonStyle, CRISP);
    SO_NODE_DEFINE_ENUM_VALUE(CartoonStyle, SMOOTH);
    SO_NODE_DEFINE_ENUM_VALUE(CartoonStyle, ALMOST_REAL);
    SO_NODE_SET_SF_ENUM_TYPE(cartoonStyle, CartoonStyle);
}

SoCartoonShader::~SoCartoonShader() {}

void SoCartoonShader::GLRender(SoGLRenderAction* action)
{
    // The light values change in place, behind the element's node id: no cache may keep the
    // texture coordinates made from them.
    SoCacheElement::invalidate(action->getState());
    doAction(action);
}

void SoCartoonShader::callback(SoCallbackAction* action)
{
    doAction(action);
}

void SoCartoonShader::doAction(SoAction* action)
{
    SoState* state = action->getState();

    // Texture coordinates from the light values.
    const SoIlluminatedGeometryElement* light = SoIlluminatedGeometryElement::getInstance(state);
    const int32_t count = light && light->values ? light->count : 0;
    texCoords.resize(static_cast<size_t>(std::max<int32_t>(count, 0)));
    for (int32_t i = 0; i < count; ++i)
        texCoords[size_t(i)].setValue(std::min(light->values[i], largestCoordinate), 0.0f);

    // The tone texture is mapped as it stands.
    SoTextureMatrixElement::makeIdentity(state, this);

    if (count > 0) {
        SoTextureCoordinateBindingElement::set(state, this,
                                               SoTextureCoordinateBindingElement::PER_VERTEX);
        SoTextureCoordinateElement::set2(state, this, count, texCoords.data());
    }

    // The filtering of the tone texture.
    SoTextureQualityElement::set(state, this, qualityOf(cartoonStyle.getValue()));
}
