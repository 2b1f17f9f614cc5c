#pragma once
// A render action type below the GL render action, so that scene tools may name it.  Its method
// and element lists inherit from the GL render action's, so node and element classes registered
// after it are rendered and enabled as they are for the GL render action.  The type has no
// creation function (SoType::createInstance gives nothing); the constructor is public.
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSubAction.h>

class SoKvRenderAction : public SoGLRenderAction {
    typedef SoGLRenderAction inherited;
    SO_ACTION_HEADER(SoKvRenderAction);

public:
    static void initClass();
    explicit SoKvRenderAction(const SbViewportRegion& viewportRegion);
    ~SoKvRenderAction() override;
};
