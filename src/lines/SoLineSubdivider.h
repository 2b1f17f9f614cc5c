#pragma once
// Inserts vertices along the segments of the current line set at a screen-space spacing, so
// that later nodes (perturbation, thickening) have vertices to work on.  The parameterization is
// carried along when present; the other per-vertex elements are left as they were.
#include "lines/LineOutputBuilder.h"
#include "lines/SoLineModifier.h"

#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFInt32.h>

class SoLineSubdivider : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(SoLineSubdivider);

public:
    static void initClass();
    SoLineSubdivider();

    enum SubdivideMethod { REGULAR = 0, RANDOM = 1 };

    SoSFFloat subdivideLength; // the least spacing of the inserted vertices, in screen units
    SoSFInt32 numSubdivides;   // not read
    SoSFEnum subdivideMethod;  // not read

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLineSubdivider() override;

private:
    LineOutputBuilder output;
};
