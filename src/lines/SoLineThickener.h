#pragma once
// Gives every line vertex of the current line set a thickness in screen units, a constant or one
// that shrinks with depth, added to any thickness already present.  The coordinates and the index
// list are not changed.  Works in render traversals; other traversals see no line set here.
#include "lines/PublishedLineArray.h"
#include "lines/SoLineModifier.h"

#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/fields/SoSFFloat.h>

#include <vector>

class SoLineThickener : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(SoLineThickener);

public:
    static void initClass();
    SoLineThickener();

    enum ThickenMethod {
        CONSTANT = 0,                // amplitude
        CONSTANT_TEXTURE_WIDTH = 1,  // as CONSTANT
        CONSTANT_TEXTURE_HEIGHT = 2, // amplitude times the current texture's height in texels
        DEPTH = 3                    // amplitude over the depth that modifyMethod picks
    };

    SoSFFloat amplitude;
    SoSFEnum thickenMethod;

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLineThickener() override;

private:
    PublishedLineArray<float> published; // the thickness values
};
