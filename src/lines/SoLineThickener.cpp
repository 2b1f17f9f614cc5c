/*
  SoLineThickener: a thickness per line vertex, added to the incoming one.

  FILE FORMAT/DEFAULTS:
    SoLineThickener {
        modifyMethod PIXEL_BASED
        amplitude 1
        thickenMethod CONSTANT
    }

  modifyMethod: read by DEPTH only: OBJECT_BASED divides amplitude by the eye depth,
    PIXEL_BASED by the normalised depth (0 on the near plane, 1 on the far one), SCREEN_BASED
    keeps amplitude.  A depth below 0.00001 gives 0.
  amplitude: the base thickness in screen units (two per pixel).
  thickenMethod:
    CONSTANT (0): amplitude.
    CONSTANT_TEXTURE_WIDTH (1): as CONSTANT.
    CONSTANT_TEXTURE_HEIGHT (2): amplitude times the height in texels of the current texture.
    DEPTH (3): amplitude over the vertex's depth, as modifyMethod says.

  Its elements are enabled for render traversals only, so it works there; in callback traversals
  it sees no line set and does nothing.  Sets of fewer than 2 index entries or 2 coordinates leave
  the thickness as it was.
*/
#include "lines/SoLineThickener.h"

#include "base/support/Warning.h"
#include "lines/ScreenProjection.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineThicknessElement.h"

#include <Inventor/SbImage.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoGLTextureImageElement.h>
#include <Inventor/elements/SoTextureImageElement.h>
#include <Inventor/misc/SoGLImage.h>

namespace {

// Depths below this give no thickness: the vertex sits on the near plane or behind the eye.
const float smallestDepth = 0.00001f;

// Height in texels of the current texture image of unit 0, 0 when there is none.  Render
// traversals hold the image in its GL form, which keeps the image as it was given.
int textureHeight(SoState* state)
{
    SoTextureImageElement::Model model;
    SbColor blend;
    const SoGLImage* image = SoGLTextureImageElement::get(state, 0, model, blend);
    const SbImage* pixels = image ? image->getImage() : nullptr;
    if (!pixels)
        return 0;
    SbVec3s size(0, 0, 0);
    int components = 0;
    pixels->getValue(size, components);
    return size[1];
}

} // namespace

SO_NODE_SOURCE(SoLineThickener);

void SoLineThickener::initClass()
{
    LUMETRA_LINE_MODIFIER_INIT_CLASS(SoLineThickener);
    if (SoLineCoordinateIndexElement::getClassTypeId() == SoType::badType())
        SoLineCoordinateIndexElement::initClass();
    if (SoLineThicknessElement::getClassTypeId() == SoType::badType())
        SoLineThicknessElement::initClass();
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoGLRenderAction, SoLineThicknessElement);
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoGLTextureImageElement);
}

SoLineThickener::SoLineThickener()
{
    SO_NODE_CONSTRUCTOR(SoLineThickener);
    SO_NODE_ADD_FIELD(amplitude, (1.0f));
    SO_NODE_ADD_FIELD(thickenMethod, (CONSTANT));
    SO_NODE_DEFINE_ENUM_VALUE(ThickenMethod, CONSTANT);
    SO_NODE_DEFINE_ENUM_VALUE(ThickenMethod, CONSTANT_TEXTURE_WIDTH);
    SO_NODE_DEFINE_ENUM_VALUE(ThickenMethod, CONSTANT_TEXTURE_HEIGHT);
    SO_NODE_DEFINE_ENUM_VALUE(ThickenMethod, DEPTH);
    SO_NODE_SET_SF_ENUM_TYPE(thickenMethod, ThickenMethod);
}

SoLineThickener::~SoLineThickener() {}

void SoLineThickener::GLRender(SoGLRenderAction* action)
{
    SoLineThickener::doAction(action);
}

void SoLineThickener::callback(SoCallbackAction* action)
{
    SoLineThickener::doAction(action);
}

void SoLineThickener::doAction(SoAction* action)
{
    // The elements are enabled for render traversals only: elsewhere they read as absent, even
    // where another node enabled them for its own sake.
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    SoState* state = action->getState();
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const int32_t coordCount = coords->getNum();
    if (indices.num < 2 || coordCount < 2)
        return;
    const SbLineArray<float> incoming = SoLineThicknessElement::get(state);

    const int method = thickenMethod.getValue();
    float t = amplitude.getValue();
    if (method == CONSTANT_TEXTURE_HEIGHT) {
        t = amplitude.getValue() * float(textureHeight(state));
    }
    const int depthMode = modifyMethod.getValue();
    const bool byDepth = method == DEPTH && depthMode != SCREEN_BASED;

    std::vector<float>& thickness = published.gather();
    thickness.reserve(size_t(indices.num));
    int32_t outside = 0;
    for (int32_t i = 0; i < indices.num; ++i) {
        const int32_t index = indices[i];
        if (index == -1)
            continue;
        if (byDepth) {
            if (index < 0 || index >= coordCount) {
                t = 0.0f; // no position, no depth
                ++outside;
            } else {
                const SbVec3f& p = coords->get3(index);
                const float d = depthMode == OBJECT_BASED ? eyeDepth(state, p)
                                                          : normalizedDepth(state, p);
                t = d >= smallestDepth ? amplitude.getValue() / d : 0.0f;
            }
        }
        const size_t k = thickness.size();
        thickness.push_back(int32_t(k) < incoming.num ? t + incoming[int32_t(k)] : t);
    }
    if (outside > 0)
        warn("SoLineThickener::doAction", "%d %s outside the %d coordinates: no depth thickness",
             int(outside), outside == 1 ? "index" : "indices", int(coordCount));
    const float* values = published.publish(state);
    SoLineThicknessElement::set(state, this, published.size(), values);
}
