#pragma once
// Gives every line vertex of the current line set its normalised screen arc length along its
// polyline (0 at the first vertex, 1 at the last) in the parameterization, one value per index
// position with -1.0 at the separators.  The coordinates and the index list are not changed.
#include "lines/LineOutputBuilder.h"
#include "lines/PublishedLineArray.h"
#include "lines/SoLineModifier.h"


class SoLineParameterization : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(SoLineParameterization);

public:
    static void initClass();
    SoLineParameterization();

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLineParameterization() override;

private:
    LineOutputBuilder lineSet;            // reads the incoming set
    PublishedLineArray<float> parameters; // the published values
};
