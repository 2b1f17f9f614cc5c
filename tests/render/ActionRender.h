#pragma once
// Renders a scene with a GL render action of the caller's choosing (its type, viewport region
// and pixels per inch) in an offscreen context of the viewport's size, and reads the last frame
// back.  Before each of `frames` applies the colour and depth buffers are cleared to the
// background with the depth test on, as a viewer does; all frames share one GL context and one
// cache context, so render caches survive between them.
#include "RenderHarness.h"

#include <Inventor/SbColor.h>

#include <functional>
#include <vector>

class SoGLRenderAction;
class SoNode;

struct ActionRenderResult {
    RenderResult image;
    std::vector<unsigned> glErrors; // every GL error flag raised during the applies
};

// `inContext`, when given, runs after the last apply while the context is still current.
ActionRenderResult renderWithAction(SoGLRenderAction& action, SoNode* root,
                                    const SbColor& background = SbColor(0, 0, 0), int frames = 1,
                                    const std::function<void()>& inContext = nullptr);
