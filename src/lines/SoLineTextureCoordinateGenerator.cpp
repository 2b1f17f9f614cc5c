/*
  SoLineTextureCoordinateGenerator: a texture coordinate along the line for every line vertex.

  FILE FORMAT/DEFAULTS:
    SoLineTextureCoordinateGenerator {
        modifyMethod PIXEL_BASED
        textureMethod LINE_LENGTH
    }

  modifyMethod: ignored.
  textureMethod (enumeration type "ThickenMethod"):
    LINE_LENGTH (0): the arc length below.
    TEXTURE_LENGTH (1): as LINE_LENGTH.
    PER_SEGMENT (2): as LINE_LENGTH.
  Every textureMethod gives the arc length: the field is not read.

  A line vertex gets the screen distance walked from its polyline's first vertex divided by the
  polyline's screen length, so values run from 0 to 1 along every polyline; -1 entries get no
  value, so there is one value per line vertex.  An entry outside the coordinates takes the
  running value and adds no length.  A polyline of zero screen length gets 0 at every vertex
  (rather than repeating the value written before it, which would tie its values to another
  polyline).  Sets of fewer than 2 coordinates or 3 index entries leave the texture coordinates as
  they were.  Runs in render and callback traversals.
*/
#include "lines/SoLineTextureCoordinateGenerator.h"

#include "lines/LineArcLength.h"
#include "lines/SoLineTextureCoordinateElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLTextureImageElement.h>

SO_NODE_SOURCE(SoLineTextureCoordinateGenerator);

void SoLineTextureCoordinateGenerator::initClass()
{
    LUMETRA_LINE_MODIFIER_INIT_CLASS(SoLineTextureCoordinateGenerator);
    LineOutputBuilder::enableElements(true);
    if (SoLineTextureCoordinateElement::getClassTypeId() == SoType::badType())
        SoLineTextureCoordinateElement::initClass();
    SO_ENABLE(SoGLRenderAction, SoLineTextureCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoGLTextureImageElement);
    SO_ENABLE(SoCallbackAction, SoLineTextureCoordinateElement);
}

SoLineTextureCoordinateGenerator::SoLineTextureCoordinateGenerator()
{
    SO_NODE_CONSTRUCTOR(SoLineTextureCoordinateGenerator);
    SO_NODE_ADD_FIELD(textureMethod, (LINE_LENGTH));
    // The values are filed under the type name "ThickenMethod".  Coin keeps the enumeration
    // tables per class, so the thickener's values of that name stay as they are.
    fieldData->addEnumValue("ThickenMethod", "LINE_LENGTH", LINE_LENGTH);
    fieldData->addEnumValue("ThickenMethod", "TEXTURE_LENGTH", TEXTURE_LENGTH);
    fieldData->addEnumValue("ThickenMethod", "PER_SEGMENT", PER_SEGMENT);
    int num = 0;
    const int* values = nullptr;
    const SbName* names = nullptr;
    fieldData->getEnumData("ThickenMethod", num, values, names);
    textureMethod.setEnums(num, values, names);
}

SoLineTextureCoordinateGenerator::~SoLineTextureCoordinateGenerator() {}

void SoLineTextureCoordinateGenerator::GLRender(SoGLRenderAction* action)
{
    SoLineTextureCoordinateGenerator::doAction(action);
}

void SoLineTextureCoordinateGenerator::callback(SoCallbackAction* action)
{
    SoLineTextureCoordinateGenerator::doAction(action);
}

void SoLineTextureCoordinateGenerator::doAction(SoAction* action)
{
    SoState* state = action->getState();
    if (!lineSet.read(state))
        return;
    const SbLineArray<int32_t> indices = lineSet.incomingIndices();
    lineArcLength(state, lineSet.incomingCoordinates(), indices.values, indices.num, false,
                  textureCoords.gather());
    const float* values = textureCoords.publish(state);
    SoLineTextureCoordinateElement::set(state, this, textureCoords.size(), values);
}
