#pragma once
// Empties the current line set: the index list and every per-vertex line attribute become
// count 0, so the shapes and outputs after it see no lines.  The coordinates stay, since ordinary
// Inventor shapes after it share them.
#include "lines/SoLineModifier.h"

#include <Inventor/fields/SoSFBool.h>

class SoLineEraser : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(SoLineEraser);

public:
    static void initClass();
    SoLineEraser();

    SoSFBool active;

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLineEraser() override;
};
