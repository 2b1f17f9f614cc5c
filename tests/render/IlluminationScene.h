#pragma once
// Scenes of the illumination tests: a flat triangle-strip square with normals (0 0 1), and a
// probe that reads the published light values back in a callback node after the generator,
// in a GL render or in a callback action.
#include "RenderHarness.h"
#include "../strokes/SceneCallbacks.h"

#include "render/SoIlluminatedGeometryElement.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <string>
#include <vector>

namespace illumination {

// The 3 x 3 points of the square [-1, 1]^2 at z = 0 (point 4 at the origin), as two strips of
// two quads, every normal (0 0 1) by index.
inline std::string squareGeometry()
{
    return "Coordinate3 { point [ -1 -1 0, 0 -1 0, 1 -1 0, -1 0 0, 0 0 0, 1 0 0,\n"
           "                      -1 1 0, 0 1 0, 1 1 0 ] }\n"
           "Normal { vector 0 0 1 }\n"
           "SoGenerateIlluminatedGeometry {\n"
           "  coordIndex [ 0, 3, 1, 4, 2, 5, -1, 3, 6, 4, 7, 5, 8, -1 ]\n"
           "  normalIndex [ 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, -1 ]\n"
           "}\n";
}

// A camera on the z axis looking at the square.
inline std::string frontCamera()
{
    return "OrthographicCamera { position 0 0 5 height 2.2 nearDistance 1 farDistance 10 }\n";
}

// What the state holds for the illuminated geometry when the probe's callback runs; `seen`
// stays false when the probe was not reached.
struct Probe {
    bool seen = false;
    int32_t count = -1;
    std::vector<float> values;

    static void read(void* data, SoAction* action)
    {
        auto* self = static_cast<Probe*>(data);
        const SoIlluminatedGeometryElement* element =
            SoIlluminatedGeometryElement::getInstance(action->getState());
        self->seen = true;
        self->count = element ? element->count : -1;
        self->values.clear();
        if (element && element->values)
            self->values.assign(element->values, element->values + element->count);
    }
};

// Reads text, puts a probe at its end and runs the traversal; the probe's values.
enum class Traversal { Render, Callback };

inline Probe probeScene(const std::string& text, Traversal traversal)
{
    Probe probe;
    SoSeparator* root = readScene("#Inventor V2.1 ascii\n" + text);
    if (!root)
        return probe;
    root->addChild(callbackNode(&Probe::read, &probe));
    if (traversal == Traversal::Render) {
        renderScene(root, 64, 64);
    } else {
        SoCallbackAction action(SbViewportRegion(64, 64));
        action.apply(root);
    }
    root->unref();
    return probe;
}

} // namespace illumination
