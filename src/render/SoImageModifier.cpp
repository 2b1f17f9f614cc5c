/*
  SoImageModifier: base node of the image modifiers.

  FILE FORMAT/DEFAULTS:
    SoImageModifier {
        input 0 0 0
        output 0 0 0
    }

  input: the image the subclass works on (empty by default).
  output: the subclass's result (empty by default).
*/
#include "render/SoImageModifier.h"

#include "base/support/Warning.h"
#include "render/ImageValue.h"

#include <Inventor/SbVec2s.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/sensors/SoFieldSensor.h>

#include <cstdio>

// Implements the base image-modifier node. The constructor adds empty input and output fields and
// attaches a priority-0 sensor to input through senseChanges, whose callback sets dirty.
// Subclasses call senseChanges on their own source fields and use checkRgb and checkSameSize
// before computing. The traversal methods of the base do nothing.
SO_NODE_SOURCE(SoImageModifier);

void SoImageModifier::initClass()
{
    SO_NODE_INIT_CLASS(SoImageModifier, SoNode, "Node");
}

SoImageModifier::SoImageModifier()
{
    SO_NODE_CONSTRUCTOR(SoImageModifier);
    SO_NODE_ADD_FIELD(input, (SbVec2s(0, 0), 0, nullptr));
    SO_NODE_ADD_FIELD(output, (SbVec2s(0, 0), 0, nullptr));
    inputSensor = senseChanges(&input);
}

SoImageModifier::~SoImageModifier() = default;

std::unique_ptr<SoFieldSensor> SoImageModifier::senseChanges(SoField* field)
{
    std::unique_ptr<SoFieldSensor> sensor(new SoFieldSensor(inputChangedCB, this));
    // Priority 0 makes the sensor fire during the field change itself instead of from the delay
    // queue, so dirty is already 1 when the next GL render checks it.
    sensor->setPriority(0);
    sensor->attach(field);
    return sensor;
}

void SoImageModifier::inputChangedCB(void* node, SoSensor*)
{
    std::printf("modifier: input changed CB!\n");
    static_cast<SoImageModifier*>(node)->dirty = 1;
}

bool SoImageModifier::checkRgb(const char* where, const char* field, const ImageValue& image)
{
    // An empty image passes, so an unset field does not warn; for example, a 0x0x0 image returns
    // true.
    if (image.empty() || image.isRgb())
        return true;
    warn(where, "%s is %s, not an RGB image; output left as it was", field,
         image.describe().c_str());
    return false;
}

bool SoImageModifier::checkSameSize(const char* where, const char* field, const ImageValue& image,
                                    const ImageValue& inputImage)
{
    if (image.sameSize(inputImage))
        return true;
    warn(where, "%s is %s, input is %s; output left as it was", field, image.describe().c_str(),
         inputImage.describe().c_str());
    return false;
}

void SoImageModifier::doAction(SoAction*) {}

void SoImageModifier::GLRender(SoGLRenderAction*) {}

void SoImageModifier::callback(SoCallbackAction*) {}
